#include "Sakimono.h"

#include "ChartUtl.h"
#include "CollectorForm.h"
#include "DataIO.h"
#include "Outcome.h"
#include "RunLog.h"
#include "Sites.h"
#include "TableRow.h"
#include "Text.h"
#include "platform/Ansi.h"
#include "platform/Clock.h"
#include "platform/Files.h"

#include <QStringList>

#include <exception>
#include <optional>

namespace {

// Heading of the day-session columns on Labo225's TOPIX page and on the
// Trade Master Labo page.
const QString kDaySessionHeading =
    QStringLiteral("<td bgcolor=\"#FFCC99\" style=\"text-align: center;\" colspan=\"4\">日中</td>");
// Investing's volume heading on its futures pages, and the change heading of
// the crude oil page, which reads differently once a browser has saved it.
const QString kInvestingVolumeHeading = QStringLiteral("<th data-col-name=\"vol\" class=\"noWrap\">");
const QString kWtiChangeHeading = QStringLiteral(
    "data-col-name=\"change\" class=\"noWrap\">前日比%<span sort_default=\"\" class=\"headerSortDefault\"></span></th>");
const QString kWtiSavedChangeHeading = QStringLiteral(
    "<th data-col-name=\"change\" class=\"noWrap pointer\">前日比%<span sort_default=\"\" class=\"headerSortDefault\">");
const QString kCrudeOilPath = QStringLiteral("/commodities/crude-oil-historical-data");
// Investing's pages are taken through this file, not the default line file.
const QString kInvestingLineFile = QStringLiteral("c:\\tavrel\\line.txt");

const QString kNikkeiFile = QStringLiteral("日経先物.csv");
const QString kTopixFile = QStringLiteral("東証先物.csv");

void fail(const QString &msg) { ShowFailure(msg); }

void showRow(const QString &name, const QString &date)
{
    ShowPrompt(name + QStringLiteral("  ") + date, 100, clWindowText);
}

QString textDataDrive() { return Para.TextDataDrive.toString(); }

// Whether `text` stands in the row the walk is in, before the next row.
bool rowHolds(const PageWalk &page, const QString &text)
{
    const qsizetype at = page.page().indexOf(text, page.position());
    if (at < 0)
        return false;
    for (const QString &end : TableRow::htmlEnds()) {
        const qsizetype next = page.page().indexOf(end, page.position());
        if (next >= 0 && next < at)
            return false;
    }
    return true;
}

QString textFolder() { return FormText(QStringLiteral("TextFolder")); }

QString twoDigits(qint32 v) { return TostrZero(static_cast<float>(v), 2, 0).toString(); }

// Investing's page as it arrived in the line file. Its markers and dates are
// Japanese, so it is read as the UTF-8 it was sent in (a byte-order mark
// decides if there is one); read through the ANSI code page none of them
// would ever match. Lines are joined without anything between them.
QString readInvestingLineFile()
{
    return Platform::splitLines(ReadSavedPage(kInvestingLineFile)).join(QString());
}

// Labo225 writes dates as 2025/1/15; parts that are missing stay 0, which
// gives a date no file accepts.
QString labo225Date(const QString &cell)
{
    qint32 year = 0;
    qint32 month = 0;
    qint32 day = 0;
    qsizetype p = cell.indexOf(QLatin1Char('/'));
    if (p >= 0) {
        year = Toint(ShortString(cell.left(p))) - 2000;
        const QString rest = cell.mid(p + 1);
        p = rest.indexOf(QLatin1Char('/'));
        if (p >= 0) {
            month = Toint(ShortString(rest.left(p)));
            day = Toint(ShortString(rest.mid(p + 1)));
        }
    }
    return twoDigits(year) + twoDigits(month) + twoDigits(day);
}

// The oldest date the walk goes back to: the file's newest row, less the day
// count.
QString countBack(QString date, int days)
{
    for (int i = 0; i < days; ++i)
        DecDate(date);
    return date;
}

// Whether a walk over a page ends after the row it just took. A row older
// than the start date is the last one: it has been written by then, so the
// file always overlaps what it held before.
bool walkOver(const PageWalk &page, bool countDone, const QString &rowDate, const QString &startDate)
{
    if (page.restSize() < 100 || countDone)
        return true;
    if (!GetDataForm || GetDataForm->NowDate.size() != 8)
        return true;
    return !rowDate.isEmpty() && CheckEqualDate(AnsiStr<10>(rowDate), AnsiStr<10>(startDate)) == -1;
}

// Makes sure the futures file exists and gives the date of its newest row.
// A new file gets the header Tavrel expects of futures, with the extra
// columns named. A file with no lines starts from today; one with only its
// header gives "F:DSHL", which is no date, so the walk is not held back by
// the file at all.
QString prepareFuturesFile(const QString &fname)
{
    const QString path = GetDrive(textDataDrive(), fname);
    if (!Platform::fileExists(path)) {
        const QString base = fname.section(QLatin1Char('.'), 0, 0);
        const QByteArray header = Platform::joinLinesCrLf({base + QLatin1Char(',') + base, QStringLiteral("F:DSHLEKW")});
        if (!Platform::writeFile(path, header))
            throw DataIOError(QString::fromLatin1(kFileCreateError),
                              QStringLiteral("ファイル %1 を作成できません").arg(path));
    }
    const auto bytes = Platform::readFile(path);
    if (!bytes)
        throw DataIOError(QString::fromLatin1(kFileOpenError), QStringLiteral("ファイル %1 を開けません").arg(path));
    const QStringList lines = Platform::splitLines(Platform::decodeText(*bytes, Platform::TextEncoding::Ansi));
    if (lines.isEmpty())
        return Platform::Clock::today().toString(QStringLiteral("yyMMdd"));
    return Trim(lines.last().left(6));
}

// A page saved by a browser is used once; its "com_files" folder (the
// page's pictures and scripts) goes with it.
void removeSavedPage(const QString &saved)
{
    if (saved.isEmpty())
        return;
    if (Platform::fileExists(saved))
        Platform::removeFile(saved);
    const QString suffix = QStringLiteral("com.html");
    const qsizetype p = saved.indexOf(suffix);
    if (p < 0)
        return;
    const QString folder = QString(saved).remove(p, suffix.size()) + QStringLiteral("com_files");
    if (Platform::folderExists(folder))
        DeleteDirectory(folder);
}

// Labo225's Nikkei 225 futures: the day-session open, high, low and close of
// each date. Rows whose day-session cells are gone (no "<!--日中 -->" left
// further down, or none in the row itself) are passed over but still count
// against the day count.
void AddNikkeiDataFromLine(int Arow, const QString &toFname, QString StartDat, const QString &line, int DLNum)
{
    StartDat = countBack(StartDat, DLNum);
    PageWalk page(line);
    if (!page.startAt(QStringLiteral("<th rowspan=\"2\">日付</th>"))) {
        Outcome::markerMissing(QStringLiteral("labo225-") + toFname, page.page(), QStringLiteral("<th rowspan=\"2\">日付</th>"));
        return;
    }
    BeginCloses(DLNum);
    TextDataBatch batch;
    const QString daySession = QStringLiteral("<!--日中 -->");
    // Whether a day-session cell is still ahead, without searching the rest
    // of the page again at every row.
    const qsizetype lastDaySession = page.page().lastIndexOf(daySession);

    const QString cellEnd = QStringLiteral("</td>");
    for (;;) {
        // The row before ends where this one starts.
        page.skipRow();
        const QString Date = labo225Date(page.cell(QStringLiteral("<th>"), QStringLiteral("</th>")));
        showRow(toFname, Date);
        // The day-session cells stand between the date and the next row's
        // "<tr", behind the row's own day-session comment.
        page.beginRow(TableRow::htmlEnds());
        if (lastDaySession >= page.position()) {
            const bool ownSession = rowHolds(page, daySession);
            const QString S = page.cell(QStringLiteral("<td><!--始値 -->"), cellEnd);
            const QString H = page.cell(QStringLiteral("<td><!--高値 -->"), cellEnd);
            const QString L = page.cell(QStringLiteral("<td><!--安値 -->"), cellEnd);
            const QString E = page.cell(QStringLiteral("<td><!--終値 -->"), cellEnd);
            if (!page.rowShort()) {
                showRow(toFname, Date);
                AddToTextData(textDataDrive(), toFname, DataRow({Date, S, H, L, E}));
                KeepClose(DLNum, E);
            } else if (ownSession) {
                TableRow::refuse(page, QStringLiteral("labo225-") + toFname, Date);
            }
            // A day without a session of its own ("-" across the row) is
            // passed over, as the days after the last session are.
        }
        // A count of zero or less takes the newest row only.
        --DLNum;
        if (walkOver(page, DLNum <= 0, Date, StartDat))
            break;
    }
    DispTextGrid(getLatestTextData, Arow, DLnumTemp);
}

// Labo225's TOPIX futures. The text table keeps its own display for this row:
// no closes are kept and nothing is shown there.
void AddTopixDataFromLine(const QString &toFname, QString StartDat, const QString &line, int BeforeNum)
{
    StartDat = countBack(StartDat, BeforeNum);
    // With the day-session table on the page, ten of its rows at most; the
    // day count only moves the start date back. Without it, only the dates
    // and the page's end bound the walk.
    std::optional<int> budget;
    if (line.contains(kDaySessionHeading))
        budget = 10;

    TextDataBatch batch;
    PageWalk page(line);
    const QString cell = QStringLiteral("<td>");
    const QString cellEnd = QStringLiteral("</td>");
    for (;;) {
        // The row before ends where this one starts.
        page.skipRow();
        const qsizetype before = page.position();
        const QString Date = labo225Date(page.cell(QStringLiteral("<tr><th>"), QStringLiteral("</th>")));
        const bool dated = page.position() != before;
        showRow(toFname, Date);
        // The four cells stand between the date and the next row's "<tr".
        page.beginRow(TableRow::htmlEnds());
        const QString S = page.cell(cell, cellEnd);
        const QString H = page.cell(cell, cellEnd);
        const QString L = page.cell(cell, cellEnd);
        const QString E = page.cell(cell, cellEnd);
        showRow(toFname, Date);
        // Past the last row there is neither a date nor a row to name.
        if (!page.rowShort())
            AddToTextData(textDataDrive(), toFname, DataRow({Date, S, H, L, E}));
        else if (dated)
            TableRow::refuse(page, QStringLiteral("labo225-") + toFname, Date);
        if (budget)
            --*budget;
        if (walkOver(page, budget && *budget == 0, Date, StartDat))
            break;
        // Without a budget and with a file that holds no date yet, nothing
        // else ends the walk once the rows are used up: a pass that took
        // nothing from the page would be repeated forever.
        if (page.position() == before)
            break;
    }
}

// A value cut up to the next quote and bracket can run over a tag inside its
// cell; what follows the tag is the value.
QString investingCell(QString value)
{
    const qsizetype p = value.indexOf(QLatin1Char('>'));
    if (p >= 0)
        value.remove(0, p + 1);
    return value;
}

// Volumes on the scales the futures files have always had: ten times the
// number shown for the index futures; for crude oil, whose page writes 1.23K
// or 2.5M, K counts a thousand and M ten thousand.
QString investingVolume(SakimonoType Kind, const QString &V)
{
    float v = ToSingle(V);
    if (Kind == WTI) {
        if (V.contains(QLatin1Char('K')))
            v *= 1000;
        else if (V.contains(QLatin1Char('M')))
            v *= 10000;
    } else {
        v *= 10;
    }
    return sizestr2(v).toString();
}

void AddDataFromLine(int Arow, SakimonoType Kind, const QString &Src, const QString &toFname, QString StartDat,
                     const QString &line, int DLNum)
{
    StartDat = countBack(StartDat, DLNum);
    PageWalk page(line);
    if (!page.startAt(Src)) {
        Outcome::markerMissing(toFname, page.page(), Src);
        return;
    }
    BeginCloses(DLNum);
    TextDataBatch batch;

    const QString value = QStringLiteral("<td data-real-value=\"");
    const QString valueEnd = QStringLiteral("\">");
    for (;;) {
        // The row before ends where this one starts.
        page.skipRow();
        // 2025年01月15日
        const QString cell = page.cell(QStringLiteral("class=\"first left bold noWrap\">"), QStringLiteral("</td>"));
        const QString Date = cell.mid(2, 2) + cell.mid(5, 2) + cell.mid(8, 2);
        if (!Date.isEmpty()) {
            showRow(toFname, Date);
            // The close, open, high, low and volume stand between the date
            // and the next row's "<tr".
            page.beginRow(TableRow::htmlEnds());
            const QString E = page.cell(value, QStringLiteral("\" class="));
            const QString S = investingCell(page.cell(value, valueEnd));
            const QString H = investingCell(page.cell(value, valueEnd));
            const QString L = investingCell(page.cell(value, valueEnd));
            const QString V = investingCell(page.cell(QStringLiteral("l-value=\""), valueEnd));
            if (page.rowShort()) {
                TableRow::refuse(page, toFname, Date);
            } else {
                AddToTextData(textDataDrive(), toFname, DataRow({Date, S, H, L, E, investingVolume(Kind, V)}));
                KeepClose(DLNum, E);
            }
        }
        --DLNum;
        if (walkOver(page, DLNum <= 0, Date, StartDat))
            break;
    }
    DispTextGrid(getLatestTextData, Arow, DLnumTemp);
}

} // namespace

bool GetSakimonoDataFromToreLabo225(int Arow, const QString &inFname, SakimonoType Kind, const QString &Year,
                                    int DLNum)
{
    Q_UNUSED(Year)
    QString address;
    QString fname;
    switch (Kind) {
    case Nikkei225:
        address = Sites::url(QStringLiteral("Labo225"), QStringLiteral("/data/"));
        fname = kNikkeiFile;
        break;
    case Topix:
        address = Sites::url(QStringLiteral("Labo225"), QStringLiteral("/data/data5/"));
        fname = kTopixFile;
        break;
    case WTI:
        address = Sites::url(QStringLiteral("Investing"), kCrudeOilPath);
        fname = QStringLiteral("WTI原油.csv");
        break;
    default:
        return false;
    }
    const QString saved = !inFname.isEmpty() && Platform::fileExists(inFname) ? inFname : QString();

    // Whatever goes wrong here ends this row as failed, and the next
    // source goes on.
    try {
        QString page = saved.isEmpty() ? FileDownLoad(QString(), address) : ReadSavedPage(saved);
        if (page.isEmpty())
            page = GetPageDataByIdHTTP(saved, address);
        if (page.isEmpty()) {
            fail(fname + QStringLiteral("のデータなし(Invest)。"));
            return false;
        }
        const QString startDate = prepareFuturesFile(fname);
        if (Kind == Nikkei225)
            AddNikkeiDataFromLine(Arow, fname, startDate, page, DLNum);
        else if (Kind == Topix)
            AddTopixDataFromLine(fname, startDate, page, DLNum);
        removeSavedPage(saved);
    } catch (const std::exception &e) {
        Outcome::failOn(e);
    }
    return true;
}

void GetKabukaDataFromTradeMasterLabo(int Arow, const QString &inFname, const QString &toFname,
                                      const QString &StartDate, const QString &Adrs, int DLNum)
{
    QString text;
    if (!inFname.isEmpty() && Platform::fileExists(inFname)) {
        text = ReadSavedPage(inFname);
    } else {
        text = GetPageDataByHTTPUTF8(Adrs);
        if (text.isEmpty())
            text = GetPageDataByIdHTTP(QString(), Adrs);
    }
    if (text.isEmpty()) {
        fail(toFname + QStringLiteral("  not File !"));
        return;
    }
    PageWalk page(text);
    if (!page.startAt(kDaySessionHeading)) {
        Outcome::markerMissing(QStringLiteral("trade-master-labo-") + toFname, page.page(), kDaySessionHeading);
        fail(toFname + QStringLiteral("のデータがありません。"));
        return;
    }
    BeginCloses(DLNum);
    TextDataBatch batch;

    // A date cell without its parts keeps those of the row before.
    qint32 year = 0;
    qint32 month = 0;
    qint32 day = 0;
    const QString cellEnd = QStringLiteral("</td>");
    for (;;) {
        // The row before ends where this one starts.
        page.skipRow();
        const qsizetype before = page.position();
        QString cell = page.cell(QStringLiteral("<th>"), QStringLiteral("</th>"));
        // Past the last date there is no row left: the date before it
        // must not stand for one.
        if (page.position() == before)
            break;
        qsizetype p = cell.indexOf(QLatin1Char('/'));
        if (p >= 0) {
            year = Toint(ShortString(cell.left(p)));
            cell = cell.mid(p + 1);
            p = cell.indexOf(QLatin1Char('/'));
            if (p >= 0) {
                month = Toint(ShortString(cell.left(p)));
                day = Toint(ShortString(cell.mid(p + 1)));
            }
        }
        // yy/mm/dd from a four-digit year; anything else is past the table.
        const QString slashed = Tostr(static_cast<float>(year)).toString().mid(2, 2) + QLatin1Char('/')
            + twoDigits(month) + QLatin1Char('/') + twoDigits(day);
        if (slashed.size() != 8)
            break;
        const QString Date = slashed.left(2) + slashed.mid(3, 2) + slashed.mid(6, 2);
        showRow(toFname, Date);
        // The four day-session cells stand between the date and the next
        // row's "<tr".
        page.beginRow(TableRow::htmlEnds());
        const QString S = page.cell(QStringLiteral("<td><!--始値 -->"), cellEnd);
        const QString H = page.cell(QStringLiteral("<td><!--高値 -->"), cellEnd);
        const QString L = page.cell(QStringLiteral("<td><!--安値 -->"), cellEnd);
        const QString E = page.cell(QStringLiteral("<td><!--終値 -->"), cellEnd);
        if (page.rowShort()) {
            TableRow::refuse(page, QStringLiteral("trade-master-labo-") + toFname, Date);
        } else {
            // A session not traded yet shows "-": neither it nor anything
            // older is taken this time.
            if (S.isEmpty() || E.isEmpty() || Toint(ShortString(S)) < 1 || Toint(ShortString(E)) < 1)
                break;
            AddToTextData(textFolder(), toFname + QStringLiteral(".csv"), DataRow({Date, S, H, L, E}));
            KeepClose(DLNum, E);
        }
        // A count of zero or less takes the newest row only.
        --DLNum;
        if (DLNum <= 0 || page.restSize() < 100)
            break;
        // The first session before today is the last one taken.
        if (CheckEqualDate(AnsiStr<10>(Date), AnsiStr<10>(StartDate)) == -1)
            break;
    }
    DispTextGrid(getLatestTextData, Arow, DLnumTemp);
}

bool DLSakimonoDataFromInvest(int Arow, const QString &inFname, const QString &Drive, SakimonoType Kind,
                              const QString &Year, int DLNum)
{
    // The futures files live in the text data folder, whichever folder the
    // caller names.
    Q_UNUSED(Drive)
    Q_UNUSED(Year)
    const bool savedExists = !inFname.isEmpty() && Platform::fileExists(inFname);
    QString given = inFname;
    QString address;
    QString fname;
    QString marker;
    switch (Kind) {
    case Nikkei225:
        address = Sites::url(QStringLiteral("Investing"), QStringLiteral("/indices/japan-225-futures-historical-data"));
        fname = kNikkeiFile;
        marker = kInvestingVolumeHeading;
        if (!savedExists)
            given.clear();
        break;
    case Topix:
        address = Sites::url(QStringLiteral("Investing"), QStringLiteral("/indices/topix-futures-historical-data"));
        fname = kTopixFile;
        marker = kInvestingVolumeHeading;
        if (!savedExists)
            given.clear();
        break;
    case WTI:
        fname = QStringLiteral("WTI.csv");
        if (savedExists) {
            marker = kWtiSavedChangeHeading;
        } else {
            address = Sites::url(QStringLiteral("Investing"), kCrudeOilPath);
            marker = kWtiChangeHeading;
        }
        break;
    default:
        return false;
    }

    // Whatever goes wrong here, a failed download included, ends this row
    // as failed, and the next source goes on.
    try {
        QString page;
        if (savedExists) {
            page = ReadSavedPage(inFname);
        } else {
            generateStream(kInvestingLineFile, address);
            page = readInvestingLineFile();
        }
        if (page.isEmpty())
            page = GetPageDataByIdHTTP(given, address);
        if (page.isEmpty()) {
            fail(fname + QStringLiteral(" Not Data From Invest !"));
            return false;
        }
        const QString newest = prepareFuturesFile(fname);
        // A saved page may be of any age: its rows are not held back by the
        // file's newest date.
        const QString startDate = given.isEmpty() ? newest : QString();
        AddDataFromLine(Arow, Kind, marker, fname, startDate, page, DLNum);
    } catch (const std::exception &e) {
        Outcome::failOn(e);
    }
    return true;
}

namespace Sakimono {

QString tradeMasterLaboAddress()
{
    // /時系列データ/日経225ミニ期近/
    return Sites::url(QStringLiteral("TradeMasterLabo"),
                      QStringLiteral("/%E6%99%82%E7%B3%BB%E5%88%97%E3%83%87%E3%83%BC%E3%82%BF/"
                                     "%E6%97%A5%E7%B5%8C225%E3%83%9F%E3%83%8B%E6%9C%9F%E8%BF%91/"));
}

} // namespace Sakimono
