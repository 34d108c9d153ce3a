#include "TextSources.h"

#include "ChartUtl.h"
#include "CollectorForm.h"
#include "DataIO.h"
#include "Outcome.h"
#include "RunLog.h"
#include "Sites.h"
#include "TableRow.h"
#include "Text.h"
#include "platform/Ansi.h"
#include "platform/Files.h"

namespace {

const QString kTextFolder = QStringLiteral("TextFolder");

QString textFolder() { return FormText(kTextFolder); }

void fail(const QString &msg) { ShowFailure(msg); }

// "2025/01/15..." to "250115"; shorter or other dates give fewer characters.
QString yymmdd(const QString &slashedDate)
{
    return slashedDate.mid(2, 2) + slashedDate.mid(5, 2) + slashedDate.mid(8, 2);
}

} // namespace

void GetNikkeiStockIndex(int Arow, const QString &inFname, const QString &outFname, const QString &Adrs,
                         int DLnum)
{
    PageWalk page(SavedOrFetchedPage(inFname, Adrs));
    if (page.page().isEmpty()) {
        fail(outFname + QStringLiteral("のデータなし。"));
        return;
    }
    if (!page.startAt(QStringLiteral("日経平均ボラティリティー・インデックス"))) {
        Outcome::markerMissing(QStringLiteral("nikkei-") + outFname, page.page(), QStringLiteral("日経平均ボラティリティー・インデックス"));
        fail(outFname + QStringLiteral("のデータエラー。"));
        return;
    }
    BeginCloses(DLnum);
    TextDataBatch batch;

    // Every value of the profile sits behind the same comment; only their
    // order tells them apart: value, change, date, then open, high and low
    // each followed by the time it was reached.
    const QString cell = QStringLiteral("<!--daily_changing-->");
    const QString cellEnd = QStringLiteral("</div>");
    const auto next = [&] { return page.cell(cell, cellEnd); };
    do {
        // The row before ends where this one starts.
        page.skipRow();
        const QString E = next();
        page.GetDataStr(cell, QStringLiteral("<span class="));
        const QString Date = next();
        const QString rowDate = yymmdd(Date);
        if (Date.isEmpty() || rowDate.size() != 6)
            break;
        ShowPrompt(outFname + QStringLiteral("  ") + Date, 100, clWindowText);
        // The open, high and low, each with the time it was reached, are
        // the rows of the table that follows the date: the day's values end
        // with that table.
        page.beginRow({QStringLiteral("</table>")});
        const QString S = Trim(next());
        next();
        const QString H = Trim(next());
        next();
        const QString L = Trim(next());
        next();
        if (page.rowShort()) {
            TableRow::refuse(page, QStringLiteral("nikkei-") + outFname, rowDate);
        } else {
            AddToTextData(textFolder(), outFname + QStringLiteral(".csv"), DataRow({rowDate, S, H, L, E}));
            KeepClose(DLnum, E);
        }
        --DLnum;
    } while (DLnum > 0);
    DispTextGrid(getLatestTextData, Arow, DLnumTemp);
}

void GetSSECDataFromMinkabu(int Arow, const QString &inFname, const QString &outFname, const QString &Adrs,
                            const QString &Drive, int DLNum)
{
    PageWalk page(SavedOrFetchedPage(inFname, Adrs));
    // The fetch has already told the user about an empty page.
    if (page.page().isEmpty())
        return;
    // Only the Shanghai page carries that title; for any other name the
    // table's volume header shows that a daily table arrived.
    const QString marker = outFname.compare(QStringLiteral("^SSEC"), Qt::CaseInsensitive) == 0
        ? QStringLiteral("<h1 title=\"上海総合指数の株価時系列データ\" class=\"title_box\">")
        : QStringLiteral("<th width=\"120\">売買高(株)</th>");
    if (!page.startAt(marker)) {
        Outcome::markerMissing(QStringLiteral("minkabu-") + outFname, page.page(), marker);
        beep();
        fail(outFname + QLatin1Char(' ') + marker + QStringLiteral("のデータエラー。"));
        return;
    }
    BeginCloses(DLNum);
    TextDataBatch batch;

    const QString dateCell = QStringLiteral("<td class=\"tal\">");
    const QString numCell = QStringLiteral("<td class=\"num\">");
    const QString cellEnd = QStringLiteral("</td>");
    do {
        // The row before ends where this one starts.
        page.skipRow();
        // yyyy/mm/dd; anything else is past the table.
        const QString Date = page.cell(dateCell, cellEnd);
        if (Date.size() != 10)
            break;
        ShowPrompt(outFname + QStringLiteral("  ") + Date, 100, clWindowText);
        // All five cells share one marker: only a row that holds all five
        // before the next "<tr" tells its close from its volume.
        page.beginRow(TableRow::htmlEnds());
        const QString S = page.cell(numCell, cellEnd);
        const QString H = page.cell(numCell, cellEnd);
        const QString L = page.cell(numCell, cellEnd);
        const QString E = page.cell(numCell, cellEnd);
        // Index rows keep an empty volume field: the volume cell is only
        // passed over.
        page.GetDataStr(numCell, cellEnd);
        if (page.rowShort()) {
            TableRow::refuse(page, QStringLiteral("minkabu-") + outFname, yymmdd(Date));
        } else {
            AddToTextData(Drive, outFname + QStringLiteral(".csv"), DataRow({yymmdd(Date), S, H, L, E, QString()}));
            KeepClose(DLNum, E);
        }
        --DLNum;
    } while (DLNum > 0);
    DispTextGrid(getLatestTextData, Arow, DLnumTemp);
}

void GetDataFromMonex(int Arow, const QString &Src, const QString &inFname, const QString &outFname,
                      const QString &Adrs, int DLnum)
{
    const QString page = SavedOrFetchedPage(inFname, Adrs);
    if (page.isEmpty()) {
        fail(outFname + QStringLiteral("のデータなし。"));
        return;
    }
    // The page is kept in the line file for a look when a list reads wrong.
    const QString lineFile = DataIO::defaultLineFile();
    if (!Platform::writeFile(lineFile, Platform::toAnsi(page) + "\r\n"))
        throw DataIOError(QString::fromLatin1(kFileCreateError),
                          QStringLiteral("ファイル %1 を作成できません").arg(lineFile));
    if (!page.contains(Src)) {
        Outcome::markerMissing(QStringLiteral("monex-") + outFname, page, Src);
        fail(outFname + QStringLiteral("のデータエラー。"));
        return;
    }
    ShowPrompt(outFname + QLatin1Char(' '), 100, clWindowText);
    BeginCloses(DLnum);
    // A long-lived fund lists thousands of days, every one of them placed.
    TextDataBatch batch;

    // The marker only proves the right page arrived; the list is the page's
    // first table with plain cells, so the walk starts at the top.
    PageWalk rest(page);
    const QString cell = QStringLiteral("<td>");
    const QString priceCell = QStringLiteral("<td class=\"sp\">");
    const QString cellEnd = QStringLiteral("</td>");
    QString previousPrice;
    bool hasPrevious = false;
    int listed = 0;
    for (;;) {
        // The row before ends where this one starts.
        rest.skipRow();
        const QString Date = ChgDate(rest.cell(cell, cellEnd));
        // The list ends at the first row without a date.
        if (Date.isEmpty())
            break;
        // A day's price and net assets stand between its date and the next
        // row's "<tr".
        rest.beginRow(TableRow::htmlEnds());
        const QString E = rest.cell(priceCell, cellEnd);
        rest.GetDataStr(cell, cellEnd); // net assets
        ++listed;
        const bool refused = rest.rowShort();
        if (refused) {
            TableRow::refuse(rest, QStringLiteral("monex-") + outFname, Date);
        } else {
            // A fund has one price a day: it stands for open, high, low and close.
            AddToTextData(textFolder(), outFname + QStringLiteral(".csv"), DataRow({Date, E, E, E, E}));
            KeepClose(DLnum, E);
            if (listed == 2) {
                previousPrice = E;
                hasPrevious = true;
            }
        }
        ++DLnum;
        // A day whose price cell is there but empty ends the list; a day
        // refused is still a day of the list, and the older ones follow.
        if (E.isEmpty() && !refused)
            break;
    }

    // The list is newest first, so its prices land above the day count, while
    // the text table compares the newest price with the entry one below it:
    // the day before goes there, so the change is the fund's own.
    if (hasPrevious)
        KeepClose(DLnumTemp - 1, previousPrice);
    DispTextGrid(getLatestTextData, Arow, DLnumTemp);
}

namespace TextSources {

const QString kMonexListMarker =
    QStringLiteral("<th class=\"total-net-asset-label\"><p>純資産総額<br />（百万円）</p></th>");

void nikkeiVolatility(int DLnum)
{
    GetNikkeiStockIndex(6, QString(), QStringLiteral("日経ボラ"),
                        Sites::url(QStringLiteral("NikkeiIndexes"), QStringLiteral("/nkave/index/profile?idx=nk225vi")),
                        DLnum);
}

void shanghaiComposite(const QString &Drive, int DLnum)
{
    GetSSECDataFromMinkabu(7, QString(), QStringLiteral("^SSEC"),
                           Sites::url(QStringLiteral("Minkabu"), QStringLiteral("/stock/.SSEC/daily_bar")), Drive,
                           DLnum);
}

void monexFund(int Arow, int DLnum)
{
    QString name;
    QString path;
    switch (Arow) {
    case 9:
        name = QStringLiteral("公益株式");
        path = QStringLiteral("/detail/42312195?type=list");
        break;
    case 10:
        name = QStringLiteral("3倍3分法");
        path = QStringLiteral("/detail/0231118A?type=list");
        break;
    default:
        return;
    }
    GetDataFromMonex(Arow, kMonexListMarker, QString(), name, Sites::url(QStringLiteral("Monex"), path), DLnum);
}

} // namespace TextSources
