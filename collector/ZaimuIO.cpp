#include "ZaimuIO.h"

#include "ChartDef.h"
#include "ChartUtl.h"
#include "DataIO.h"
#include "Outcome.h"
#include "RunLog.h"
#include "Sites.h"
#include "Text.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Ui.h"

#include <QUrl>

#include <algorithm>
#include <array>
#include <exception>
#include <vector>

namespace ZaimuIO {

// ---------------------------------------------------------------- cursor

struct Cursor::Page {
    QString text;

    // Where a marker was last looked for and found (-1: nowhere after that).
    struct Seen {
        QString marker;
        qsizetype from;
        qsizetype at;
    };
    std::vector<Seen> seen;
    // A parser uses a few dozen markers; beyond that the oldest is forgotten.
    static constexpr size_t kMaxSeen = 48;

    // The first `marker` at or after `from`, in the whole page.
    qsizetype find(const QString &marker, qsizetype from)
    {
        for (Seen &s : seen) {
            if (s.marker != marker)
                continue;
            // Nothing lies between s.from and s.at, so from anywhere in
            // between the next one is s.at (or none at all).
            if (from >= s.from && (s.at < 0 || from <= s.at))
                return s.at;
            s.from = from;
            s.at = text.indexOf(marker, from);
            return s.at;
        }
        const qsizetype at = text.indexOf(marker, from);
        if (seen.size() >= kMaxSeen)
            seen.erase(seen.begin());
        seen.push_back({marker, from, at});
        return at;
    }
};

Cursor::Cursor()
    : Cursor(QString())
{
}

Cursor::Cursor(QString page)
    : m_page(std::make_shared<Page>())
{
    m_page->text = std::move(page);
}

QStringView Cursor::rest() const { return QStringView(m_page->text).mid(m_pos); }

qsizetype Cursor::size() const { return m_page->text.size() - m_pos; }

qsizetype Cursor::indexOf(const QString &marker, qsizetype from) const
{
    if (marker.isEmpty() || from < 0 || from > size())
        return -1;
    const qsizetype at = m_page->find(marker, m_pos + from);
    return at < 0 ? -1 : at - m_pos;
}

void Cursor::skip(qsizetype n) { m_pos += std::clamp<qsizetype>(n, 0, size()); }

// ---------------------------------------------------------------- text routines

bool GetDataStr(const QString &Lbl, const QString &SrchStr1, QString &temp, const QString &SrchStr2, Cursor &line,
                Cursor &Beforeline)
{
    Beforeline = line;
    temp.clear();
    if (!Lbl.isEmpty()) {
        const qsizetype at = line.indexOf(Lbl);
        if (at < 0) {
            line = Beforeline;
            return false;
        }
        line.skip(at + Lbl.size());
    }
    // p1 and p2 are 1-based, 0 for "not there": p1 is the start marker's
    // position in the cursor, p2 the end marker's in the text after the
    // start marker (the value), which begins at `valueStart` in the cursor.
    qsizetype p1 = 0;
    qsizetype valueStart = 0;
    if (!SrchStr1.isEmpty()) {
        const qsizetype at = line.indexOf(SrchStr1);
        if (at < 0)
            return false;
        p1 = at + 1;
        valueStart = at + SrchStr1.size();
    }
    const qsizetype end = line.indexOf(SrchStr2, valueStart);
    const qsizetype p2 = end < 0 ? 0 : end - valueStart + 1;
    if ((p1 == 0 && p2 == 0) || p2 - p1 > 300) {
        line = Beforeline;
        return false;
    }
    if (p2 == 0) {
        // The cut goes through without an end marker: the value is empty and
        // the cursor loses as much of the value's start as the end marker
        // would have taken, less one.
        line.skip(valueStart + std::max<qsizetype>(SrchStr2.size() - 1, 0));
        return true;
    }
    temp = line.rest().mid(valueStart, p2 - 1).toString();
    line.skip(end + SrchStr2.size());
    return true;
}

bool GetDataStr(const QString &Lbl, const QString &SrchStr1, QString &temp, const QString &SrchStr2, Cursor &line)
{
    Cursor before;
    return GetDataStr(Lbl, SrchStr1, temp, SrchStr2, line, before);
}

bool checkStr(const QString &SrchStr, Cursor &line)
{
    const qsizetype at = line.indexOf(SrchStr);
    if (at < 0)
        return false;
    line.skip(at + SrchStr.size());
    return true;
}

namespace {

void removeFirst(QString &value, const QString &what)
{
    const qsizetype at = value.indexOf(what);
    if (at >= 0)
        value.remove(at, what.size());
}

} // namespace

QString delTabStr(QString value)
{
    value.remove(QLatin1Char('\t'));
    value.remove(QLatin1Char('\n'));
    value.remove(QLatin1Char(','));
    value.remove(QStringLiteral("<br>"));
    removeFirst(value, QStringLiteral("<span class=\"str_blue\">"));
    removeFirst(value, QStringLiteral("</span>"));
    removeFirst(value, QStringLiteral("期"));
    removeFirst(value, QStringLiteral("百万円"));
    removeFirst(value, QStringLiteral("円"));
    if (value.contains(QLatin1String("---")))
        value = QStringLiteral("---");
    removeFirst(value, QStringLiteral("千株"));
    removeFirst(value, QStringLiteral("%"));
    return value;
}

namespace {

// How a bounded cut went: the value, a value too long to be one (dropped,
// the cursor stays), or no value at all before the bound.
enum class Extracted { Value, TooLong, Missing };

// ExtractStrData, with `dropWords` taken out of the value before its length
// is looked at, and both markers inside the first `bound` characters of the
// cursor (the whole of it when `bound` is negative).
QString extractBounded(const QString &SrchStr1, const QString &SrchStr2, Cursor &line, const QStringList &dropWords,
                       qsizetype bound = -1, Extracted *how = nullptr)
{
    Extracted dummy;
    Extracted &result = how ? *how : dummy;
    result = Extracted::Missing;
    if (bound < 0)
        bound = line.size();
    if (SrchStr1.isEmpty() || SrchStr2.isEmpty())
        return QString();
    const qsizetype start = line.indexOf(SrchStr1);
    if (start < 0)
        return QString();
    const qsizetype valueStart = start + SrchStr1.size();
    const qsizetype end = line.indexOf(SrchStr2, valueStart);
    if (end < 0 || end + SrchStr2.size() > bound)
        return QString();
    QString value = delTabStr(line.rest().mid(valueStart, end - valueStart).toString());
    for (const QString &word : dropWords) {
        const qsizetype at = value.indexOf(word);
        if (at >= 0)
            value.remove(at, word.size());
    }
    if (value.size() > 15) {
        result = Extracted::TooLong;
        return QString();
    }
    line.skip(end + SrchStr2.size());
    result = Extracted::Value;
    return value;
}

// The column words of the consensus table's period headers.
const QStringList &columnWords()
{
    // A year ending in October to December writes its period with two
    // digits of month ("2024年12月期(コンセンサス)"): with the column's word
    // it would pass the guard's length and the period would be lost.
    static const QStringList words{QStringLiteral("(コンセンサス)"), QStringLiteral("(会社予想)")};
    return words;
}

} // namespace

QString ExtractStrData(const QString &SrchStr1, const QString &SrchStr2, Cursor &line)
{
    return extractBounded(SrchStr1, SrchStr2, line, {});
}

QString ExtractPeriodHeader(const QString &SrchStr1, const QString &SrchStr2, Cursor &line)
{
    return extractBounded(SrchStr1, SrchStr2, line, columnWords());
}

// ---------------------------------------------------------------- cells inside their row

namespace {

// A value longer than this is no value of a cell: the marker cut's window.
constexpr qsizetype kMaxCell = 300;

// Where a row of the page ends, counted from the cursor: at the first of
// `ends` at or after `from`, else at the page's end.
qsizetype rowEnd(const Cursor &line, qsizetype from, const QStringList &ends)
{
    qsizetype end = line.size();
    for (const QString &e : ends) {
        const qsizetype at = line.indexOf(e, from);
        if (at >= 0 && at < end)
            end = at;
    }
    return end;
}

// A row of a table in the page, read cell after cell. The row ends at the
// first of the markers that start what follows it (the next row, the end of
// the table), so no cut takes a cell of another row: a cell that the row
// lacks is missed, and the row is short. Each cell's value must also end
// inside that cell (at its closing tag at the latest), so a cell without
// its end marker never takes the next cell's text either.
class TableRow
{
public:
    // The row starts at the cursor; its end is looked for from `from` on
    // (behind the row's own label, which may be one of `ends`).
    TableRow(Cursor &line, qsizetype from, const QStringList &ends)
        : m_line(line)
        , m_end(rowEnd(line, from, ends))
    {
    }
    // A row that ends `end` characters after the cursor.
    TableRow(Cursor &line, qsizetype end)
        : m_line(line)
        , m_end(std::clamp<qsizetype>(end, 0, line.size()))
    {
    }

    // The next cell's value, from `start` to `end`; `close` closes a cell.
    // A cell whose end marker is not inside it is read whole when it shows
    // no figure ("---" where a unit would follow a number); otherwise it,
    // and so the row, cannot be read: false, and fault() says why.
    bool cell(const QString &start, const QString &end, QString &value,
              const QString &close = QStringLiteral("</td>"))
    {
        value.clear();
        const qsizetype s = m_line.indexOf(start);
        if (s < 0 || s + start.size() > m_end) {
            m_fault = QStringLiteral("欄が足りません");
            return false;
        }
        const qsizetype v = s + start.size();
        qsizetype cellEnd = m_line.indexOf(close, v);
        const bool closed = cellEnd >= 0 && cellEnd + close.size() <= m_end;
        if (!closed)
            cellEnd = m_end;
        const qsizetype e = m_line.indexOf(end, v);
        if (e >= 0 && e <= cellEnd && e + end.size() <= m_end) {
            if (e - v > kMaxCell) {
                m_fault = QStringLiteral("欄が長すぎます");
                return false;
            }
            value = m_line.rest().mid(v, e - v).toString();
            advance(e + end.size());
            return true;
        }
        const QString text = m_line.rest().mid(v, std::min(cellEnd - v, kMaxCell + 1)).toString();
        if (text.size() > kMaxCell || !RowCheck::noFigure(delTabStr(text))) {
            m_fault = QStringLiteral("欄の中に目印が見つかりません ") + end;
            return false;
        }
        value = text;
        advance(closed ? cellEnd + close.size() : cellEnd);
        return true;
    }

    // The cursor goes on at the row's end.
    void finish() { advance(m_end); }
    const QString &fault() const { return m_fault; }

private:
    void advance(qsizetype n)
    {
        m_line.skip(n);
        m_end -= n;
    }

    Cursor &m_line;
    qsizetype m_end;
    QString m_fault;
};

// What the walk of one line found in its page that the line cannot take,
// as "<line> <row>: <why>"; the first one stands.
struct LineFault {
    QString what;
    void set(RowCheck::ResultsLine kind, const QString &row, const QString &why)
    {
        if (what.isEmpty())
            what = RowCheck::resultsLineName(kind) + (row.isEmpty() ? QString() : QLatin1Char(' ') + row)
                + QStringLiteral(": ") + why;
    }
    bool isEmpty() const { return what.isEmpty(); }
};

// A line goes back to the run only when its page gave it whole and its file
// can take it (the writer checks it again). Otherwise it is left out, empty,
// and named with the page it came from, which is kept for the run log.
void admit(QString &line, RowCheck::ResultsLine kind, const QString &code, const LineFault &fault,
           const QString &page)
{
    if (line.isEmpty())
        return;
    const QString what = fault.isEmpty() ? RowCheck::resultsLine(kind, code, line) : fault.what;
    if (what.isEmpty())
        return;
    Outcome::rowRefused(pageName(kind, code), what, page);
    line.clear();
}

} // namespace

QString pageName(RowCheck::ResultsLine kind, const QString &code)
{
    using K = RowCheck::ResultsLine;
    switch (kind) {
    case K::Tokushoku:
    case K::Gaiyo: return QStringLiteral("yahoo-fundamental-") + code;
    case K::Tandoku: return QStringLiteral("yahoo-independent-") + code;
    case K::Renketu: return QStringLiteral("yahoo-consolidate-") + code;
    case K::Consensus: return QStringLiteral("ifis-") + code;
    case K::Rakuten: break;
    }
    return QStringLiteral("rakuten-") + code;
}

// ---------------------------------------------------------------- Yahoo profile pages

namespace {

const QString kLineFile = QStringLiteral("c:\\tavrel\\line.txt");

int g_runs = 0;
bool g_folderNoticeShown = false;

// A company code as it goes into an address: it is only ever digits, but
// whatever it holds stays inside the path or query it was put in.
QString inAddress(const QString &code) { return QString::fromLatin1(QUrl::toPercentEncoding(code)); }

// The page fetched into the line file, read back whole; empty when the
// fetch failed. A line file that cannot be read throws.
QString pageThroughLineFile(const QString &url)
{
    if (FileDownLoad(kLineFile, url).isEmpty())
        return QString();
    const QString page = ReadSavedPage(kLineFile);
    if (page.isEmpty())
        Outcome::fail(QStringLiteral("ページが空です"));
    return page;
}

struct ProfileField {
    const char *name;
    const char *label;
    const char *start;
    const char *end;
};

// Feature first (the tokushoku line), then the eight values of the gaiyo line.
const ProfileField kProfileFields[] = {
    {"", "<td bgcolor=\"#ddedff\">特色</td>", "<td colspan=\"3\">", "</td></tr>"},
    {"業種分類", "<td bgcolor=\"#ddedff\">業種分類</td>", "html\">", "</a></td>"},
    {"市場名", "<td bgcolor=\"#ddedff\">市場名</td>", "<td colspan=\"3\">", "</td></tr>"},
    {"上場年月日", "<td bgcolor=\"#ddedff\">上場年月日</td>", "<td colspan=\"3\">", "</td>"},
    {"単元株数", "<td bgcolor=\"#ddedff\">単元株数</td>", "<td colspan=\"3\">", "株</td>"},
    {"従業員数（単独）", "<td bgcolor=\"#ddedff\" width=\"25%\" nowrap>従業員数<span class=\"yjS\">（単独）</span></td>",
     "<td width=\"25%\">", "人</td>"},
    // The page opens this label with a full-width parenthesis and closes it
    // with an ASCII one.
    {"従業員数（連結）", "<td bgcolor=\"#ddedff\" width=\"25%\" nowrap>従業員数<span class=\"yjS\">（連結)</span></td>",
     "<td width=\"25%\">", "人</td>"},
    {"平均年齢", "<td bgcolor=\"#ddedff\">平均年齢</td>", "<td>", "歳</td>"},
    {"平均年収", "<td bgcolor=\"#ddedff\">平均年収</td>", "<td>", "千円</td>"},
};

// The profile's value cell follows its label cell in the same table row;
// two fields may share a row, so a field's cells end at the next row's
// "<tr", the table's end or the next label cell, whichever comes first.
const QStringList kProfileFieldEnds = {QStringLiteral("<tr"), QStringLiteral("</table>"),
                                       QStringLiteral("<td bgcolor=\"#ddedff\"")};

// The profile's fields from the cursor on: the feature for the tokushoku
// line, the eight gaiyo values; a field whose label the page lacks is
// empty. A field whose cell cannot be read fails its line.
void readProfile(Cursor &line, QString (&values)[std::size(kProfileFields)], LineFault &tokushoku, LineFault &gaiyo)
{
    for (size_t i = 0; i < std::size(kProfileFields); ++i) {
        const ProfileField &f = kProfileFields[i];
        if (!checkStr(QString::fromUtf8(f.label), line))
            continue;
        TableRow row(line, 0, kProfileFieldEnds);
        if (row.cell(QString::fromUtf8(f.start), QString::fromUtf8(f.end), values[i])) {
            values[i] = delTabStr(values[i]);
            continue;
        }
        if (i == 0)
            tokushoku.set(RowCheck::ResultsLine::Tokushoku, QString(), row.fault());
        else
            gaiyo.set(RowCheck::ResultsLine::Gaiyo, QString::fromUtf8(f.name), row.fault());
    }
}

struct ResultRow {
    const char *label;
    bool renketu; // also a row of the consolidated line
    const char *tandokuEnd;
    const char *renketuEnd;
};

// The rows of the results tables, in the order of the tandoku line, with the
// end marker of each row's first cell.
const ResultRow kResultRows[] = {
    {"決算期", true, "</td>", "</td>"},
    {"売上高", true, "</td>", "</td>"},
    {"営業利益", true, "</td>", "</td>"},
    {"経常利益", true, "</td>", "</td>"},
    {"当期利益", true, "</td>", "</td>"},
    {"EPS（一株当たり利益）", true, "円</td>", "</td>"},
    {"1株配当", true, "</td>", "</td>"},
    {"BPS（一株当たり純資産）", true, "円</td>", "</td>"},
    {"発行済み株式総数", false, "千株</td>", nullptr},
    {"総資産", true, "</td>", "</td>"},
    {"自己資本", true, "</td>", "</td>"},
    {"資本金", true, "</td>", "</td>"},
    {"有利子負債", true, "</td>", "</td>"},
    {"自己資本比率", false, "</td>", nullptr},
    {"ROA（総資産利益率）", true, "</td>", "</td>"},
    {"ROE（自己資本利益率）", true, "%</td>", "</td>"},
    {"総資産経常利益率", true, "%</td>", "%</td>"},
};

// A results table's row is its label cell and the three cells after it, up
// to the next row's "<tr" (or the table's end, or the next label cell where
// a page leaves its row tags out).
const QStringList kResultRowEnds = {QStringLiteral("<tr"), QStringLiteral("</table>"),
                                    QStringLiteral("<td bgcolor=\"#ebf4ff\">")};

// The rows of one results table appended to `out` (":" between rows), then
// the fixed tail. A row whose label the rest of the page lacks stays empty;
// a row whose three cells cannot be read inside it fails the line.
void appendResultRows(Cursor &line, bool renketu, QString &out, LineFault &fault)
{
    const auto kind = renketu ? RowCheck::ResultsLine::Renketu : RowCheck::ResultsLine::Tandoku;
    const QString cellStart = QStringLiteral("<td align=\"right\">");
    const QString cellEnd = QStringLiteral("</td>");
    bool first = true;
    for (const ResultRow &row : kResultRows) {
        if (renketu && !row.renketu)
            continue;
        if (!first)
            out += QLatin1Char(':');
        first = false;
        const QString marker =
            QStringLiteral("<td bgcolor=\"#ebf4ff\">") + QString::fromUtf8(row.label) + QStringLiteral("</td>");
        if (!checkStr(marker, line))
            continue;
        TableRow cells(line, 0, kResultRowEnds);
        QString cell[3];
        for (int c = 0; c < 3; ++c) {
            const QString end = c > 0 ? cellEnd : QString::fromUtf8(renketu ? row.renketuEnd : row.tandokuEnd);
            if (!cells.cell(cellStart, end, cell[c])) {
                fault.set(kind, QString::fromUtf8(row.label), cells.fault());
                break;
            }
        }
        cells.finish();
        out += delTabStr(cell[0]) + QLatin1Char(',') + delTabStr(cell[1]) + QLatin1Char(',') + delTabStr(cell[2]);
    }
    out += QStringLiteral(":0,0,0,0");
}

QString profileUrl(const char *path, const QString &code)
{
    return Sites::url(QStringLiteral("YahooProfile"), QString::fromLatin1(path) + inAddress(code));
}

} // namespace

FolderNoticeOnce::FolderNoticeOnce()
{
    if (g_runs++ == 0)
        g_folderNoticeShown = false;
}

FolderNoticeOnce::~FolderNoticeOnce() { --g_runs; }

void DLZaimuDataFromYahoo(const QString &code, QString &Tokushoku, QString &Gaiyo, QString &Tandoku,
                          QString &Renketu, QString &ErrMsg)
{
    ErrMsg = QStringLiteral("Error");
    Tokushoku.clear();
    Gaiyo.clear();
    Tandoku.clear();
    Renketu.clear();
    const QString inCode = QLatin1Char('(') + code + QLatin1Char(')');

    QString folder = Para.GyosekiDrive.toString();
    if (folder.isEmpty())
        folder = QStringLiteral("c:\\tavrel\\gyoseki");
    if (!Platform::folderExists(folder)) {
        if (g_runs == 0 || !g_folderNoticeShown) {
            g_folderNoticeShown = true;
            Platform::ui().messageBox(QStringLiteral("企業・財務データ・フォルダーが見つかりません。") + Platform::shownPath(folder),
                                      QString(), Platform::MsgIcon::Error, Platform::MsgButtons::Ok);
        }
        Outcome::fail(QStringLiteral("企業・財務データ・フォルダーが見つかりません ") + folder);
        return;
    }

    Cursor line;
    QString page;
    try {
        page = pageThroughLineFile(profileUrl("/fundamental/", code));
        if (page.isEmpty()) {
            ErrMsg = QStringLiteral("not get line data 会社概要") + inCode;
            return;
        }
        line = Cursor(page);
    } catch (const std::exception &) {
        return;
    }
    const QString profileMarker = QStringLiteral("<!---会社概要-->");
    if (!checkStr(profileMarker, line)) {
        Outcome::markerMissing(pageName(RowCheck::ResultsLine::Gaiyo, code), page, profileMarker);
        ErrMsg = QStringLiteral("not Exist 会社概要") + inCode;
        return;
    }
    try {
        QString values[std::size(kProfileFields)];
        LineFault tokushokuFault, gaiyoFault;
        readProfile(line, values, tokushokuFault, gaiyoFault);
        Tokushoku = code + QStringLiteral(",tokushoku:") + values[0];
        Gaiyo = code + QStringLiteral(",gaiyo:") + values[1];
        for (size_t i = 2; i < std::size(kProfileFields); ++i)
            Gaiyo += QLatin1Char(',') + values[i];
        admit(Tokushoku, RowCheck::ResultsLine::Tokushoku, code, tokushokuFault, page);
        admit(Gaiyo, RowCheck::ResultsLine::Gaiyo, code, gaiyoFault, page);
    } catch (const std::exception &) {
        ErrMsg = QStringLiteral("Error 会社概要") + inCode;
        return;
    }

    // The non-consolidated and then the consolidated results table.
    const struct {
        const char *path;
        RowCheck::ResultsLine kind;
        const char *notFetched;
        const char *failed;
        const char *title;
        const char *lineKind;
        QString *out;
    } tables[] = {
        {"/independent/", RowCheck::ResultsLine::Tandoku, "not get line data 単独決算データ", "Error 単独決算推移",
         "単独決算推移", ",tandoku:", &Tandoku},
        {"/consolidate/", RowCheck::ResultsLine::Renketu, "not get line data 連結決算", "Error 連結決算推移",
         "連結決算推移", ",renketu:", &Renketu},
    };
    for (const auto &t : tables) {
        try {
            page = pageThroughLineFile(profileUrl(t.path, code));
            if (page.isEmpty()) {
                ErrMsg = QString::fromUtf8(t.notFetched) + inCode;
                return;
            }
            line = Cursor(page);
            *t.out = code + QString::fromLatin1(t.lineKind);
            // A page without its table's title leaves the company failed
            // with the plain "Error".
            if (!line.contains(QString::fromUtf8(t.title))) {
                Outcome::markerMissing(pageName(t.kind, code), page, QString::fromUtf8(t.title));
                return;
            }
            LineFault fault;
            appendResultRows(line, t.kind == RowCheck::ResultsLine::Renketu, *t.out, fault);
            admit(*t.out, t.kind, code, fault, page);
        } catch (const std::exception &) {
            ErrMsg = QString::fromUtf8(t.failed) + inCode;
            return;
        }
    }
    ErrMsg.clear();
}

// ---------------------------------------------------------------- forecast pages

namespace {

const QString kConsensusTitle = QStringLiteral("<div class=\"itme_title left str_s\">コンセンサス</div>");
const QString kTableCorner = QStringLiteral("<th class=\"none_left\"></th>");

// A row of the forecast table, entries 1 to 4 for the four columns.
using Column4 = std::array<QString, 5>;

// The table's rows: periods, sales, operating, ordinary and net profit.
struct ForecastTable {
    Column4 kessanki, uriage, eigyo, keijo, toki;
};

// Both pages carry the table under the same section title, with an empty
// corner cell; neither search moves the cursor. A page without them is kept
// beside the run log under `source`.
bool hasForecastTable(const Cursor &line, const QString &source)
{
    for (const QString &marker : {kConsensusTitle, kTableCorner}) {
        if (!line.contains(marker)) {
            Outcome::markerMissing(source, line.toString(), marker);
            return false;
        }
    }
    return true;
}

struct ForecastRow {
    const char *label;
    Column4 *values;
};

// A data row of the forecast table is its label cell and the four cells
// after it, up to the next row's "<tr" (or the table's end, or the next
// row's label cell where a page leaves its row tags out).
const QStringList kForecastRowEnds = {QStringLiteral("<tr"), QStringLiteral("</table>"),
                                      QStringLiteral("<th class=\"none_left\">")};

QString rowMarker(const char *label)
{
    return QStringLiteral("<th class=\"none_left\">") + QString::fromUtf8(label) + QStringLiteral("</th>");
}

// A data row: the cursor goes to the row's label (which stays in front of
// it), then four cells are cut inside the row, cleaned, kept in `A` and
// appended to `out`. A row the rest of the page lacks, or one whose four
// cells are not all inside it, fails the line: its cells would otherwise
// come from another row.
void readRow(const char *label, Column4 &A, Cursor &line, QString &out, RowCheck::ResultsLine kind, LineFault &fault)
{
    static const struct {
        QString start;
        QString end;
    } cells[5] = {
        {},
        {QStringLiteral("<td class=\"num\">"), QStringLiteral("</td>")},
        {QStringLiteral("<td class=\"num\">"), QStringLiteral("<br>")},
        {QStringLiteral("<span class=\"str_b\">"), QStringLiteral("</span>")},
        {QStringLiteral("<span class=\"str_b\">"), QStringLiteral("</span>")},
    };
    const QString M = rowMarker(label);
    const qsizetype at = line.indexOf(M);
    if (at < 0) {
        fault.set(kind, QString::fromUtf8(label), QStringLiteral("行がありません"));
    } else {
        line.skip(at);
        TableRow row(line, M.size(), kForecastRowEnds);
        for (size_t i = 1; i <= 4; ++i) {
            QString cell;
            if (!row.cell(cells[i].start, cells[i].end, cell)) {
                fault.set(kind, QString::fromUtf8(label), row.fault());
                break;
            }
            A[i] = delTabStr(cell);
        }
        row.finish();
    }
    out += A[1] + QLatin1Char(',') + A[2] + QLatin1Char(',') + A[3] + QLatin1Char(',') + A[4];
}

// The words that name columns 3 and 4 are no part of their periods.
void removeColumnWords(Column4 &kessanki)
{
    removeFirst(kessanki[3], QStringLiteral("(会社予想)"));
    removeFirst(kessanki[3], QStringLiteral("会社予想"));
    removeFirst(kessanki[4], QStringLiteral("(コンセンサス)"));
    removeFirst(kessanki[4], QStringLiteral("コンセンサス"));
}

QString joined(const Column4 &a)
{
    return a[1] + QLatin1Char(',') + a[2] + QLatin1Char(',') + a[3] + QLatin1Char(',') + a[4];
}

bool noSales(const Column4 &uriage, int columns)
{
    for (int i = 1; i <= columns; ++i)
        if (Toint(ShortString(uriage[static_cast<size_t>(i)])) != 0)
            return false;
    return true;
}

// What follows the period headers once they are cut: the headers without
// their column words, the sales row and, when one of the first
// `salesColumns` sales is known, the operating, ordinary and net profit
// rows. False, and the company yields no line, when no sales are known
// (and the rows were read whole, else the line fails).
bool appendFigures(Cursor &line, ForecastTable &t, int salesColumns, QString &out, RowCheck::ResultsLine kind,
                   LineFault &fault)
{
    removeColumnWords(t.kessanki);
    out += joined(t.kessanki) + QLatin1Char(':');
    readRow("売上高", t.uriage, line, out, kind, fault);
    if (fault.isEmpty() && noSales(t.uriage, salesColumns))
        return false;
    const ForecastRow rows[] = {{"営業利益", &t.eigyo}, {"経常利益", &t.keijo}, {"当期利益", &t.toki}};
    for (const ForecastRow &r : rows) {
        out += QLatin1Char(':');
        readRow(r.label, *r.values, line, out, kind, fault);
    }
    return true;
}

// The period header row runs from its first period cell to the next row's
// "<tr" (or the table's end); each header is cut inside it by `cut`, which
// says why when the row has no such cell: the row is then short, and a
// header taken from the next cell would name another column's period.
template<typename Cut>
void readPeriods(Cursor &line, const QString &firstCell, Column4 &kessanki, RowCheck::ResultsLine kind,
                 LineFault &fault, Cut cut)
{
    const qsizetype first = line.indexOf(firstCell);
    qsizetype bound = first < 0 ? 0 : rowEnd(line, first, {QStringLiteral("<tr"), QStringLiteral("</table>")});
    for (size_t i = 1; i <= 4; ++i) {
        const qsizetype before = line.size();
        const QString why = cut(i, bound, kessanki[i]);
        if (!why.isEmpty())
            fault.set(kind, QStringLiteral("決算期"), why);
        bound -= before - line.size();
    }
}

QString onlyDateCharacters(const QString &text)
{
    QString date;
    for (const QChar c : text)
        if (c == QLatin1Char('/') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            date += c;
    return date;
}

} // namespace

void DLYosoDataFromYahoo(const QString &code, QString &getData)
{
    getData.clear();
    const auto kind = RowCheck::ResultsLine::Consensus;
    try {
        const QString page = pageThroughLineFile(Sites::url(
            QStringLiteral("IFIS"), QStringLiteral("/index.php?id=100&action=tp1&sa=report&bcode=") + inAddress(code)));
        if (page.isEmpty())
            return;
        Cursor line(page);
        if (!hasForecastTable(line, pageName(kind, code)))
            return;
        ForecastTable t;
        Column4 &kessanki = t.kessanki;
        LineFault fault;
        QString out = code + QLatin1Char(':');
        int YosoKind = 0;
        QString YosoDate;
        QString YosoRate;

        if (checkStr(QStringLiteral("<span class=\"str_b\">会社予想</span>"), line)) {
            // The company forecast block ends where the consensus section
            // begins: its date and rate are never taken from the table.
            const auto inBlock = [&line](const QString &start, const QString &end) {
                return extractBounded(start, end, line, {}, line.indexOf(kConsensusTitle));
            };
            YosoDate = onlyDateCharacters(
                inBlock(QStringLiteral("<th class=\"none_left none_right em\">"), QStringLiteral("</th>")));
            if (!YosoDate.isEmpty())
                YosoKind = 1;
            YosoRate = inBlock(QStringLiteral("class=\"str_red\">"), QStringLiteral("%<span>"));
            if (YosoRate.isEmpty())
                YosoRate = inBlock(QStringLiteral("class=\"str_green\">"), QStringLiteral("%<span>"));
        }
        if (checkStr(kConsensusTitle, line)) {
            // Columns 1 to 3 and column 4 differ by "none_right", which the
            // first three's marker also matches: a missing third header
            // would take the fourth's, and leave the fourth short.
            readPeriods(line, QStringLiteral("th_stock_comp\">"), kessanki, kind, fault,
                        [&line](size_t i, qsizetype bound, QString &value) {
                            Extracted how;
                            value = extractBounded(i < 4 ? QStringLiteral("th_stock_comp\">")
                                                         : QStringLiteral("none_right th_stock_comp\">"),
                                                   QStringLiteral("</th>"), line, columnWords(), bound, &how);
                            return how == Extracted::Missing ? QStringLiteral("欄が足りません") : QString();
                        });
        }
        // No company forecast, but a consensus.
        if (YosoDate.isEmpty() && kessanki[3] == QLatin1String("--") && kessanki[4] != QLatin1String("--"))
            YosoKind = 2;
        if (!appendFigures(line, t, 3, out, kind, fault))
            return;
        out += QLatin1Char(':') + YosoDate + QLatin1Char(':') + YosoRate + QLatin1Char(':')
            + Tostr(static_cast<float>(YosoKind)).toString();
        getData = out;
        admit(getData, kind, code, fault, page);
    } catch (const std::exception &) {
        // A line cut short would be imported as a whole one with fields
        // missing: the company yields nothing instead.
        getData.clear();
    }
}

void DLKessanDataFromRakuten(const QString &code, QString &getData)
{
    getData.clear();
    const auto kind = RowCheck::ResultsLine::Rakuten;
    try {
        // The page goes through the default line file and comes back as text.
        const QString page = FileDownLoad(
            QString(), Sites::url(QStringLiteral("Rakuten"),
                                  QStringLiteral("/web/market/search/performance.html?ric=") + inAddress(code)));
        if (page.isEmpty())
            return;
        Cursor line(page);
        if (!hasForecastTable(line, pageName(kind, code)))
            return;
        ForecastTable t;
        LineFault fault;
        QString out = code + QLatin1Char(':');
        // The whole page is searched: no company forecast block comes first.
        // The headers have no length limit here, only the marker cut's.
        readPeriods(line, QStringLiteral("<th class=\"th_stock_comp\">"), t.kessanki, kind, fault,
                    [&line](size_t i, qsizetype bound, QString &value) {
                        TableRow row(line, bound);
                        const QString close = QStringLiteral("</th>");
                        const bool found = row.cell(i < 4 ? QStringLiteral("<th class=\"th_stock_comp\">")
                                                          : QStringLiteral("<th class=\"none_right th_stock_comp\">"),
                                                    close, value, close);
                        value = delTabStr(value);
                        return found ? QString() : row.fault();
                    });
        if (!appendFigures(line, t, 2, out, kind, fault))
            return;
        getData = out;
        admit(getData, kind, code, fault, page);
    } catch (const std::exception &) {
        getData.clear();
    }
}

} // namespace ZaimuIO
