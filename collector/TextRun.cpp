/*
 * Collects the daily text data for the checked rows of the text instrument table. GetTextData
 * reads the instrument list and builds today's date as yyyymmdd. It also reads the day count, then
 * takes the checked rows in order. Each row runs through runItem, which records its outcome and
 * catches any exception so the next row still runs. collectRow maps a row number to its source;
 * every number not matched, rows 9 and 10 included, goes to the fund source.
 * GetKabukaDataFromKabutan walks a Kabutan price table newest first. It writes each day into one
 * CSV inside a batch and keeps the closes for the grid. textRunRefusal gives the reason a run
 * cannot start, or an empty string when it can.
 */
#include "TextRun.h"

#include "Audit.h"
#include "ChartDef.h"
#include "ChartUtl.h"
#include "CollectorForm.h"
#include "DataIO.h"
#include "Outcome.h"
#include "RunLog.h"
#include "Kawase.h"
#include "Sakimono.h"
#include "Sites.h"
#include "TableRow.h"
#include "Text.h"
#include "TextSources.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Paths.h"


namespace {

const QString kGrid = QStringLiteral("AddTextGrid");
const QString kVolumeHeader = QStringLiteral(">売買高(株)</th>");

QString kabutan(const char *code)
{
    return Sites::url(QStringLiteral("Kabutan"), QStringLiteral("/stock/kabuka?code=") + QLatin1String(code));
}

// A volume as the page shows it, without separators. A whole number is
// written digit for digit: through a 32-bit float, any volume above
// 16,777,216 would lose its last digits. Zero, "-" and an empty cell give an
// empty field.
QString volumeField(const QString &cell)
{
    // ToSingle returning zero gives an empty field, whatever the cell held.
    const float value = ToSingle(cell);
    if (value == 0)
        return QString();
    const QString whole = WholeNumber(cell);
    // When WholeNumber finds no whole number above zero, the float value is written instead.
    return whole.isEmpty() ? Tostr(value).toString() : whole;
}

// Row labels of the text instrument table: normal set, Investing set.
const char *const kNormalLabels[10] = {
    "マザーズ指数(株短）",
    "日経225先物(Labo225)",
    "TOPIX先物(Labo225)",
    "日経225ミニ期近先物(TRADE MASTER LABO)",
    "為替(株短、TFX)",
    "日経平均ボラティリティー・インデックス",
    "上海総合指数(^SSEC,みん株)",
    "WTI(株短)",
    "iTrust世界公益株式(為替ヘッジなし)",
    "グローバル３倍３分法ファンド（１年決算型） ",
};
// Both label tables are indexed by row minus one. Only rows 2, 3, 5, 7 and 8 differ between them.
const char *const kInvestingLabels[10] = {
    "マザーズ指数(株短）",
    "日経225先物(Investing)",
    "TOPIX先物(Investing)",
    "日経225ミニ期近先物(TRADE MASTER LABO)",
    "為替(Investing)",
    "日経平均ボラティリティー・インデックス",
    "上海総合指数(^SSEC)",
    "WTI(Investing)",
    "iTrust世界公益株式(為替ヘッジなし)",
    "グローバル３倍３分法ファンド（１年決算型） ",
};

} // namespace

namespace {

// One source of a row that has several (the exchange rates): its failure
// fails the row, and the row's other sources are still tried.
void partOfRow(const std::function<void()> &source)
{
    try {
        source();
    } catch (const std::exception &e) {
        // The failure is recorded but not rethrown, so the row's next source still runs.
        Outcome::failOn(e);
    }
}

// The source of row `row` of the text table.
void collectRow(CollectorForm &form, int row, const QString &textData, const QString &NowDate, int DLnum)
{
    switch (row) {
    case 1:
        GetKabukaDataFromKabutan(1, QString(), QStringLiteral("マザーズ指数"), kabutan("0012"), textData, DLnum);
        break;
    case 2:
        GetSakimonoDataFromToreLabo225(2, QString(), Nikkei225, NowDate.left(4), DLnum);
        break;
    case 3:
        GetSakimonoDataFromToreLabo225(3, QString(), Topix, NowDate.left(4), DLnum);
        break;
    case 4:
        GetKabukaDataFromTradeMasterLabo(4, QString(), QStringLiteral("日経ミニ先物"), NowDate,
                                         Sakimono::tradeMasterLaboAddress(), DLnum);
        break;
    case 5:
        // Row 5 takes either Investing or the two Kabutan pages, then TFX in every case. TFX is
        // not wrapped in partOfRow, so its exception ends the row.
        if (form.UseInvestingF) {
            GetKawaseDataFromInvesting(5, DLnum);
        } else {
            partOfRow([&] {
                GetKabukaDataFromKabutan(5, QString(), QStringLiteral("USD_JPY"), kabutan("0950"), textData, DLnum);
            });
            partOfRow([&] {
                GetKabukaDataFromKabutan(5, QString(), QStringLiteral("EUR_JPY"), kabutan("0951"), textData, DLnum);
            });
        }
        GetKawaseDataFromTFX(5);
        break;
    case 6:
        TextSources::nikkeiVolatility(DLnum);
        break;
    case 7:
        TextSources::shanghaiComposite(textData, DLnum);
        break;
    case 8:
        if (form.UseInvestingF)
            DLSakimonoDataFromInvest(8, QString(), textData, WTI, NowDate.left(4), DLnum);
        else
            GetKabukaDataFromKabutan(8, QString(), QStringLiteral("WTI原油"), kabutan("1671"), textData, DLnum);
        break;
    default:
        // Rows 9 and 10, and any other number, go to the fund source with their own row number.
        TextSources::monexFund(row, DLnum);
        break;
    }
}

} // namespace

QString textRowLabel(int row, bool investing)
{
    // Rows outside 1 to 10 have no label.
    if (row < 1 || row > 10)
        return QString();
    return QString::fromUtf8((investing ? kInvestingLabels : kNormalLabels)[row - 1]);
}

void setMeigaraMenuItem(int no)
{
    if (!GetDataForm)
        return;
    // Only rows 1 to 10 are selected, but the prompt shows the name cell of any row. A missing row
    // shows empty text.
    if (no > 0 && no < 11)
        GetDataForm->selectRow(kGrid, no);
    ShowPrompt(GetDataForm->cell(kGrid, 1, no), 100, clWindowText);
}

void GetKabukaDataFromKabutan(int Arow, const QString &inFname, const QString &outFname, const QString &Adrs,
                              const QString &Drive, int DLNum)
{
    PageWalk page(SavedOrFetchedPage(inFname, Adrs));
    // An empty page writes nothing and leaves the closes untouched. It also blocks for a second,
    // so the failure stays readable.
    if (page.page().isEmpty()) {
        beep();
        ShowFailure(outFname + QStringLiteral("のデータなし。"));
        Platform::Clock::block(1000);
        return;
    }
    // A page without the volume header is recorded together with the page text, then reported.
    // Nothing is written.
    if (!page.startAt(kVolumeHeader)) {
        Outcome::markerMissing(QStringLiteral("kabutan-") + outFname, page.page(), kVolumeHeader);
        beep();
        ShowFailure(outFname + QLatin1Char(' ') + kVolumeHeader + QStringLiteral("のデータエラー。"));
        Platform::Clock::block(1000);
        return;
    }
    // The closes are emptied before any row is kept. The batch replaces the changed file when it
    // goes out of scope, after the grid has been shown.
    BeginCloses(DLNum);
    TextDataBatch batch;
    const QString cell = QStringLiteral("<td>");
    const QString cellEnd = QStringLiteral("</td>");
    const QString spanCell = QStringLiteral("\">");
    const QString spanCellEnd = QStringLiteral("</span></td>");
    // Each pass takes one table row, newest first, and the day count drops by one per row, refused
    // rows included. With a count of 3, closes land at 3, 2 and 1, then the loop stops. A count of
    // 0 or less still handles one row, whose close KeepClose does not keep.
    for (;;) {
        // The row before ends where this one starts.
        page.skipRow();
        // The time element's attribute and closing bracket take 13
        // characters; the date shown follows as yy/mm/dd.
        const QString Date = page.cell(QStringLiteral("<time datetime="), QStringLiteral("</time>")).mid(13, 8);
        if (Date.size() != 8)
            break;
        ShowPrompt(outFname + QStringLiteral("  ") + Date, 100, clWindowText);
        // The shown yy/mm/dd becomes yymmdd by dropping the two slashes.
        const QString rowDate = Date.mid(0, 2) + Date.mid(3, 2) + Date.mid(6, 2);
        // The day's prices, its change and its volume stand between its
        // date and the next row's "<tr".
        page.beginRow(TableRow::htmlEnds());
        const QString S = page.cell(cell, cellEnd);
        const QString H = page.cell(cell, cellEnd);
        const QString L = page.cell(cell, cellEnd);
        const QString E = page.cell(cell, cellEnd);
        // The two span cells between the close and the volume are passed over and are not written.
        page.GetDataStr(spanCell, spanCellEnd);
        page.GetDataStr(spanCell, spanCellEnd);
        const QString D = page.cell(cell, cellEnd);
        // A row lacking a cell is refused: neither its close nor its data row is kept.
        if (page.rowShort()) {
            TableRow::refuse(page, QStringLiteral("kabutan-") + outFname, rowDate);
        } else {
            KeepClose(DLNum, E);
            // The row holds the date, the four price cells in page order, then the volume.
            AddToTextData(Drive, outFname + QStringLiteral(".csv"), DataRow({rowDate, S, H, L, E, volumeField(D)}));
        }
        --DLNum;
        if (DLNum <= 0)
            break;
    }
    DispTextGrid(getLatestTextData, Arow, DLnumTemp);
}

QString textRunRefusal(const CollectorForm &form)
{
    // The checks run in order: home folder, then text folder, then at least one checked row. The
    // first one missing gives the message.
    if (form.text(QStringLiteral("HomeFolder")).isEmpty())
        return QStringLiteral("ホームフォルダーの設定がありません。");
    const QString folder = form.text(QStringLiteral("TextFolder"));
    if (folder.isEmpty() || !Platform::folderExists(folder))
        return QStringLiteral("テキストフォルダーがありません。") + Platform::shownPath(folder);
    for (int row = 1; row <= 10; ++row)
        if (form.isTextRowChecked(row))
            return QString();
    return QStringLiteral("取得する項目がありません。");
}

void runItem(const QString &name, const QString &grid, int row, const std::function<void()> &source)
{
    // The scope records this item's outcome under its grid row. Its reason is read below after a
    // failure.
    const Outcome::ItemScope item(name, grid, row);
    try {
        source();
        return;
    } catch (const std::exception &e) {
        Outcome::failOn(e);
    }
    // Reached only when the source threw.
    ShowPrompt(name + QStringLiteral("  失敗: ") + item.item().reason, 1000, clRed);
}

void GetTextData()
{
    if (!GetDataForm)
        return;
    CollectorForm &form = *GetDataForm;
    Para.MaxTextmeigaraNum = ReadMeigaraList(dtText, form.text(QStringLiteral("HomeFolder")));
    const QString today = Get4DateForm();
    // Characters 0–3, 5–6 and 8–9 of the form's date are each read as a number, then zero-padded
    // to 4, 2 and 2 digits. A month shown as "1" becomes "01".
    const QString NowDate = TostrZero(static_cast<float>(Toint(ShortString(today.mid(0, 4)))), 4, 0).toString()
        + TostrZero(static_cast<float>(Toint(ShortString(today.mid(5, 2)))), 2, 0).toString()
        + TostrZero(static_cast<float>(Toint(ShortString(today.mid(8, 2)))), 2, 0).toString();
    const int DLnum = Toint(ShortString(form.text(QStringLiteral("SakkyuDate"))));
    const QString textData = Para.TextDataDrive.toString();

    // The checked rows are gathered first, so each step knows its position in the total.
    QList<int> rows;
    for (int row = 1; row <= 10; ++row)
        if (form.isTextRowChecked(row))
            rows << row;
    for (int i = 0; i < rows.size(); ++i) {
        // A false answer ends the whole run, skipping the rows left.
        if (!RunGoesOn(i + 1, static_cast<int>(rows.size())))
            return;
        const int row = rows[i];
        setMeigaraMenuItem(row);
        QString name = form.cell(kGrid, 1, row).trimmed();
        // An empty name cell falls back to the built-in label of the row's set.
        if (name.isEmpty())
            name = textRowLabel(row, form.UseInvestingF).trimmed();
        runItem(name, kGrid, row, [&] {
            collectRow(form, row, textData, NowDate, DLnum);
            // Sessions still missing before the rows just fetched: the day
            // count did not reach back to them, or the site had none.
            Audit::warnRecentGaps(
                Audit::textTargets(textData, row, form.UseInvestingF ? Audit::Sources::Investing : Audit::Sources::Normal),
                Platform::Clock::today());
        });
    }
}

