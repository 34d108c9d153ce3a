#include "Audit.h"

#include "Calendar.h"
#include "ChartUtl.h"
#include "CollectorForm.h"
#include "Outcome.h"
#include "RowCheck.h"
#include "Sites.h"
#include "platform/Ansi.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <mutex>

namespace Audit {

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

// The end of a file read first: the last 250 sessions of a daily file take
// some 15 KiB, so most files are audited in one read.
constexpr qint64 kFirstRead = 32 * 1024;
// How far back a count of sessions may walk: 250 sessions of any calendar
// lie well within it, and a calendar with none cannot loop.
constexpr int kLongestWalk = 1100;

QString yymmdd(const QDate &d) { return d.toString(QStringLiteral("yyMMdd")); }

QString firstField(const QString &line)
{
    const qsizetype comma = line.indexOf(QLatin1Char(','));
    return comma < 0 ? line : line.left(comma);
}

QString fileName(const QString &path)
{
    return path.section(QLatin1Char('\\'), -1).section(QLatin1Char('/'), -1);
}

// How a bad row is named: its date as written, on one line and short (a
// binary file's "row" may be anything).
QString rowLabel(const QString &row)
{
    QString date = firstField(row).left(16);
    for (QChar &c : date) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    }
    return date;
}

bool isDataRow(const QString &line)
{
    return !line.isEmpty() && line.at(0) >= QLatin1Char('0') && line.at(0) <= QLatin1Char('9');
}

// The sessions of a calendar, each day worked out once per audit: a check
// of 500 files asks about the same few hundred days again and again.
class SessionBook
{
public:
    explicit SessionBook(Days days)
        : m_days(days)
    {
    }

    bool isSession(const QDate &d)
    {
        const auto known = m_cache.constFind(d.toJulianDay());
        if (known != m_cache.cend())
            return *known;
        const bool open = Audit::isSession(m_days, d);
        m_cache.insert(d.toJulianDay(), open);
        return open;
    }

    // The `n`-th session counted back from `last` (itself the first when it
    // is one); the earliest day reached when the walk ends before.
    QDate sessionsBack(const QDate &last, int n)
    {
        QDate d = last;
        int count = 0;
        for (int i = 0; i < kLongestWalk; ++i, d = d.addDays(-1)) {
            if (isSession(d) && ++count == n)
                return d;
        }
        return d.addDays(1);
    }

private:
    Days m_days;
    QHash<qint64, bool> m_cache;
};


QString unitOf(Days days) { return days == Days::Weekdays ? u8("平日") : u8("営業日"); }

// The rows at the end of a file, read at most `maxBytes` back.
FileRows readTail(const QString &winPath, qint64 maxBytes)
{
    FileRows out;
    const QString host = Platform::hostPath(winPath);
    const QFileInfo info(host);
    if (!info.exists()) {
        out.fault = u8("ファイルがありません");
        return out;
    }
    // A pipe would block the open until someone writes into it, and a
    // device has no end to read back from.
    if (!info.isFile()) {
        out.fault = u8("通常のファイルではありません");
        return out;
    }
    QFile file(host);
    if (!file.open(QIODevice::ReadOnly)) {
        out.fault = u8("開けません");
        return out;
    }
    const qint64 size = file.size();
    const std::optional<Platform::TextEncoding> bom = Platform::detectBom(file.read(4));
    const Platform::TextEncoding encoding = bom.value_or(Platform::TextEncoding::Ansi);
    const qint64 bomSize = !bom ? 0 : encoding == Platform::TextEncoding::Utf8 ? 3 : 2;
    qint64 from = std::max(bomSize, size - std::max<qint64>(maxBytes, 0));
    // A UTF-16 file's characters start at even offsets after its mark.
    const bool utf16 = encoding == Platform::TextEncoding::Utf16LE || encoding == Platform::TextEncoding::Utf16BE;
    if (utf16 && (from - bomSize) % 2 != 0)
        ++from;
    if (!file.seek(from)) {
        out.fault = u8("読めません");
        return out;
    }
    // A file that grows meanwhile is read to where it ended when opened.
    const QByteArray bytes = file.read(std::max<qint64>(size - from, 0));
    if (file.error() != QFileDevice::NoError) {
        out.fault = u8("読めません");
        return out;
    }
    QString text;
    switch (encoding) {
    case Platform::TextEncoding::Ansi:
        text = Platform::fromAnsi(bytes);
        break;
    case Platform::TextEncoding::Utf8:
        text = QString::fromUtf8(bytes);
        break;
    case Platform::TextEncoding::Utf16LE:
    case Platform::TextEncoding::Utf16BE:
        // Decoded as if the mark stood before these bytes.
        text = Platform::decodeText(bytes, encoding);
        break;
    }
    QStringList lines = Platform::splitLines(text);
    out.whole = from == bomSize;
    // The bound may have cut the first line read (neither line end byte
    // occurs inside a Shift-JIS character, so the next line starts clean).
    if (!out.whole && !lines.isEmpty())
        lines.removeFirst();
    for (const QString &line : lines) {
        if (isDataRow(line))
            out.rows << line;
    }
    out.readable = true;
    return out;
}

struct Books {
    SessionBook tokyo{Days::Tokyo};
    SessionBook newYork{Days::NewYork};
    SessionBook weekdays{Days::Weekdays};

    SessionBook &of(Days days)
    {
        switch (days) {
        case Days::NewYork:
            return newYork;
        case Days::Weekdays:
            return weekdays;
        default:
            return tokyo;
        }
    }
};

// The dates of `rows` (nothing for a row without a real one), and the
// newest and oldest of them up to `today`.
struct RowDates {
    QList<std::optional<QDate>> dates;
    std::optional<QDate> newest;
    std::optional<QDate> oldest;
};

RowDates datesOf(const QStringList &rows, const QDate &today)
{
    RowDates out;
    out.dates.reserve(rows.size());
    for (const QString &row : rows) {
        const auto date = RowCheck::rowDate(firstField(row), today);
        out.dates << date;
        if (!date || *date > today)
            continue;
        if (!out.newest || *date > *out.newest)
            out.newest = date;
        if (!out.oldest || *date < *out.oldest)
            out.oldest = date;
    }
    return out;
}

FileAudit judge(const QString &winPath, Days days, const QDate &today, const FileRows &read, const RowDates &rowDates,
                SessionBook &book);

FileAudit audit(const QString &winPath, Days days, const QDate &today, Books &books)
{
    SessionBook &book = books.of(days);
    // The end of the file, read further back until it reaches the first of
    // the sessions looked at (or the bound).
    FileRows read;
    RowDates rowDates;
    for (qint64 bytes = kFirstRead;; bytes = std::min(bytes * 8, kMaxBytes)) {
        read = readTail(winPath, bytes);
        if (!read.readable)
            break;
        rowDates = datesOf(read.rows, today);
        if (read.whole || bytes >= kMaxBytes || !rowDates.newest)
            break;
        if (rowDates.oldest && *rowDates.oldest <= book.sessionsBack(*rowDates.newest, kSessions))
            break;
    }
    return judge(winPath, days, today, read, rowDates, book);
}

FileAudit judge(const QString &winPath, Days days, const QDate &today, const FileRows &read, const RowDates &rowDates,
                SessionBook &book)
{
    FileAudit a;
    a.path = winPath;
    a.name = fileName(winPath);
    a.days = days;
    if (!read.readable) {
        a.fault = read.fault;
        return a;
    }
    const QList<std::optional<QDate>> &dates = rowDates.dates;
    a.newest = rowDates.newest;
    a.readable = true;
    a.whole = read.whole;
    a.rows = int(read.rows.size());

    // The sessions looked at: the last 250 up to the newest row, none before
    // the first row read.
    qsizetype firstInWindow = 0;
    if (a.newest) {
        a.since = book.sessionsBack(*a.newest, kSessions);
        QSet<qint64> held;
        std::optional<QDate> first;
        for (const auto &date : dates) {
            if (!date || *date > today)
                continue;
            held.insert(date->toJulianDay());
            if (!first || *date < *first)
                first = date;
        }
        if (first && *first > a.since)
            a.since = *first;
        QList<QDate> run;
        const int shortest = shortestGap(days);
        const auto endRun = [&] {
            if (run.size() >= shortest)
                a.gaps << run;
            run.clear();
        };
        for (QDate d = a.since; d <= *a.newest; d = d.addDays(1)) {
            if (!book.isSession(d))
                continue;
            if (held.contains(d.toJulianDay()))
                endRun();
            else
                run << d;
        }
        endRun();

        // The rows from the first one within those sessions on, in the
        // order of the file.
        firstInWindow = dates.size();
        for (qsizetype i = 0; i < dates.size(); ++i) {
            if (dates[i] && *dates[i] >= a.since) {
                firstInWindow = i;
                break;
            }
        }

        // Sessions since the newest row, counted back from yesterday: a file
        // years behind stops the count at the longest walk.
        int missed = 0;
        QDate d = today.addDays(-1);
        for (int i = 0; i < kLongestWalk && d > *a.newest; ++i, d = d.addDays(-1)) {
            if (book.isSession(d))
                ++missed;
        }
        a.missedSince = missed;
        a.missedCapped = d > *a.newest;
        a.stale = missed >= shortestGap(days);
    }
    for (qsizetype i = firstInWindow; i < read.rows.size(); ++i) {
        const QString reason = RowCheck::textRow(read.rows[i], a.name, today);
        if (!reason.isEmpty())
            a.badRows << BadRow{rowLabel(read.rows[i]), reason};
    }
    return a;
}

} // namespace

bool namesAFile(const QString &symbol)
{
    if (symbol.isEmpty() || symbol == QLatin1String(".") || symbol == QLatin1String(".."))
        return false;
    for (const QChar c : symbol) {
        if (c.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(c))
            return false;
    }
    return !Platform::isWindowsDeviceName(symbol + QStringLiteral(".csv"));
}

namespace {

// The currency pair files of the folder (USD_JPY.csv, ...): the Exchange's
// daily file names its pairs itself. The two the normal sources name come
// first, the rest by name.
QStringList pairFiles(const QString &folder)
{
    static const QRegularExpression pair(QStringLiteral("^[A-Za-z]{3}_[A-Za-z]{3}\\.csv$"),
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    const QDir dir(Platform::hostPath(folder));
    for (const QString &name : dir.entryList({QStringLiteral("*_*.*")}, QDir::Files | QDir::System, QDir::Name | QDir::IgnoreCase)) {
        if (pair.match(name).hasMatch())
            names << name;
    }
    QStringList ordered;
    for (const char *first : {"USD_JPY.csv", "EUR_JPY.csv"}) {
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (names[i].compare(QLatin1String(first), Qt::CaseInsensitive) == 0) {
                ordered << names.takeAt(i);
                break;
            }
        }
    }
    return ordered + names;
}

} // namespace

// Where a holiday of the market is not known, a short run of missing days
// may be one: only a longer run says a row is missing.
int shortestGap(Days days) { return days == Days::Tokyo || days == Days::NewYork ? 1 : 3; }

bool isSession(Days days, const QDate &date)
{
    switch (days) {
    case Days::Tokyo:
    case Days::TokyoFund:
        return Calendar::isTradingDay(Calendar::Market::Tokyo, date);
    case Days::NewYork:
        return Calendar::isTradingDay(Calendar::Market::NewYork, date);
    case Days::Weekdays:
        return date.isValid() && date.dayOfWeek() <= 5;
    }
    return false;
}

QString gapKind() { return u8("欠損"); }
QString badRowKind() { return u8("不正な行"); }
QString staleKind() { return u8("古い"); }
QString unreadableKind() { return u8("読めない"); }

FileRows readFile(const QString &winPath, qint64 maxBytes) { return readTail(winPath, maxBytes); }

QString Problem::line() const
{
    QString out = file + QLatin1Char(' ') + kind;
    if (!dates.isEmpty())
        out += QLatin1Char(' ') + dates;
    if (!detail.isEmpty())
        out += QStringLiteral(" (") + detail + QLatin1Char(')');
    return out;
}

QString datesText(const QList<QDate> &run)
{
    if (run.size() > 3)
        return yymmdd(run.first()) + QChar(0x2013) + yymmdd(run.last());
    QStringList days;
    for (const QDate &d : run)
        days << yymmdd(d);
    return days.join(QStringLiteral(", "));
}

QList<Problem> FileAudit::problems() const
{
    QList<Problem> out;
    if (!readable) {
        out << Problem{name, unreadableKind(), QString(), fault};
        return out;
    }
    for (const QList<QDate> &run : gaps)
        out << Problem{name, gapKind(), datesText(run), QString::number(run.size()) + QLatin1Char(' ') + unitOf(days)};
    for (qsizetype i = 0; i < badRows.size() && i < kBadRowLines; ++i)
        out << Problem{name, badRowKind(), badRows[i].date, badRows[i].reason};
    if (badRows.size() > kBadRowLines)
        out << Problem{name, badRowKind(), QString(),
                       u8("ほか ") + QString::number(badRows.size() - kBadRowLines) + u8(" 行")};
    if (!newest) {
        out << Problem{name, staleKind(), QString(), rows == 0 ? u8("データ行がありません") : u8("日付の読める行がありません")};
    } else if (stale) {
        out << Problem{name, staleKind(), yymmdd(*newest),
                       QString::number(missedSince) + QLatin1Char(' ') + unitOf(days)
                           + (missedCapped ? u8("以上なし") : u8("分なし"))};
    }
    return out;
}

QList<QList<QDate>> FileAudit::recentGaps(int sessions) const
{
    QList<QList<QDate>> out;
    if (!newest)
        return out;
    SessionBook book(days);
    const QDate from = book.sessionsBack(*newest, sessions);
    for (const QList<QDate> &run : gaps) {
        if (run.last() >= from)
            out << run;
    }
    return out;
}

FileAudit auditFile(const QString &winPath, Days days, const QDate &today)
{
    loadClosures();
    Books books;
    return audit(winPath, days, today, books);
}

FileAudit auditRows(const QString &winPath, Days days, const QDate &today, const FileRows &read)
{
    loadClosures();
    SessionBook book(days);
    return judge(winPath, days, today, read, datesOf(read.rows, today), book);
}

QList<FileAudit> auditAll(const QList<Target> &targets, const QDate &today)
{
    loadClosures();
    Books books;
    QList<FileAudit> out;
    for (const Target &t : targets)
        out << audit(t.path, t.days, today, books);
    return out;
}

QList<Target> textTargets(const QString &folder, int row, Sources sources)
{
    struct File {
        const char *name;
        Days days;
    };
    QList<File> files;
    switch (row) {
    case 1:
        files = {{"マザーズ指数.csv", Days::Tokyo}};
        break;
    case 2:
        files = {{"日経先物.csv", Days::Tokyo}};
        break;
    case 3:
        files = {{"東証先物.csv", Days::Tokyo}};
        break;
    case 4:
        files = {{"日経ミニ先物.csv", Days::Tokyo}};
        break;
    case 6:
        files = {{"日経ボラ.csv", Days::Tokyo}};
        break;
    case 7:
        files = {{"^SSEC.csv", Days::Weekdays}};
        break;
    case 8:
        // The normal source's WTI原油 is fund 1671, listed in Tokyo;
        // Investing's WTI is the future itself.
        if (sources != Sources::Investing)
            files << File{"WTI原油.csv", Days::Tokyo};
        if (sources != Sources::Normal)
            files << File{"WTI.csv", Days::Weekdays};
        break;
    case 9:
        files = {{"公益株式.csv", Days::TokyoFund}};
        break;
    case 10:
        files = {{"3倍3分法.csv", Days::TokyoFund}};
        break;
    default:
        break;
    }
    const QString grid = QStringLiteral("AddTextGrid");
    QList<Target> out;
    if (row == 5) {
        // Whichever source is used, the Exchange's daily file writes every
        // pair it lists.
        for (const QString &name : pairFiles(folder))
            out << Target{GetDrive(folder, name), Days::Weekdays, grid, row};
        return out;
    }
    for (const File &f : files) {
        const QString path = GetDrive(folder, u8(f.name));
        if (Platform::fileExists(path))
            out << Target{path, f.days, grid, row};
    }
    return out;
}

QList<Target> allTextTargets(const QString &folder)
{
    QList<Target> out;
    for (int row = 1; row <= 10; ++row)
        out << textTargets(folder, row, Sources::Both);
    return out;
}

QList<Target> usaTargets(const QString &folder, const QStringList &usaList)
{
    QList<Target> out;
    for (int i = 0; i < usaList.size(); ++i) {
        const QString symbol = GetUSASymbol(usaList[i]).trimmed();
        if (!namesAFile(symbol))
            continue;
        const QString path = GetDrive(folder, symbol + QStringLiteral(".csv"));
        if (!Platform::fileExists(path))
            continue;
        const bool shown = i + 1 < kMeigaraListGridRows;
        out << Target{path, Days::NewYork, shown ? QStringLiteral("MeigaraListGrid") : QString(), shown ? i + 1 : 0};
    }
    return out;
}

namespace {

// Each file once: a symbol listed twice is one file.
QList<const FileAudit *> distinct(const QList<FileAudit> &audits)
{
    QSet<QString> seen;
    QList<const FileAudit *> out;
    for (const FileAudit &a : audits) {
        const QString key = Platform::fileKey(a.path);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        out << &a;
    }
    return out;
}

} // namespace

QList<Problem> problemsOf(const QList<FileAudit> &audits)
{
    QList<Problem> out;
    for (const FileAudit *a : distinct(audits))
        out << a->problems();
    return out;
}

QString closingLine(const QList<FileAudit> &audits)
{
    const QList<const FileAudit *> files = distinct(audits);
    int gaps = 0, bad = 0, stale = 0, unreadable = 0;
    for (const FileAudit *a : files) {
        if (!a->readable) {
            ++unreadable;
            continue;
        }
        gaps += int(a->gaps.size());
        bad += int(a->badRows.size());
        if (!a->newest || a->stale)
            ++stale;
    }
    QStringList counts{u8("ファイル ") + QString::number(files.size())};
    const struct {
        QString kind;
        int count;
    } kinds[] = {{gapKind(), gaps}, {badRowKind(), bad}, {staleKind(), stale}, {unreadableKind(), unreadable}};
    for (const auto &k : kinds) {
        if (k.count > 0)
            counts << k.kind + QLatin1Char(' ') + QString::number(k.count);
    }
    if (counts.size() == 1)
        counts << u8("問題なし");
    return u8("点検 終り\u3000") + counts.join(u8("・"));
}

void warnRecentGaps(const QList<Target> &targets, const QDate &today)
{
    loadClosures();
    Books books;
    for (const Target &t : targets) {
        if (!Platform::fileExists(t.path))
            continue;
        const FileAudit a = audit(t.path, t.days, today, books);
        const QList<QList<QDate>> runs = a.recentGaps();
        if (runs.isEmpty())
            continue;
        int missing = 0;
        QStringList dates;
        for (const QList<QDate> &run : runs) {
            missing += int(run.size());
            dates << datesText(run);
        }
        QString stem = a.name;
        if (stem.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
            stem.chop(4);
        // A row of several files names the file.
        const QString which = targets.size() > 1 ? stem + QLatin1Char(' ') : QString();
        Outcome::warn(which + gapKind() + QLatin1Char(' ') + QString::number(missing) + QLatin1Char(' ')
                      + unitOf(t.days) + QStringLiteral(": ") + dates.join(QStringLiteral(", ")));
    }
}

bool loadClosures()
{
    static std::once_flag once;
    static bool loaded = false;
    std::call_once(once, [] { loaded = Calendar::loadSpecialClosures(Sites::shippedFile(QStringLiteral("closures.ini"))); });
    return loaded;
}

} // namespace Audit
