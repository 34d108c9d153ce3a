#include "GetIPO.h"

#include "ChartUtl.h"
#include "CollectorForm.h"
#include "DataIO.h"
#include "Outcome.h"
#include "RunLog.h"
#include "Text.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Ui.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>

using GetIPO::Cursor;
using GetIPO::GetDataStr;

namespace {

const QString kIpoPrompt = QStringLiteral("IPOPrompt");
const QString kEtfPrompt = QStringLiteral("ETFPrompt");
constexpr int kRows = 100;

// Read by the window's thread while a build runs on the worker.
std::atomic<bool> building{false};

// One build at a time, however it ends.
class BuildGuard
{
public:
    BuildGuard() { building = true; }
    ~BuildGuard() { building = false; }
    BuildGuard(const BuildGuard &) = delete;
    BuildGuard &operator=(const BuildGuard &) = delete;
};

// The tab's label shows each step, and each row as it is read.
void showInLabel(const QString &label, const QString &text)
{
    if (GetDataForm)
        GetDataForm->setText(label, text);
}

// The text between two markers, as the row cuts take it: empty when the
// start marker is missing, the cursor then staying where it was.
QString cut(const QString &start, const QString &end, Cursor &page)
{
    QString value;
    GetDataStr(QString(), start, value, end, page);
    return value;
}

// A code link cut 66 characters long carries the code at characters 59
// to 62.
QString codeOf(const QString &cutText)
{
    return cutText.size() == 66 ? cutText.mid(58, 4) : cutText;
}

int marketNumber(const QString &cell)
{
    const auto is = [&cell](const char *text) { return cell == QString::fromUtf8(text); };
    const auto has = [&cell](const char *text) { return cell.contains(QString::fromUtf8(text)); };
    if (has("東証１部"))
        return 0;
    if (has("大証１部"))
        return 1;
    if (is("名証1部") || is("名証１部"))
        return 2;
    if (has("ジャスダック"))
        return 3;
    if (has("東証マザーズ"))
        return 4;
    if (is("名証2部") || is("名証２部"))
        return 8;
    if (is("東証部") || has("東証２部"))
        return 6;
    if (is("福岡") || is("札証アンビシャス"))
        return 11;
    return 0;
}

QString today()
{
    const QString d = Get4DateForm();
    return d.mid(0, 4) + d.mid(5, 2) + d.mid(8, 2);
}

struct Source {
    QString input;       // the saved page
    QString kind;        // "IPO" or "ETF", in the texts shown
    QString missingHint; // the second line when the page is missing
    QString header;      // the table header the rows follow
    QString pickTitle;   // the file dialog's title when the page is missing
};

// A build that cannot start says why in a box, and its account says so.
void refuse(const QString &why, bool box = true)
{
    if (box)
        Platform::showMessage(why);
    if (GetDataForm)
        GetDataForm->report().refuse(why);
}

// The page saved under another name or in another folder (a browser's own
// download folder, say): a file dialog opens in the folder the page belongs
// in, or the user's download folder while that one does not exist, with the
// expected name proposed. Nothing when cancelled, and nothing without a
// window: nobody is there to answer.
std::optional<QString> pickSavedPage(const Source &source)
{
    const QString folder = source.input.section(QLatin1Char('\\'), 0, -2);
    QString start = Platform::folderExists(folder) ? Platform::shownHostPath(folder)
                                                   : QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QDir::homePath();
    const std::optional<QString> picked = Platform::ui().pickOpenFile(
        source.pickTitle, QStringLiteral("Webページ(*.html,*.htm)|*.html;*.htm|すべてのファイル(*)|*"), start,
        source.input.section(QLatin1Char('\\'), -1));
    if (!picked || picked->isEmpty())
        return std::nullopt;
    return Platform::windowsPath(*picked);
}

// Steps shared by both builders: today's date, the page and the question;
// `previous` gets what the list holds now. Nothing when the build ends
// here.
std::optional<Cursor> begin(const Source &source, const QString &outFname, QByteArray &previous)
{
    if (GetDataForm)
        GetDataForm->NowDate = today();
    // Tavrel's folder first: without it no page the user might pick could
    // make a list.
    const QString folder = outFname.section(QLatin1Char('\\'), 0, -2);
    if (!Platform::folderExists(folder)) {
        refuse(source.kind + QStringLiteral("フォルダー ") + folder + QStringLiteral(" がありません。")
               + Platform::hostInBrackets(folder));
        return std::nullopt;
    }
    QString input = source.input;
    if (!Platform::fileExists(input)) {
        const std::optional<QString> picked = pickSavedPage(source);
        if (!picked || !Platform::fileExists(*picked)) {
            refuse(source.kind + QStringLiteral("ファイルがありません。") + Platform::shownPath(source.input)
                   + QStringLiteral("\r\n") + source.missingHint);
            return std::nullopt;
        }
        input = *picked;
    } else {
        // The page under its own name: the user is asked before the list
        // is made from it. A page picked in the dialog was the answer.
        const Platform::MsgAnswer answer = Platform::ui().messageBox(
            input + QStringLiteral("から") + source.kind + QStringLiteral("銘柄を追加します。\r\nいいですか？"), QString(),
            Platform::MsgIcon::Information, Platform::MsgButtons::OkCancel);
        if (answer != Platform::MsgAnswer::Ok) {
            refuse(QStringLiteral("取り消しました。"), false);
            return std::nullopt;
        }
    }
    // A pipe or a device would hold the build in its read for ever.
    if (!QFileInfo(Platform::hostPath(input)).isFile()) {
        refuse(source.kind + QStringLiteral("ファイルが通常のファイルではありません。") + Platform::shownPath(input));
        return std::nullopt;
    }
    Cursor page(ReadSavedPage(input));
    // The old list stays as it is until the new one is whole: a page that
    // is not the one expected, or a build cut short, leaves it untouched.
    previous = Platform::readFile(outFname).value_or(QByteArray());
    if (!ZaimuIO::checkStr(source.header, page)) {
        Outcome::markerMissing(source.kind.toLower() + QStringLiteral("-list"), page.toString(), source.header);
        return std::nullopt;
    }
    return page;
}

// A list's date cell as yyyymmdd: "3/5" (the year `year`), "2024/3/5" or
// "2024/03/05"; empty when the cell does not give a whole, real date
// ("未定", a month without its day).
QString listDate(const QString &cell, const QString &year)
{
    const QStringList parts = Trim(cell).split(QLatin1Char('/'));
    if (parts.size() < 2 || parts.size() > 3)
        return QString();
    QList<int> numbers;
    for (const QString &part : parts) {
        const QString p = Trim(part);
        bool ok = !p.isEmpty() && p.size() <= 4;
        for (const QChar c : p)
            ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!ok)
            return QString();
        numbers << p.toInt();
    }
    if (parts.size() == 2)
        numbers.prepend(year.toInt());
    const QDate date(numbers[0], numbers[1], numbers[2]);
    if (numbers[0] < 1000 || !date.isValid())
        return QString();
    return date.toString(QStringLiteral("yyyyMMdd"));
}

// A name as a list line takes it: on one line, trimmed, and a comma inside
// it written "、" so that the line keeps its fields.
QString listName(QString name)
{
    name = RowValue(name);
    name.replace(QLatin1Char(','), QStringLiteral("、"));
    return Trim(name);
}

// A row the list does not take: the build goes on with the others, and
// the list's item fails naming the row (the page kept once for a look).
void refuseRow(const Cursor &page, const QString &source, const QString &what)
{
    Outcome::rowRefused(source, what, page.toString());
}

QByteArray ansiLines(const QStringList &lines) { return lines.isEmpty() ? QByteArray() : Platform::joinLinesCrLf(lines); }

// The list written whole; an item updated when it reads differently from
// the list it replaces.
void finish(const QString &outFname, const QStringList &lines, const QByteArray &previous)
{
    const QByteArray bytes = ansiLines(lines);
    if (!Platform::replaceFile(outFname, bytes)) {
        Outcome::fileFailed(outFname);
        return;
    }
    if (bytes != previous)
        Outcome::rowsChanged(outFname, static_cast<int>(lines.size()));
}

} // namespace

QString DelSP(const QString &s)
{
    QString t = s;
    const qsizetype crlf = t.indexOf(QStringLiteral("\r\n"));
    if (crlf >= 0)
        t.remove(crlf, 1);
    return Trim(t);
}

bool ListBuildRunning() { return building; }

void MakeIPOList(const QString &outFname)
{
    const Source source{QStringLiteral("C:\\ダウンロード\\temp\\IPOスケジュール　_企業業績・財務　_マーケット　_日経電子版.html"),
                        QStringLiteral("IPO"), QStringLiteral("日経IPOファイルをC:\\ダウンロード\\tempに保存してください。"),
                        QStringLiteral("<th class=\"td4\">主な上場場所</th>"),
                        QStringLiteral("保存した日経のIPOスケジュールのページを選択")};
    QByteArray previous;
    std::optional<Cursor> page = begin(source, outFname, previous);
    if (!page)
        return;
    const QString year = GetDataForm ? GetDataForm->NowDate.left(4) : today().left(4);
    QStringList lines;
    for (int n = 1; n <= kRows; ++n) {
        QString date = DelSP(cut(QStringLiteral("<th>"), QStringLiteral("</th>"), *page));
        const QString code = codeOf(cut(QStringLiteral("/?scode="), QStringLiteral("\">"), *page));
        if (code.size() != 4)
            continue;
        const QString name =
            listName(cut(QStringLiteral("/?scode=") + code + QStringLiteral("\">"), QStringLiteral("</a></td>"), *page));
        const QString shownDate = date;
        date = listDate(date, year);
        if (date.isEmpty()) {
            refuseRow(*page, QStringLiteral("ipo-list"), code + QStringLiteral(" 日付「") + shownDate + QStringLiteral("」"));
            continue;
        }
        cut(QStringLiteral("<td>"), QStringLiteral("</td>"), *page);
        cut(QStringLiteral("<td>"), QStringLiteral("</td>"), *page);
        const QString market = DelSP(cut(QStringLiteral("<td>"), QStringLiteral("</td>"), *page));
        showInLabel(kIpoPrompt, date + QLatin1Char(' ') + code + QLatin1Char(' ') + name);
        lines << code + QLatin1Char(',') + date + QLatin1Char(',') + QString::number(marketNumber(market))
                + QStringLiteral(",100,") + name;
    }
    finish(outFname, lines, previous);
}

void MakeETFList(const QString &outFname)
{
    const Source source{QStringLiteral("C:\\ダウンロード\\temp\\銘柄一覧（ETF） _ 日本取引所グループ.html"), QStringLiteral("ETF"),
                        QStringLiteral("JPX ETFファイルをC:\\ダウンロード\\tempに保存してください。"),
                        QStringLiteral("<th>代表者インタビュー</th>"),
                        QStringLiteral("保存したJPXのETF銘柄一覧のページを選択")};
    QByteArray previous;
    std::optional<Cursor> page = begin(source, outFname, previous);
    if (!page)
        return;
    QStringList lines;
    for (int n = 1; n <= kRows; ++n) {
        // The rows alternate between two colours, and so do their date cells.
        const QString dateCell = n % 2 == 1 ? QStringLiteral("<td class=\"a-center tb-color001 w-space\">")
                                            : QStringLiteral("<td class=\"a-center tb-color002 w-space\">");
        const QString slashed = DelSP(cut(dateCell, QStringLiteral("</td>"), *page));
        const QString date = listDate(slashed, QString());
        const QString code = codeOf(cut(QStringLiteral(")\">"), QStringLiteral("</a>"), *page));
        if (code.size() != 4)
            continue;
        QString name = cut(QStringLiteral("<td class=\"tb-color00"),
                           n == 1 ? QStringLiteral("</td>") : QStringLiteral("<div>"), *page);
        // The cut begins inside the cell's tag: its colour digit and the
        // tag's end go.
        const qsizetype tagEnd = name.indexOf(QLatin1Char('>'));
        if (tagEnd >= 0) {
            const qsizetype from = std::max<qsizetype>(0, tagEnd - 2);
            name.remove(from, tagEnd - from + 1);
        }
        name = listName(DelSP(name));
        showInLabel(kEtfPrompt, date + QLatin1Char(' ') + code + QLatin1Char(' ') + name);
        if (code.isEmpty())
            continue;
        if (date.isEmpty()) {
            refuseRow(*page, QStringLiteral("etf-list"), code + QStringLiteral(" 日付「") + slashed + QStringLiteral("」"));
            continue;
        }
        lines << code + QLatin1Char(',') + date + QStringLiteral(",0,1,") + name;
    }
    finish(outFname, lines, previous);
}

namespace {

// The build of one list, shown in its tab's label; any error while reading
// or writing ends it quietly, the label still saying it is over.
void buildList(const QString &label, const QString &fetching, const QString &making,
               void (*make)(const QString &), const QString &outFname)
{
    if (building)
        return;
    const BuildGuard guard;
    showInLabel(label, fetching);
    showInLabel(label, making);
    RunLog::write(making + QStringLiteral(" 開始"));
    {
        // The list is the build's one item.
        const Outcome::ItemScope item(outFname.section(QLatin1Char('\\'), -1));
        try {
            make(outFname);
        } catch (const std::exception &e) {
            Outcome::failOn(e);
        }
    }
    showInLabel(label, QStringLiteral("終了"));
    RunLog::write(making + QStringLiteral(" 終了"));
}

} // namespace

void DoGetIPOData()
{
    buildList(kIpoPrompt, QStringLiteral("日経IPOページを取得中..."), QStringLiteral("IPO銘柄リスト(IPOCode.txt)を作成"),
              &MakeIPOList, QStringLiteral("c:\\tavrel\\IPO\\IPOCode.txt"));
}

void DoGetETFData()
{
    buildList(kEtfPrompt, QStringLiteral("JPX ETFページを取得中..."), QStringLiteral("ETF銘柄リスト(ETFCode.txt)を作成"),
              &MakeETFList, QStringLiteral("c:\\tavrel\\IPO\\ETFCode.txt"));
}
