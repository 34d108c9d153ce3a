#include "Usa.h"

#include "Audit.h"
#include "ChartDef.h"
#include "ChartUtl.h"
#include "CollectorForm.h"
#include "DataIO.h"
#include "Outcome.h"
#include "RunLog.h"
#include "Sites.h"
#include "TableRow.h"
#include "Text.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/Ui.h"

#include <QUrl>

#include <algorithm>
#include <exception>
#include <optional>

namespace {

const QString kGrid = QStringLiteral("MeigaraListGrid");

// The cells of a history row: open, high, low and close each run from the
// first marker to the second; the volume cell comes after the adjusted
// close, which its marker passes over.
const QString kPriceCell = QStringLiteral("Pstart(10px)\"><span>");
const QString kPriceCellEnd = QStringLiteral("</span></td><td class=\"Py(10px)");
const QString kVolumeCell = QStringLiteral("</span></td><td class=\"Py(10px) Pstart(10px)\"><span>");
const QString kVolumeCellEnd = QStringLiteral("</span></td>");

// A found day needs this much page behind it to hold its row.
constexpr qsizetype kRowRoom = 1000;

QString ansiText(const AnsiStr<20> &s) { return s.toString(); }

struct HistoryRow {
    QString open, high, low, close, volume;
};

// The cells of the row in which the walk finds `key` next, the walk then
// standing behind them; nothing when a cell is not inside that row, the
// walk then standing at the next row. A history row runs from its "<tr" to
// the next one, the table's end closing the last: a row without its volume
// cell never takes the next row's open for it.
std::optional<HistoryRow> readRow(PageWalk &walk, const QString &key)
{
    if (!walk.startAt(key))
        return std::nullopt;
    walk.beginRow(TableRow::htmlEnds());
    HistoryRow r;
    r.open = walk.cell(kPriceCell, kPriceCellEnd);
    r.high = walk.cell(kPriceCell, kPriceCellEnd);
    r.low = walk.cell(kPriceCell, kPriceCellEnd);
    r.close = walk.cell(kPriceCell, kPriceCellEnd);
    r.volume = walk.cell(kVolumeCell, kVolumeCellEnd);
    if (walk.rowShort()) {
        walk.skipRow();
        return std::nullopt;
    }
    return r;
}

QString number(const QString &cell) { return sizestr2(ToSingle(cell)).toString(); }

// Volumes are whole numbers written digit for digit: through the readers'
// 32-bit float a volume above 16,777,216 would lose its last digits.
QString volume(const QString &cell)
{
    const QString whole = WholeNumber(cell);
    return whole.isEmpty() ? number(cell) : whole;
}

// A symbol names the symbol's data file in the US folder: one that could
// name a file elsewhere, or no file at all, is refused like a failed page,
// with the reason; empty when the symbol can name its file. Tavrel opens the
// file through Windows or Wine, where CON and PRN, real US tickers, name
// devices, and where a name ending in a dot or a blank cannot be opened:
// such a file could be written here and never read there.
QString fileNameRefusal(const QString &symbol)
{
    const QString unusable = QStringLiteral("ファイル名に使えない銘柄です");
    if (symbol.trimmed().isEmpty() || symbol == QLatin1String(".") || symbol == QLatin1String(".."))
        return unusable;
    for (const QChar c : symbol) {
        if (c.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(c))
            return unusable;
    }
    if (Platform::isWindowsDeviceName(symbol) || symbol.endsWith(QLatin1Char('.')) || symbol.endsWith(QLatin1Char(' ')))
        return QStringLiteral("Windowsで使えない名前 ") + symbol;
    return QString();
}

QString historyUrl(const QString &symbol)
{
    const QString s = QString::fromLatin1(QUrl::toPercentEncoding(symbol));
    return Sites::url(QStringLiteral("YahooFinance"), QStringLiteral("/quote/") + s + QStringLiteral("/history?p=") + s);
}

// yyyymmdd to yyyy-mm-dd.
QString dashed(const QString &day)
{
    return day.mid(0, 4) + QLatin1Char('-') + day.mid(4, 2) + QLatin1Char('-') + day.mid(6, 2);
}

// A number for each date text the walk looks for, the same for two texts
// only when they are the same text; -1 for any other text. A date text is
// a month's name, a blank, the day in one or two digits, a comma, a blank
// and the year in four digits.
qint64 dateKey(QStringView text)
{
    static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const qsizetype dayDigits = text.size() - 10;
    if ((dayDigits != 1 && dayDigits != 2) || text[3] != u' ' || text[4 + dayDigits] != u','
        || text[5 + dayDigits] != u' ')
        return -1;
    const auto digits = [](QStringView v) {
        int n = 0;
        for (const QChar c : v) {
            if (c < u'0' || c > u'9')
                return -1;
            n = n * 10 + (c.unicode() - u'0');
        }
        return n;
    };
    const int day = digits(text.mid(4, dayDigits));
    const int year = digits(text.mid(6 + dayDigits, 4));
    if (day < 0 || year < 0)
        return -1;
    for (int month = 0; month < 12; ++month) {
        if (text.left(3) == QLatin1String(kMonths[month]))
            return ((month * 2 + (dayDigits - 1)) * 100 + day) * qint64(10000) + year;
    }
    return -1;
}

// The day as the rest of the page writes it, if it does: "Feb 03, 2025",
// or the page's own "Feb 3, 2025" for the first nine days of a month.
std::optional<QString> dayOnPage(const PageWalk &page, const PageDates &dates, const QString &day)
{
    const QString key = ChangeMonthName(dashed(day));
    const qsizetype at = dates.indexOf(key, page.position());
    if (key.size() > 4 && key.at(4) == QLatin1Char('0')) {
        const QString short_ = QString(key).remove(4, 1);
        const qsizetype shortAt = dates.indexOf(short_, page.position());
        if (shortAt >= 0 && (at < 0 || shortAt < at))
            return short_;
    }
    if (at >= 0)
        return key;
    return std::nullopt;
}

bool isDate(const QString &yyyymmdd)
{
    return CheckEqualDate(AnsiStr<10>(yyyymmdd), AnsiStr<10>(yyyymmdd)) != -99;
}

// Columns 3 to 5 of the symbol's row: the newest close, its change against
// the close before it and that change in per cent. Without a close before
// it there is nothing to compare: a change against zero would read as one.
void showCloses(int row, const std::optional<double> &newest, const std::optional<double> &before)
{
    if (!GetDataForm)
        return;
    GetDataForm->setCell(kGrid, 3, row, TostrN(newest.value_or(0), 7, 2));
    if (!newest || !before || *before == 0) {
        GetDataForm->setCell(kGrid, 4, row, QString());
        GetDataForm->setCell(kGrid, 5, row, QString());
        return;
    }
    const double change = *newest - *before;
    GetDataForm->setCell(kGrid, 4, row, TostrN(change, 7, 2));
    GetDataForm->setCell(kGrid, 5, row, TostrN(change / *before * 100.0, 6, 2));
}

// The list index of the entry whose symbol is `symbol`, letter case aside.
int entryOf(const QStringList &list, const QString &symbol)
{
    for (int i = 0; i < list.size(); ++i) {
        if (GetUSASymbol(list[i]).trimmed().compare(symbol, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Sessions the symbol's file still lacks before the rows just fetched: the
// walk did not reach back to them, or the page had none.
void warnGapsOf(const QString &symbol)
{
    Audit::warnRecentGaps(Audit::usaTargets(Para.UsaDrive.toString(), {symbol}), Platform::Clock::today());
}

} // namespace

PageDates::PageDates(const QString &page)
    : m_page(page)
{
    // A date text has its comma right after the day: each comma of the page
    // is taken for the comma of a two-digit day and of a one-digit one.
    const QStringView all(m_page);
    for (qsizetype comma = all.indexOf(u','); comma >= 0; comma = all.indexOf(u',', comma + 1)) {
        for (const qsizetype dayDigits : {2, 1}) {
            const qsizetype start = comma - 4 - dayDigits;
            const qsizetype size = 10 + dayDigits;
            if (start < 0 || start + size > all.size())
                continue;
            const qint64 key = dateKey(all.mid(start, size));
            if (key >= 0)
                m_places[key].append(start);
        }
    }
}

qsizetype PageDates::indexOf(const QString &text, qsizetype from) const
{
    const qint64 key = dateKey(text);
    if (key < 0 || from < 0)
        return m_page.indexOf(text, from);
    const auto places = m_places.constFind(key);
    if (places == m_places.cend())
        return -1;
    const auto at = std::lower_bound(places->cbegin(), places->cend(), from);
    return at == places->cend() ? -1 : *at;
}

QString ChangeMonthName(const QString &Dat)
{
    static const char *const kMonths[] = {"Jan ", "Feb ", "Mar ", "Apr ", "May ", "Jun ",
                                          "Jul ", "Aug ", "Sep ", "Oct ", "Nov ", "Dec "};
    const int month = Dat.mid(5, 2).toInt();
    const QString name = month >= 1 && month <= 12 ? QLatin1String(kMonths[month - 1]) : QString();
    return name + Dat.mid(8, 2) + QStringLiteral(", ") + Dat.mid(0, 4);
}

void setUsaMeigaraMenuItem(int No)
{
    if (GetDataForm && No > 0 && No < kMeigaraListGridRows)
        GetDataForm->selectRow(kGrid, No);
}

bool DLAndGetHistricalDataFromUsaYahoo(const QString &inFname, int Fno, bool DekiF, const QString &Fname,
                                       const QString &StartDat, int DLNum)
{
    Q_UNUSED(DekiF);
    try {
        const QString refusal = fileNameRefusal(Fname);
        if (!refusal.isEmpty()) {
            Outcome::fail(refusal);
            throw std::invalid_argument("symbol");
        }
        QString Day = Get4DateForm().remove(QLatin1Char('/'));
        QString start = StartDat;
        DecDate(start);
        DecDate(start);

        const QString page = SavedOrFetchedPage(inFname, historyUrl(Fname));
        if (page.isEmpty())
            return true;
        IncDate(start);
        // Without a start date the days the page lacks would never end the
        // walk: it then goes back no further than the day count.
        const bool startKnown = isDate(start);

        PageWalk walk(page);
        const PageDates dates(page);
        TextDataBatch batch;
        std::optional<double> newest;
        std::optional<double> before;
        const QString drive = Para.UsaDrive.toString();
        for (;;) {
            DecDate(Day);
            const std::optional<QString> key = dayOnPage(walk, dates, Day);
            if (!key) {
                if (startKnown ? CheckEqualDate(AnsiStr<10>(Day), AnsiStr<10>(start)) == -1 : DLNum <= 1)
                    break;
                --DLNum;
                continue;
            }
            if (walk.restSize() < kRowRoom)
                break;
            const QString row = Day.mid(2);
            ShowPrompt(ansiText(Tostr(static_cast<float>(Fno + 1))) + QLatin1Char('/')
                           + ansiText(Tostr(static_cast<float>(Para.MaxUSAmeigaraNum))) + QStringLiteral("  ") + Fname
                           + QStringLiteral("  ") + row,
                       100, clWindowText);
            std::optional<HistoryRow> cells = readRow(walk, *key);
            // A row of the same day without prices (a dividend, a split)
            // may stand before the day's prices: the next place the day is
            // written is tried once.
            if (!cells) {
                const qsizetype again = dates.indexOf(*key, walk.position());
                if (again >= 0 && walk.restSize() >= kRowRoom)
                    cells = readRow(walk, *key);
            }
            if (!cells) {
                Outcome::rowRefused(QStringLiteral("yahoo-") + Fname, row + QStringLiteral(": 値が行の中にありません"),
                                    page);
            } else {
                if (!newest)
                    newest = ToSingle(cells->close);
                else if (!before)
                    before = ToSingle(cells->close);
                AddToTextData(drive, Fname + QStringLiteral(".csv"),
                              DataRow({row, number(cells->open), number(cells->high), number(cells->low),
                                       number(cells->close), volume(cells->volume)}));
            }
            --DLNum;
            if (DLNum == 0 || walk.restSize() < 10)
                break;
        }
        // A page without a single price cell is not the page it used to be.
        if (!newest && !page.contains(kPriceCell))
            Outcome::markerMissing(QStringLiteral("yahoo-") + Fname, page, kPriceCell);
        // A failed symbol shows no figures: a close of 0.00 would read as
        // the market's.
        if (!Outcome::itemFailed())
            showCloses(Fno + 1, newest, before);
        return true;
    } catch (const std::exception &e) {
        Outcome::failOn(e);
        ShowFailure(QStringLiteral("Load Error： ") + Fname);
        return false;
    }
}

QString usaRunRefusal(const CollectorForm &form)
{
    if (form.text(QStringLiteral("HomeFolder")).isEmpty())
        return QStringLiteral("ホームフォルダーの設定がありません。");
    const QStringList &list = form.UsaMeigaraList;
    if (list.isEmpty())
        return QStringLiteral("取得する項目がありません。（米国株リスト Usa.Lst に銘柄がありません）")
            + Platform::shownPath(GetDrive(form.text(QStringLiteral("HomeFolder")), QStringLiteral("Usa.Lst")));
    const QString wanted = form.text(QStringLiteral("meigaraname")).trimmed();
    if (wanted.toUpper() == QLatin1String("ALL"))
        return QString();
    // The box asks for a ticker symbol: the entry that has it is fetched,
    // and a symbol the list lacks fetches nothing.
    if (wanted.isEmpty())
        return QStringLiteral("Ticker Symbolを指定してください（全銘柄は All）。");
    if (entryOf(list, wanted) < 0)
        return QStringLiteral("Ticker Symbol「") + wanted + QStringLiteral("」は Usa.Lst にありません。");
    return QString();
}

void GetUsaData()
{
    if (!GetDataForm)
        return;
    CollectorForm &form = *GetDataForm;
    const int DLnum = Toint(ShortString(form.text(QStringLiteral("SakkyuDate"))));
    Para.MaxUSAmeigaraNum = ReadMeigaraList(dtUSA, form.text(QStringLiteral("HomeFolder")));
    const QStringList list = form.UsaMeigaraList;
    const QString start = form.text(QStringLiteral("UsaStartDate"));
    const QString wanted = form.text(QStringLiteral("meigaraname")).trimmed();

    if (wanted.toUpper() == QLatin1String("ALL")) {
        for (int i = 0; i < list.size(); ++i) {
            if (!RunGoesOn(i + 1, static_cast<int>(list.size())))
                return;
            setUsaMeigaraMenuItem(i);
            const QString symbol = GetUSASymbol(list[i]);
            const Outcome::ItemScope item(symbol.trimmed(), kGrid, i + 1);
            DLAndGetHistricalDataFromUsaYahoo(QString(), i, false, symbol, start, DLnum);
            warnGapsOf(symbol);
        }
        setUsaMeigaraMenuItem(static_cast<int>(list.size()) + 1);
    } else {
        const QString refusal = usaRunRefusal(form);
        if (!refusal.isEmpty()) {
            Platform::showMessage(refusal);
            form.report().refuse(refusal);
            return;
        }
        const int i = entryOf(list, wanted);
        if (!RunGoesOn(1, 1))
            return;
        setUsaMeigaraMenuItem(i + 1);
        const QString symbol = GetUSASymbol(list[i]).trimmed();
        const Outcome::ItemScope item(symbol, kGrid, i + 1);
        DLAndGetHistricalDataFromUsaYahoo(QString(), i, false, symbol, start, DLnum);
        warnGapsOf(symbol);
    }
    PlayCompletionSound();
    ShowPrompt(QStringLiteral("米国株取得　終了"), 1000, clRed);
}
