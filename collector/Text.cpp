#include "Text.h"

#include "ChartUtl.h"
#include "CollectorForm.h"
#include "DataIO.h"
#include "Outcome.h"
#include "RowCheck.h"
#include "RunLog.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

#include <deque>
#include <map>
#include <optional>

std::array<QString, 101> getLatestTextData;
int DLnumTemp = 0;

namespace {

QString firstField(const QString &line)
{
    const qsizetype comma = line.indexOf(QLatin1Char(','));
    return comma < 0 ? line : line.left(comma);
}

// A row's date as a calendar date; nothing when it is not one.
std::optional<QDate> rowDate(const QString &text)
{
    const QString d = ChgTo4Date(text);
    if (d.size() != 10)
        return std::nullopt;
    bool okY = false, okM = false, okD = false;
    const QDate date(d.mid(0, 4).toInt(&okY), d.mid(5, 2).toInt(&okM), d.mid(8, 2).toInt(&okD));
    if (!okY || !okM || !okD || !date.isValid())
        return std::nullopt;
    return date;
}

// Where the row goes: the index of the line it replaces, or the index it is
// inserted at; nothing when it cannot be placed.
struct Placement {
    qsizetype index;
    bool replace;
};

// The scan from the end of the file towards its name line, from line `from`
// down, `beforeText` being the first field of the line after it (of the last
// line itself when the scan starts there). `firstFieldAt(i)` gives the first
// field of line i of `count` lines; only the lines scanned are ever looked
// at, so the usual new newest row costs one or two lines.
template <typename FirstField>
std::optional<Placement> placeRow(qsizetype count, FirstField firstFieldAt, const QDate &add, qsizetype from,
                                  QString beforeText)
{
    for (qsizetype i = from; i >= 1; --i) {
        const QString nowText = firstFieldAt(i);
        if (nowText.isEmpty())
            return std::nullopt; // a blank line among the rows: leave the file alone
        if (!nowText.at(0).isDigit() || nowText.at(0).unicode() > '9')
            return Placement{i + 1, false};
        const auto now = rowDate(nowText);
        const auto before = rowDate(beforeText);
        if (!now || !before)
            return std::nullopt;
        if (add == *now)
            return Placement{i, true};
        if (add > *now && add > *before)
            return Placement{count, false};
        if (add > *now && add < *before)
            return Placement{i + 1, false};
        beforeText = nowText;
    }
    return std::nullopt;
}

// The lines of an ANSI file as views into its bytes (CR LF, LF or CR end a
// line; neither byte occurs inside a double-byte character).
std::deque<QByteArrayView> byteLines(const QByteArray &bytes)
{
    std::deque<QByteArrayView> lines;
    const char *d = bytes.constData();
    const qsizetype n = bytes.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (d[i] != '\r' && d[i] != '\n')
            continue;
        lines.emplace_back(d + start, i - start);
        if (d[i] == '\r' && i + 1 < n && d[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.emplace_back(d + start, n - start);
    return lines;
}

// Removes the first `count` occurrences of `c` from `s`.
void removeFirst(QString &s, QChar c, int count)
{
    for (int n = 0; n < count; ++n) {
        const qsizetype p = s.indexOf(c);
        if (p < 0)
            return;
        s.remove(p, 1);
    }
}

bool isLineBreak(QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); }
bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// The raw text between `src1` and the next `src2` in `page` from `from` on,
// and where the page goes on after `src2`; nothing when a marker is missing.
std::optional<QStringView> cut(const QString &page, qsizetype &from, const QString &src1, const QString &src2)
{
    const qsizetype p1 = page.indexOf(src1, from);
    if (p1 < 0)
        return std::nullopt;
    const qsizetype start = p1 + src1.size();
    const qsizetype p2 = page.indexOf(src2, start);
    if (p2 < 0)
        return std::nullopt;
    from = p2 + src2.size();
    return QStringView(page).mid(start, p2 - start);
}

// What GetDataStr makes of a cut: the first three commas and the first
// three line feeds removed, nothing else.
QString dataStrValue(QStringView raw)
{
    QString value = raw.toString();
    removeFirst(value, QLatin1Char(','), 3);
    removeFirst(value, QLatin1Char('\n'), 3);
    return value;
}

// A file's name without its folder and extension: the source named in the
// log and in the name of a kept page.
QString fileStem(const QString &fname)
{
    QString stem = fname.section(QLatin1Char('\\'), -1).section(QLatin1Char('/'), -1);
    if (stem.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        stem.chop(4);
    return stem;
}

// How a refused row is named: its date as it came, on one line and short.
QString rowLabel(const QString &row)
{
    QString date = firstField(row).left(16);
    for (QChar &c : date) {
        if (c.unicode() < 0x20)
            c = QLatin1Char(' ');
    }
    return date.isEmpty() ? QStringLiteral("(日付なし)") : date;
}

void reportRefused(const QString &msg)
{
    if (GetDataForm)
        ::ShowFailure(msg);
}

} // namespace

// ---- Text data files held by a batch ----

namespace {

// One text data file as read, with the rows placed into it so far.
struct TextDataFile {
    QString path;
    // A file with a byte-order mark is kept as text and written back in its
    // own encoding; any other is ANSI and kept as its bytes, so lines nobody
    // changed are written back exactly as they were: its lines are views
    // into the bytes read and into the rows placed since.
    std::optional<Platform::TextEncoding> bom;
    QByteArray bytes;
    std::deque<QByteArray> placedRows;
    std::deque<QByteArrayView> ansi;
    std::deque<QString> text;
    bool changed = false;
    int added = 0;
    int replaced = 0;
    // Lines from `passedFrom` to the end are rows dated `passedMin` or later
    // (the row placed last, and the rows after it that its scan passed). A
    // scan from the end for an older row passes every one of them, so it may
    // start just below them: a page walked newest first is placed in time
    // proportional to its rows, not to their square.
    qsizetype passedFrom = -1;
    QDate passedMin;
    // The dates of the rows placed, and the oldest of them.
    QSet<QDate> placedDates;
    QDate oldestPlaced;

    qsizetype size() const { return bom ? qsizetype(text.size()) : qsizetype(ansi.size()); }
    QString firstFieldAt(qsizetype i) const
    {
        return firstField(bom ? text[size_t(i)] : Platform::fromAnsi(ansi[size_t(i)].toByteArray()));
    }

    std::optional<Placement> place(const QDate &add) const
    {
        const auto field = [this](qsizetype i) { return firstFieldAt(i); };
        const qsizetype count = size();
        if (passedFrom >= 1 && passedFrom < count && add < passedMin)
            return placeRow(count, field, add, passedFrom - 1, firstFieldAt(passedFrom));
        return placeRow(count, field, add, count - 1, firstFieldAt(count - 1));
    }

    // Whether line i already reads `row`: a row written again as it stood
    // changes nothing, and the file need not be written for it.
    bool holds(qsizetype i, const QString &row) const
    {
        return bom ? text[size_t(i)] == row : ansi[size_t(i)] == QByteArrayView(Platform::toAnsi(row));
    }

    // The closes placed here that lie more than 30 % away from the close of
    // the row before them in the file as it now reads: possible (a split),
    // but worth a look before the chart is trusted.
    QStringList suspiciousMoves() const
    {
        QStringList moves;
        if (placedDates.isEmpty())
            return moves;
        const QDate today = Platform::Clock::today();
        for (qsizetype i = size() - 1; i >= 2; --i) {
            const QString line = lineAt(i);
            const auto date = RowCheck::rowDate(firstField(line), today);
            if (!date || *date < oldestPlaced)
                break;
            if (!placedDates.contains(*date))
                continue;
            const auto close = RowCheck::closeOf(line);
            const auto before = RowCheck::closeOf(lineAt(i - 1));
            if (!close || !before)
                continue;
            const QString move = RowCheck::suspiciousMove(*before, *close);
            if (!move.isEmpty())
                moves.prepend(firstField(line) + QLatin1Char(' ') + move + QStringLiteral(": 確認してください"));
        }
        return moves;
    }

    QString lineAt(qsizetype i) const
    {
        return bom ? text[size_t(i)] : Platform::fromAnsi(ansi[size_t(i)].toByteArray());
    }

    void put(const Placement &p, const QString &row, const QDate &date)
    {
        passedFrom = p.index;
        passedMin = date;
        if (p.replace && holds(p.index, row))
            return;
        placedDates.insert(date);
        if (!oldestPlaced.isValid() || date < oldestPlaced)
            oldestPlaced = date;
        if (bom) {
            putLine(text, p, row);
        } else {
            placedRows.push_back(Platform::toAnsi(row));
            putLine(ansi, p, QByteArrayView(placedRows.back()));
        }
        changed = true;
        ++(p.replace ? replaced : added);
    }

    template <typename Line>
    static void putLine(std::deque<Line> &lines, const Placement &p, Line line)
    {
        if (p.replace)
            lines[size_t(p.index)] = std::move(line);
        else
            lines.insert(lines.begin() + p.index, std::move(line));
    }

    // Every line followed by CR LF, in the file's own encoding.
    QByteArray contents() const
    {
        if (bom)
            return Platform::joinLinesCrLf(QStringList(text.begin(), text.end()), *bom, true);
        qsizetype size = 0;
        for (const QByteArrayView &l : ansi)
            size += l.size() + 2;
        QByteArray out;
        out.reserve(size);
        for (const QByteArrayView &l : ansi)
            out.append(l).append("\r\n");
        return out;
    }
};

} // namespace

struct TextDataBatch::Files {
    // By the file on the host: two spellings of one Windows name (letter
    // case) are one file.
    std::map<QString, TextDataFile> open;

    ~Files()
    {
        // The user's years of history: each file is replaced in one step, so
        // it is either the old one or the new one, whatever happens.
        for (const auto &held : open) {
            if (!held.second.changed)
                continue;
            const TextDataFile &f = held.second;
            for (const QString &move : f.suspiciousMoves())
                Outcome::warn(fileStem(f.path) + QLatin1Char(' ') + move);
            const bool written = Platform::replaceFile(f.path, f.contents());
            RunLog::write((written ? QStringLiteral("書込 ") : QStringLiteral("書込失敗 ")) + f.path + QStringLiteral(": ")
                          + QString::number(f.added) + QStringLiteral("行追加 ") + QString::number(f.replaced)
                          + QStringLiteral("行置換"));
            if (written)
                Outcome::rowsChanged(f.path, f.added + f.replaced);
            else
                Outcome::fileFailed(f.path);
        }
    }
};

namespace {

thread_local TextDataBatch::Files *openBatch = nullptr;

// The file at `path` as read now; nothing when it cannot be read.
std::optional<TextDataFile> readTextDataFile(const QString &path)
{
    auto bytes = Platform::readFile(path);
    if (!bytes)
        return std::nullopt;
    TextDataFile file;
    file.path = path;
    file.bom = Platform::detectBom(*bytes);
    if (file.bom) {
        const QStringList lines = Platform::splitLines(Platform::decodeText(*bytes, *file.bom));
        file.text.assign(lines.begin(), lines.end());
    } else {
        file.bytes = std::move(*bytes);
        file.ansi = byteLines(file.bytes);
    }
    return file;
}

} // namespace

TextDataBatch::TextDataBatch()
{
    if (!openBatch) {
        m_files = std::make_unique<Files>();
        openBatch = m_files.get();
    }
}

TextDataBatch::~TextDataBatch()
{
    if (m_files && openBatch == m_files.get())
        openBatch = nullptr;
}

// ---- Shared by the sources ----

QString ReadSavedPage(const QString &fname)
{
    const auto bytes = Platform::readFile(fname);
    if (!bytes)
        throw DataIOError(QString::fromLatin1(kFileOpenError), QStringLiteral("ファイル %1 を開けません").arg(fname));
    return Platform::decodeText(*bytes, Platform::TextEncoding::Utf8);
}

QString SavedOrFetchedPage(const QString &inFname, const QString &Adrs)
{
    if (!inFname.isEmpty() && Platform::fileExists(inFname))
        return ReadSavedPage(inFname);
    return GetPageDataByHTTPUTF8(Adrs);
}

void BeginCloses(int DLnum)
{
    getLatestTextData.fill(QString());
    DLnumTemp = DLnum;
}

void KeepClose(int index, const QString &close)
{
    if (index >= 0 && index < static_cast<int>(getLatestTextData.size()))
        getLatestTextData[static_cast<size_t>(index)] = RowValue(close);
}

QString RowValue(const QString &value)
{
    qsizetype i = 0;
    const qsizetype n = value.size();
    while (i < n && !isLineBreak(value.at(i)))
        ++i;
    if (i == n)
        return value;
    QString out;
    out.reserve(n);
    qsizetype kept = 0; // value[kept, i) still to be copied
    while (i < n) {
        // A run of blanks and line breaks that holds a line break goes whole.
        qsizetype from = i;
        while (from > kept && isBlank(value.at(from - 1)))
            --from;
        qsizetype to = i;
        while (to < n && (isBlank(value.at(to)) || isLineBreak(value.at(to))))
            ++to;
        out.append(QStringView(value).mid(kept, from - kept));
        kept = to;
        i = to;
        while (i < n && !isLineBreak(value.at(i)))
            ++i;
    }
    out.append(QStringView(value).mid(kept));
    return out;
}

QString DataRow(const QStringList &values)
{
    QStringList oneLine;
    oneLine.reserve(values.size());
    for (const QString &v : values)
        oneLine << RowValue(v);
    return oneLine.join(QLatin1Char(','));
}

void AddToTextData(const QString &Drive, const QString &Fname, const QString &NewData)
{
    const QString why = RowCheck::textRow(NewData, Fname, Platform::Clock::today());
    if (!why.isEmpty()) {
        Outcome::rowRefused(fileStem(Fname), rowLabel(NewData) + QStringLiteral(": ") + why);
        if (NewData.contains(QLatin1Char('\r')) || NewData.contains(QLatin1Char('\n')))
            reportRefused(Fname + QStringLiteral("のデータ行に改行があるため追加しません。"));
        return;
    }
    const QString path = GetDrive(Drive, Fname);
    // A caller without a batch gets a batch of this one row: the file is
    // read, the row placed and the file replaced before returning.
    TextDataBatch one;
    TextDataBatch::Files &batch = *openBatch;

    const QString key = Platform::fileKey(path);
    auto held = batch.open.find(key);
    if (held == batch.open.end()) {
        if (!Platform::fileExists(path)) {
            const QByteArray header = Platform::joinLinesCrLf({Fname, QStringLiteral("F:DSHLE")});
            if (!Platform::replaceFile(path, header)) {
                Outcome::fileFailed(path);
                throw DataIOError(QString::fromLatin1(kFileCreateError),
                                  QStringLiteral("ファイル %1 を作成できません").arg(path));
            }
        }
        auto file = readTextDataFile(path);
        if (!file) {
            Outcome::fail(QStringLiteral("ファイルを読めません ") + path);
            return;
        }
        // An empty file is not held: each row is refused with its message,
        // as the file is found empty again.
        if (file->size() == 0)
            return reportRefused(Fname + QStringLiteral("の既存ファイル・データがゼロです。"));
        held = batch.open.emplace(key, std::move(*file)).first;
    }
    TextDataFile &file = held->second;
    const auto add = rowDate(firstField(NewData));
    if (!add)
        return;
    const auto place = file.place(*add);
    if (!place)
        return;
    file.put(*place, NewData, *add);
}

QString GetDataStr(const QString &src1, const QString &src2, QString &line)
{
    qsizetype rest = 0;
    const auto raw = cut(line, rest, src1, src2);
    if (!raw)
        return QString();
    const QString value = dataStrValue(*raw);
    line = line.mid(rest);
    return value;
}

PageWalk::PageWalk(QString page)
    : m_page(std::move(page))
{
}

bool PageWalk::startAt(const QString &marker)
{
    const qsizetype at = m_page.indexOf(marker, m_pos);
    if (at < 0)
        return false;
    m_pos = at;
    m_rowEnd = -1;
    m_short = false;
    return true;
}

void PageWalk::beginRow(const QStringList &ends)
{
    m_short = false;
    m_rowEnd = m_page.size();
    for (const QString &end : ends) {
        const qsizetype at = m_page.indexOf(end, m_pos);
        if (at >= 0 && at < m_rowEnd)
            m_rowEnd = at;
    }
}

void PageWalk::skipRow()
{
    if (m_rowEnd > m_pos)
        m_pos = m_rowEnd;
    m_rowEnd = -1;
    m_short = false;
}

std::optional<QStringView> PageWalk::rowCut(const QString &src1, const QString &src2)
{
    if (m_rowEnd < 0)
        return cut(m_page, m_pos, src1, src2);
    if (m_short)
        return std::nullopt;
    qsizetype from = m_pos;
    const auto raw = cut(m_page, from, src1, src2);
    // The closing marker must start inside the row.
    if (!raw || from - src2.size() > m_rowEnd) {
        m_short = true;
        return std::nullopt;
    }
    m_pos = from;
    return raw;
}

QString PageWalk::GetDataStr(const QString &src1, const QString &src2)
{
    const auto raw = rowCut(src1, src2);
    return raw ? dataStrValue(*raw) : QString();
}

QString PageWalk::cell(const QString &src1, const QString &src2)
{
    const auto raw = rowCut(src1, src2);
    if (!raw)
        return QString();
    // The line breaks go first, with the blanks around them; what is left
    // holds no line feed for GetDataStr's rule to take.
    QString value = RowValue(raw->toString());
    removeFirst(value, QLatin1Char(','), 3);
    return value;
}

QString WholeNumber(const QString &cell)
{
    QString number;
    for (const QChar c : Trim(cell)) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') || c == QLatin1Char('-')
            || c == QLatin1Char('.'))
            number += c;
        else if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char(','))
            break;
    }
    static const QRegularExpression whole(QStringLiteral("^\\+?0*([1-9][0-9]*)$"));
    const QRegularExpressionMatch m = whole.match(number);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString ChgDate(const QString &Dat)
{
    const qsizetype y = Dat.indexOf(QChar(0x5E74)); // 年
    const qsizetype m = Dat.indexOf(QChar(0x6708)); // 月
    const qsizetype d = Dat.indexOf(QChar(0x65E5)); // 日
    if (y < 0 || m < 0 || d < 0)
        return QString();
    const auto twoDigits = [](const QString &number) {
        return TostrZero(static_cast<float>(Toint(ShortString(number))), 2, 0).toString();
    };
    return Dat.mid(2, 2) + twoDigits(Dat.mid(y + 1, m - y - 1)) + twoDigits(Dat.mid(m + 1, d - m - 1));
}

QString ChgTo4Date(const QString &Dat)
{
    const QString d = Dat.size() == 6 ? QStringLiteral("20") + Dat : Dat;
    return d.mid(0, 4) + QLatin1Char('/') + d.mid(4, 2) + QLatin1Char('/') + d.mid(6, 2);
}

void DispTextGrid(const std::array<QString, 101> &data, int Arow, int Dnum)
{
    if (!GetDataForm)
        return;
    const auto entry = [&data](int i) { return i >= 0 && i <= 100 ? data[static_cast<size_t>(i)] : QString(); };
    const QString grid = QStringLiteral("AddTextGrid");
    GetDataForm->setCell(grid, 2, Arow, QStringLiteral("  ") + entry(Dnum));
    const QString newest = entry(DLnumTemp);
    const float previous = ToSingle(entry(Dnum - 1));
    // A close missing on either side (the instrument's first day here, a
    // list of one row, a day count with no room below it) leaves nothing to
    // compare: a change against zero, or the columns of another instrument
    // or run, would read as this one's.
    if (Trim(newest).isEmpty() || previous == 0) {
        GetDataForm->setCell(grid, 3, Arow, QString());
        GetDataForm->setCell(grid, 4, Arow, QString());
        return;
    }
    const double sum = static_cast<double>(ToSingle(newest)) - previous;
    GetDataForm->setCell(grid, 3, Arow, TostrN(sum, 7, 2));
    // The column is headed per cent, as in the US table.
    GetDataForm->setCell(grid, 4, Arow, TostrN(sum / previous * 100.0, 7, 2));
}
