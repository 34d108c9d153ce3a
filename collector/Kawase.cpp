#include "Kawase.h"

#include "ChartDef.h"
#include "ChartUtl.h"
#include "CollectorForm.h"
#include "DataIO.h"
#include "Outcome.h"
#include "RunLog.h"
#include "Sites.h"
#include "TableRow.h"
#include "Text.h"
#include "platform/Files.h"

#include <QDate>

#include <optional>

namespace {

// ---- The Exchange's daily files ----

// Two days before the start box's date, yyyymmdd; nothing when the box does
// not hold a real date. The box carries the date of the newest row held, so
// the last days already held are fetched again and their rows replaced.
std::optional<QString> firstDayOfWalk(const QString &box)
{
    const auto number = [&box](qsizetype from, qsizetype count) -> std::optional<int> {
        const QString part = box.mid(from, count);
        bool ok = !part.isEmpty();
        for (const QChar c : part)
            ok = ok && c.isDigit() && c.unicode() < 0x80;
        return ok ? std::optional<int>(part.toInt()) : std::nullopt;
    };
    const auto y = number(0, 4);
    const auto m = number(4, 2);
    const auto d = number(6, 2);
    if (!y || !m || !d)
        return std::nullopt;
    const QDate start(*y, *m, *d);
    if (!start.isValid())
        return std::nullopt;
    const QDate first = start.addDays(-2);
    return Tostr(float(first.year())).toString() + TostrZero(float(first.month()), 2, 0).toString()
        + TostrZero(float(first.day()), 2, 0).toString();
}

QString tfxDailyFileUrl(const QString &StDate)
{
    return Sites::url(QStringLiteral("TFX"), QStringLiteral("/kawase/document/PRT-010-CSV-003-") + StDate
                                                 + QStringLiteral(".CSV"));
}

// The last field a row takes from a record: the volume column.
constexpr int kVolumeField = 18;

// Fields 1 and 3 pick the records the chart files are built from; pairs
// against the lira, the krona and the peso are not collected.
bool isUsableRecord(const FieldArray &f, int count)
{
    if (count < 10 || f[1].bytes() != "D01" || f[3].bytes() != "01")
        return false;
    const QByteArray pair = f[4].bytes();
    return !pair.startsWith("TRY") && !pair.startsWith("SEK") && !pair.startsWith("MXN");
}

// "USD/JPY" to "USD_JPY".
QString pairFileName(const FieldArray &f)
{
    QString pair = f[4].toString();
    const qsizetype slash = pair.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        pair.replace(slash, 1, QLatin1Char('_'));
    return pair + QStringLiteral(".csv");
}

// ---- Investing ----

struct InvestingPair {
    const char *name;
    const char *path;
};

// The order is the user's: the text table's row ends up showing the last one.
constexpr InvestingPair kInvestingPairs[] = {
    {"USD_JPY", "/currencies/usd-jpy-historical-data"},
    {"EUR_JPY", "/currencies/eur-jpy-historical-data"},
    {"GBP_JPY", "/currencies/gbp-jpy-historical-data"},
    {"AUD_JPY", "/currencies/aud-jpy-historical-data"},
    {"EUR_USD", "/currencies/eur-usd-historical-data"},
    {"NZD_JPY", "/currencies/nzd-jpy-historical-data"},
    {"CAD_JPY", "/currencies/cad-jpy-historical-data"},
    {"AUD_USD", "/currencies/aud-usd-historical-data"},
};

// A saved copy when the caller names one that exists, else the page through
// the line file. Fetch errors are not caught: they end the whole run.
QString investingPage(const QString &inFname, const QString &Adrs)
{
    if (!inFname.isEmpty() && Platform::fileExists(inFname))
        return ReadSavedPage(inFname);
    return FileDownLoad(QString(), Adrs);
}

} // namespace

void GetKawaseDataFromTFX(int numC)
{
    // The exchange rates are one source among many in the run: whatever goes
    // wrong here must not stop the others. A day without a file (a holiday,
    // or not published yet) is a gap the Exchange leaves, not a failure; a
    // site that does not answer is one.
    const Outcome::MissingAllowed holidays;
    try {
        const auto first = firstDayOfWalk(FormText(QStringLiteral("TextStartDate")));
        if (!first)
            return;
        const QString today = Get4DateForm().remove(QLatin1Char('/'));
        QString Date = *first;
        // Weekends are passed over but count as days; a start date in the
        // future, or a day count of 0, tries nothing.
        for (; numC > 0 && CheckEqualDate(AnsiStr<10>(Date), AnsiStr<10>(today)) != 1; --numC) {
            if (CheckWeekDay(Date))
                DLTextDataFromTFX(Date);
            IncDate(Date);
        }
    } catch (const std::exception &e) {
        Outcome::failOn(e);
    }
}

void DLTextDataFromTFX(const QString &StDate)
{
    const QString Temp = GetDrive(FormText(QStringLiteral("HomeFolder")), QStringLiteral("fct_temp.csv"));
    // A file left by an earlier day must not pass for this day's.
    Platform::removeFile(Temp);
    // A day without a file (a holiday, or not published yet) gives the
    // Exchange's error page, which has no records: nothing is written.
    if (FileDownLoad(Temp, tfxDailyFileUrl(StDate)).isEmpty())
        return;
    ShowPrompt(Temp + QStringLiteral("  ") + StDate, 100, clWindowText);

    const auto bytes = Platform::readFile(Temp);
    if (!bytes)
        throw DataIOError(QString::fromLatin1(kFileOpenError),
                          QStringLiteral("ファイル %1 を開けません").arg(Temp));
    const QString text = Platform::decodeText(*bytes, Platform::TextEncoding::Ansi);
    const QStringList lines = Platform::splitLines(text);
    const QString folder = Para.TextDataDrive.toString();
    // One day's file feeds a dozen pair files: each is read and written once.
    TextDataBatch batch;
    // Bottom up: of two records for the same pair and day, the one nearer
    // the top is placed last and stays.
    FieldArray f;
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const int count = ChangeStrToArray(QLatin1Char(','), Trim(lines.at(i)), f);
        if (!isUsableRecord(f, count))
            continue;
        const QString day = f[2].toString().mid(2, 6);
        ShowPrompt(Temp + QStringLiteral(" : ") + day, 100, clWindowText);
        // A record cut off before its volume column lacks values the row
        // takes: it is named, not written with whatever it still holds.
        if (count < kVolumeField) {
            Outcome::rowRefused(QStringLiteral("tfx-") + pairFileName(f).chopped(4),
                                day + QStringLiteral(": 値が行の中にありません"), text);
            continue;
        }
        // Open, high, low, close and the volume column.
        const QString row = DataRow({day, f[7].toString(), f[9].toString(), f[11].toString(), f[13].toString(),
                                     f[kVolumeField].toString()});
        AddToTextData(folder, pairFileName(f), row);
    }
    Platform::removeFile(Temp);
}

void GetKawaseDataFromInvesting(int Arow, int numC)
{
    // A pair that fails fails the row, and the other pairs are still
    // fetched (a site that does not answer is not asked again).
    for (const InvestingPair &p : kInvestingPairs) {
        try {
            GetKawaseDataFromInvestingSub(Arow, QString(), QString::fromLatin1(p.name),
                                          Sites::url(QStringLiteral("Investing"), QString::fromLatin1(p.path)), numC);
        } catch (const std::exception &e) {
            Outcome::failOn(e);
        }
    }
}

void GetKawaseDataFromInvestingSub(int Arow, const QString &inFname, const QString &toFname, const QString &Adrs,
                                   int DLnum)
{
    PageWalk page(investingPage(inFname, Adrs));
    if (page.page().isEmpty()) {
        ShowFailure(toFname + QStringLiteral("のデータなし。"));
        return;
    }
    // The change column's heading closes the table's head; the rows follow.
    if (!page.startAt(QStringLiteral("<th data-col-name=\"change\" class=\"noWrap\">"))) {
        Outcome::markerMissing(QStringLiteral("investing-") + toFname, page.page(),
                         QStringLiteral("<th data-col-name=\"change\" class=\"noWrap\">"));
        return;
    }
    BeginCloses(DLnum);
    TextDataBatch batch;

    const QString dateCell = QStringLiteral("class=\"first left bold noWrap\">");
    const QString cellEnd = QStringLiteral("</td>");
    const QString anyCell = QStringLiteral(">");
    do {
        // The row before ends where this one starts.
        page.skipRow();
        // 2025年01月15日; any other shape is past the table.
        const QString cell = page.cell(dateCell, cellEnd);
        if (cell.size() != 11)
            break;
        const QString Date = cell.mid(2, 2) + cell.mid(5, 2) + cell.mid(8, 2);
        ShowPrompt(toFname + QStringLiteral("  ") + Date, 100, clWindowText);
        // The page gives the close first, then open, high and low, all
        // between the date and the next row's "<tr": any cell would do for
        // any of them, so only a row that holds all four is read.
        page.beginRow(TableRow::htmlEnds());
        const QString E = page.cell(anyCell, cellEnd);
        const QString S = page.cell(anyCell, cellEnd);
        const QString H = page.cell(anyCell, cellEnd);
        const QString L = page.cell(anyCell, cellEnd);
        if (page.rowShort()) {
            TableRow::refuse(page, QStringLiteral("investing-") + toFname, Date);
        } else {
            AddToTextData(FormText(QStringLiteral("TextFolder")), toFname + QStringLiteral(".csv"),
                          DataRow({Date, S, H, L, E}));
            KeepClose(DLnum, E);
        }
        --DLnum;
    } while (DLnum > 0);
    DispTextGrid(getLatestTextData, Arow, DLnumTemp);
}
