#include "Text.h"

#include "ChartUtl.h"
#include "CollectorForm.h"
#include "DataIO.h"
#include "platform/Files.h"

#include <QDate>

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
// inserted at; nothing when it cannot be placed. `firstFieldAt` gives the
// first field of line i of `count` lines; only the lines scanned from the end
// are ever looked at, so the usual new newest row costs one or two lines.
struct Placement {
    qsizetype index;
    bool replace;
};

template <typename FirstField>
std::optional<Placement> placeRow(qsizetype count, FirstField firstFieldAt, const QString &newData)
{
    const auto add = rowDate(firstField(newData));
    if (!add)
        return std::nullopt;
    QString beforeText = firstFieldAt(count - 1);
    for (qsizetype i = count - 1; i >= 1; --i) {
        const QString nowText = firstFieldAt(i);
        if (nowText.isEmpty())
            return std::nullopt; // a blank line among the rows: leave the file alone
        if (!nowText.at(0).isDigit() || nowText.at(0).unicode() > '9')
            return Placement{i + 1, false};
        const auto now = rowDate(nowText);
        const auto before = rowDate(beforeText);
        if (!now || !before)
            return std::nullopt;
        if (*add == *now)
            return Placement{i, true};
        if (*add > *now && *add > *before)
            return Placement{count, false};
        if (*add > *now && *add < *before)
            return Placement{i + 1, false};
        beforeText = nowText;
    }
    return std::nullopt;
}

// The lines of an ANSI file as views into its bytes (CR LF, LF or CR end a
// line; neither byte occurs inside a double-byte character).
QList<QByteArrayView> byteLines(const QByteArray &bytes)
{
    QList<QByteArrayView> lines;
    const char *d = bytes.constData();
    const qsizetype n = bytes.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (d[i] != '\r' && d[i] != '\n')
            continue;
        lines.append(QByteArrayView(d + start, i - start));
        if (d[i] == '\r' && i + 1 < n && d[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(QByteArrayView(d + start, n - start));
    return lines;
}

// The new contents of an ANSI file, built from its own bytes so that lines
// nobody changed are written back exactly as they were, each with CR LF.
QByteArray rebuildAnsi(const QList<QByteArrayView> &lines, const Placement &place, const QByteArray &row)
{
    QByteArray out;
    qsizetype size = row.size() + 2;
    for (const QByteArrayView &l : lines)
        size += l.size() + 2;
    out.reserve(size);
    for (qsizetype i = 0; i <= lines.size(); ++i) {
        if (i == place.index)
            out.append(row).append("\r\n");
        if (i == lines.size() || (place.replace && i == place.index))
            continue;
        out.append(lines[i]).append("\r\n");
    }
    return out;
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

} // namespace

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

void KeepClose(int index, const QString &close)
{
    if (index >= 0 && index < static_cast<int>(getLatestTextData.size()))
        getLatestTextData[static_cast<size_t>(index)] = close;
}

void AddToTextData(const QString &Drive, const QString &Fname, const QString &NewData)
{
    const QString path = GetDrive(Drive, Fname);
    if (!Platform::fileExists(path)) {
        const QByteArray header = Platform::joinLinesCrLf({Fname, QStringLiteral("F:DSHLE")});
        if (!Platform::replaceFile(path, header))
            throw DataIOError(QString::fromLatin1(kFileCreateError),
                              QStringLiteral("ファイル %1 を作成できません").arg(path));
    }
    const auto bytes = Platform::readFile(path);
    if (!bytes)
        return;
    const auto reportEmpty = [&Fname] {
        if (GetDataForm)
            GetDataForm->ShowPrompt(Fname + QStringLiteral("の既存ファイル・データがゼロです。"), 1000, clRed);
    };

    // The user's years of history: the new contents replace the old file in
    // one step, in the file's own encoding.
    if (const auto bom = Platform::detectBom(*bytes)) {
        QStringList lines = Platform::splitLines(Platform::decodeText(*bytes, *bom));
        if (lines.isEmpty())
            return reportEmpty();
        const auto place = placeRow(lines.size(), [&lines](qsizetype i) { return firstField(lines[i]); }, NewData);
        if (!place)
            return;
        if (place->replace)
            lines[place->index] = NewData;
        else
            lines.insert(place->index, NewData);
        Platform::replaceFile(path, Platform::joinLinesCrLf(lines, *bom, true));
        return;
    }
    const QList<QByteArrayView> lines = byteLines(*bytes);
    if (lines.isEmpty())
        return reportEmpty();
    const auto place = placeRow(
        lines.size(), [&lines](qsizetype i) { return firstField(Platform::fromAnsi(lines[i].toByteArray())); }, NewData);
    if (!place)
        return;
    Platform::replaceFile(path, rebuildAnsi(lines, *place, Platform::toAnsi(NewData)));
}

QString GetDataStr(const QString &src1, const QString &src2, QString &line)
{
    const qsizetype p1 = line.indexOf(src1);
    if (p1 < 0)
        return QString();
    const qsizetype start = p1 + src1.size();
    const qsizetype p2 = line.indexOf(src2, start);
    if (p2 < 0)
        return QString();
    QString value = line.mid(start, p2 - start);
    line = line.mid(p2 + src2.size());
    removeFirst(value, QLatin1Char(','), 3);
    removeFirst(value, QLatin1Char('\n'), 3);
    return value;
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
    const float previous = ToSingle(entry(Dnum - 1));
    const double sum = static_cast<double>(ToSingle(entry(DLnumTemp))) - previous;
    GetDataForm->setCell(grid, 3, Arow, TostrN(sum, 7, 2));
    if (previous == 0)
        return;
    // The column is headed per cent, as in the US table.
    GetDataForm->setCell(grid, 4, Arow, TostrN(sum / previous * 100.0, 7, 2));
}
