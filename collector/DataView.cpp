/*
 * Builds from one price file what the data page draws, and formats it. load reads the rows through
 * Audit and marks each row that RowCheck refuses or that shares its date with another. It keeps
 * one bar per date, flags large close-to-close moves and lays the bars on a day-by-day axis with
 * its gaps. summary and describe turn a loaded Series into the label text and a slot's tool tip.
 * choices lists what the page can open: the ten text-table rows with their files, the symbols of
 * the US list, then other .csv files of both folders, each path once by its Platform::fileKey.
 */
#include "DataView.h"

#include "ChartUtl.h"
#include "RowCheck.h"
#include "TextRun.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <QDir>
#include <QLocale>
#include <QSet>

#include <algorithm>

namespace DataView {

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

QString yymmdd(const QDate &d) { return d.toString(QStringLiteral("yyMMdd")); }

// The whole line when it has no comma.
QStringView firstField(QStringView line)
{
    const qsizetype comma = line.indexOf(QLatin1Char(','));
    return comma < 0 ? line : line.left(comma);
}

std::optional<double> number(QStringView text)
{
    const QStringView t = text.trimmed();
    if (!RowCheck::isNumber(t))
        return std::nullopt;
    return t.toDouble();
}

// The prices and volume of a row: date, open, high, low, close, then the
// volume where the row has one (and in files Tavrel wrote, more columns).
// A row of the date and one price is a close alone.
Bar barOf(const QDate &date, const QString &row)
{
    Bar b;
    b.date = date;
    b.row = row;
    const QList<QStringView> f = QStringView(row).split(QLatin1Char(','));
    // With five fields or more, the four prices count only if all of them parse, while the volume
    // is read on its own. Example: "d,100,110,95,105,3000" gives a priced bar with close 105 and
    // volume 3000, and "d,105" gives four prices of 105.
    if (f.size() >= 5) {
        const auto open = number(f[1]), high = number(f[2]), low = number(f[3]), close = number(f[4]);
        if (open && high && low && close) {
            b.open = *open;
            b.high = *high;
            b.low = *low;
            b.close = *close;
            b.priced = true;
        }
        if (f.size() >= 6)
            b.volume = number(f[5]);
    } else if (f.size() >= 2) {
        if (const auto close = number(f[1])) {
            b.open = b.high = b.low = b.close = *close;
            b.priced = true;
        }
    }
    return b;
}

QString sessionUnit(Audit::Days days) { return days == Audit::Days::Weekdays ? u8("平日") : u8("営業日"); }

// The C locale groups thousands with commas: 4321 gives 4,321.
QString grouped(qsizetype n) { return QLocale::c().toString(qlonglong(n)); }

} // namespace

Series load(const QString &winPath, Audit::Days days, const QDate &today)
{
    Series s;
    const Audit::FileRows read = Audit::readFile(winPath);
    // The audit works on the same rows just read. An unreadable file returns with only the audit
    // filled, and summary then reports its fault.
    s.audit = Audit::auditRows(winPath, days, today, read);
    if (!read.readable)
        return s;
    const QStringList &rows = read.rows;
    const qsizetype n = rows.size();

    // What each row of the file is marked with, in the file's order.
    QList<Mark> marks(n, Mark::None);
    QStringList reasons(n);
    struct Dated {
        QDate date;
        qsizetype index;
    };
    QList<Dated> dated;
    dated.reserve(n);
    // A row with no readable date, or a date after today, is counted as undated and left off the
    // chart. It keeps its RowCheck mark and can still be among the last rows.
    for (qsizetype i = 0; i < n; ++i) {
        const QString reason = RowCheck::textRow(rows[i], s.audit.name, today);
        if (!reason.isEmpty()) {
            marks[i] = Mark::Refused;
            reasons[i] = reason;
        }
        const auto date = RowCheck::rowDate(firstField(rows[i]), today);
        if (!date || *date > today) {
            ++s.undated;
            continue;
        }
        dated << Dated{*date, i};
    }
    // Rows out of order are drawn on their days; of two rows of one day the
    // later one in the file is drawn, and both are named.
    std::stable_sort(dated.begin(), dated.end(), [](const Dated &a, const Dated &b) { return a.date < b.date; });
    // barRow[b] is the file row behind bar b; moves and axis slots take their marks through it.
    QList<qsizetype> barRow;
    // Walks runs of equal dates. stable_sort kept file order inside a run, so end - 1 is the later
    // row. Example: file rows 3 and 9 on one day are both marked Refused with a count of 2, and
    // the bar comes from row 9.
    for (qsizetype i = 0; i < dated.size();) {
        qsizetype end = i + 1;
        while (end < dated.size() && dated[end].date == dated[i].date)
            ++end;
        if (end - i > 1) {
            const QString twice = u8("同じ日付の行が ") + QString::number(end - i) + u8(" 行あります");
            for (qsizetype k = i; k < end; ++k) {
                const qsizetype row = dated[k].index;
                marks[row] = Mark::Refused;
                reasons[row] = reasons[row].isEmpty() ? twice : reasons[row] + u8("、") + twice;
            }
        }
        const qsizetype row = dated[end - 1].index;
        s.bars << barOf(dated[end - 1].date, rows[row]);
        barRow << row;
        i = end;
    }

    // Moves are judged between the days as drawn.
    const Bar *before = nullptr;
    for (qsizetype b = 0; b < s.bars.size(); ++b) {
        const Bar &bar = s.bars[b];
        if (!bar.priced)
            continue;
        if (bar.open != bar.close || bar.high != bar.close || bar.low != bar.close)
            s.candles = true;
        if (bar.volume && *bar.volume > 0)
            s.volumes = true;
        if (before) {
            const QString move = RowCheck::suspiciousMove(before->close, bar.close);
            const qsizetype row = barRow[b];
            // A Move mark never replaces a refusal; moves counts only the marks set here.
            if (!move.isEmpty() && marks[row] == Mark::None) {
                marks[row] = Mark::Move;
                reasons[row] = move + u8(": 確認してください");
                ++s.moves;
            }
        }
        before = &bar;
    }

    // The date axis: every session from the first row's day to the last
    // one's, and any other day a row holds.
    if (!s.bars.isEmpty()) {
        qsizetype b = 0;
        // b advances only on a match. Since the bars are sorted with distinct dates, each bar gets
        // exactly one slot, even one on a day that is not a session.
        for (QDate d = s.bars.first().date; d <= s.bars.last().date; d = d.addDays(1)) {
            if (b < s.bars.size() && s.bars[b].date == d) {
                Slot slot;
                slot.date = d;
                slot.bar = int(b);
                slot.mark = marks[barRow[b]];
                slot.reason = reasons[barRow[b]];
                s.axis << slot;
                ++b;
            } else if (Audit::isSession(days, d)) {
                Slot slot;
                slot.date = d;
                s.axis << slot;
            }
        }
        // A run of sessions without rows is missing where the audit counts
        // it so: where the market's holidays are not known, only a longer run.
        const int shortest = Audit::shortestGap(days);
        // A run of consecutive rowless slots is flagged only when it is at least shortest long:
        // with a shortest of 3, a run of 2 stays unflagged.
        for (qsizetype i = 0; i < s.axis.size();) {
            if (s.axis[i].bar >= 0) {
                ++i;
                continue;
            }
            qsizetype end = i;
            while (end < s.axis.size() && s.axis[end].bar < 0)
                ++end;
            if (end - i >= shortest) {
                for (qsizetype k = i; k < end; ++k)
                    s.axis[k].gap = true;
            }
            i = end;
        }
    }

    // Up to kLastRows rows from the end, newest first, undated rows included. Fields are split at
    // every comma without trimming.
    for (qsizetype i = n - 1; i >= 0 && i >= n - kLastRows; --i)
        s.last << LastRow{rows[i].split(QLatin1Char(',')), marks[i], reasons[i]};
    return s;
}

QString summary(const Series &series)
{
    const Audit::FileAudit &a = series.audit;
    // An unreadable file gets its name and fault only.
    if (!a.readable)
        return a.name + u8(": 読めません (") + a.fault + QLatin1Char(')');
    QStringList parts;
    parts << (a.newest ? u8("最新日 ") + yymmdd(*a.newest) : u8("最新日 なし"));
    parts << u8("行 ") + grouped(a.rows) + (a.whole ? QString() : u8(" (末尾のみ)"));
    // Adds up the sessions of all gap runs: runs of 2 and 1 give 3.
    int missing = 0;
    for (const QList<QDate> &run : a.gaps)
        missing += int(run.size());
    parts << (missing > 0 ? Audit::gapKind() + QLatin1Char(' ') + QString::number(missing) + QLatin1Char(' ')
                                + sessionUnit(a.days) + u8(" (直近 ") + QString::number(Audit::kSessions)
                                + QLatin1Char(' ') + sessionUnit(a.days) + QLatin1Char(')')
                          : u8("欠損なし"));
    if (!a.badRows.isEmpty())
        parts << Audit::badRowKind() + QLatin1Char(' ') + QString::number(a.badRows.size());
    if (series.moves > 0)
        parts << u8("要確認 ") + QString::number(series.moves);
    if (series.undated > 0)
        parts << u8("日付の読めない行 ") + QString::number(series.undated);
    // Staleness is reported only for a file that has a newest row.
    if (a.newest && a.stale)
        parts << Audit::staleKind() + QLatin1Char(' ') + QString::number(a.missedSince) + QLatin1Char(' ')
                + sessionUnit(a.days) + (a.missedCapped ? u8("以上なし") : u8("分なし"));
    return parts.join(u8("・"));
}

QString describe(const Series &series, int slot)
{
    // A slot out of range gets an empty tip.
    if (slot < 0 || slot >= series.axis.size())
        return QString();
    const Slot &s = series.axis[slot];
    QString text = s.date.toString(QStringLiteral("yyyy/MM/dd"));
    if (s.bar < 0) {
        // A rowless slot is either a counted gap or shown as a possible holiday.
        text += s.gap ? u8(" ") + Audit::gapKind() + u8(": この") + sessionUnit(series.audit.days) + u8("の行がありません")
                      : u8(" 行なし (休場かもしれません)");
        return text;
    }
    const Bar &bar = series.bars[s.bar];
    const QList<QStringView> f = QStringView(bar.row).split(QLatin1Char(','));
    const char *names[] = {"始値", "高値", "安値", "終値", "出来高"};
    // With five fields or more, columns 2 to 6 take the price and volume names, and i + 1 <
    // f.size() stops a five-field row before the volume; columns 7 on are numbered. A shorter row
    // reads its second field as the close.
    if (f.size() >= 5) {
        for (int i = 0; i < 5 && i + 1 < f.size(); ++i)
            text += QLatin1Char('\n') + u8(names[i]) + QLatin1Char(' ') + f[i + 1].toString();
        for (qsizetype i = 6; i < f.size(); ++i)
            text += QLatin1Char('\n') + QString::number(i + 1) + u8("列目 ") + f[i].toString();
    } else {
        for (qsizetype i = 1; i < f.size(); ++i)
            text += QLatin1Char('\n') + (i == 1 ? u8("終値") : QString::number(i + 1) + u8("列目")) + QLatin1Char(' ')
                + f[i].toString();
    }
    if (s.mark != Mark::None)
        text += QLatin1Char('\n') + (s.mark == Mark::Refused ? Audit::badRowKind() : u8("要確認")) + u8(": ") + s.reason;
    return text;
}

QList<Choice> choices(const QString &textFolder, Audit::Sources sources, const QString &usaFolder,
                      const QStringList &usaList)
{
    QList<Choice> out;
    QSet<QString> listed;
    // Adds a selectable entry unless its file key is already listed, and returns whether it did.
    // Headings go straight into out and are not deduplicated.
    const auto add = [&](Choice c) {
        const QString key = Platform::fileKey(c.path);
        if (listed.contains(key))
            return false;
        listed.insert(key);
        out << c;
        return true;
    };
    const QString indent = u8("\u3000");

    // Each of rows 1 to 10 gets a heading even with no files. The heading carries its row, so
    // openTextRow can fall back to it.
    for (int row = 1; row <= 10; ++row) {
        const QList<Audit::Target> files =
            textFolder.isEmpty() ? QList<Audit::Target>{} : Audit::textTargets(textFolder, row, sources);
        QString heading = textRowLabel(row, sources == Audit::Sources::Investing).trimmed();
        if (files.isEmpty())
            heading += u8("（ファイルなし）");
        out << Choice{heading, QString(), Audit::Days::Tokyo, row, -1};
        for (const Audit::Target &t : files)
            add(Choice{indent + t.path.section(QLatin1Char('\\'), -1), t.path, t.days, row, -1});
    }

    out << Choice{u8("米国株 (Usa.Lst)") + (usaFolder.isEmpty() ? u8("（米国株フォルダーなし）") : QString()), QString(),
                  Audit::Days::NewYork, 0, -1};
    int symbols = 0;
    // Stops at once when no US folder is set. usaLine is i, the index into usaList.
    for (int i = 0; i < usaList.size() && !usaFolder.isEmpty(); ++i) {
        // Caps the symbols actually added at kOtherFiles * 5 = 5000; duplicates and names that
        // name no file do not count. The closing line counts the list lines left.
        if (symbols == kOtherFiles * 5) {
            out << Choice{indent + u8("ほか ") + QString::number(usaList.size() - i) + u8(" 行"), QString(),
                          Audit::Days::NewYork, 0, -1};
            break;
        }
        const QString symbol = GetUSASymbol(usaList[i]).trimmed();
        if (!Audit::namesAFile(symbol))
            continue;
        const QString name = usaList[i].section(QLatin1Char(','), 1).trimmed();
        if (add(Choice{indent + symbol + (name.isEmpty() ? QString() : u8("\u3000") + name),
                       GetDrive(usaFolder, symbol + QStringLiteral(".csv")), Audit::Days::NewYork, 0, i}))
            ++symbols;
    }

    // Files of the two folders that no row or symbol names, on the calendar
    // of the folder's market.
    bool headed = false;
    // The references to the arguments stay valid for this loop.
    const struct {
        const QString &folder;
        Audit::Days days;
        const char *where;
    } folders[] = {{textFolder, Audit::Days::Tokyo, "テキスト"}, {usaFolder, Audit::Days::NewYork, "米国株"}};
    for (const auto &f : folders) {
        if (f.folder.isEmpty())
            continue;
        const QDir dir(Platform::hostPath(f.folder));
        const QStringList names =
            dir.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
        int shown = 0;
        for (const QString &name : names) {
            // At most kOtherFiles unlisted files are added per folder.
            if (shown == kOtherFiles) {
                out << Choice{indent + u8("ほか ") + QString::number(names.size() - kOtherFiles) + u8(" ファイル"),
                              QString(), f.days, 0, -1};
                break;
            }
            const QString path = GetDrive(f.folder, name);
            // Tested before the heading, so no heading appears when every file of both folders is
            // already listed.
            if (listed.contains(Platform::fileKey(path)))
                continue;
            // A single heading serves both folders. It comes before the first unlisted file and
            // carries that folder's calendar.
            if (!headed) {
                out << Choice{u8("その他のファイル"), QString(), f.days, 0, -1};
                headed = true;
            }
            add(Choice{indent + name + u8(" (") + u8(f.where) + QLatin1Char(')'), path, f.days, 0, -1});
            ++shown;
        }
    }
    return out;
}

} // namespace DataView
