#include "RowCheck.h"

namespace RowCheck {

namespace {

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool allDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!isDigit(c))
            return false;
    }
    return true;
}

// The fields of a line, as views.
QList<QStringView> fields(QStringView row)
{
    QList<QStringView> out;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= row.size(); ++i) {
        if (i == row.size() || row.at(i) == QLatin1Char(',')) {
            out << row.mid(start, i - start);
            start = i + 1;
        }
    }
    return out;
}

} // namespace

bool allowsNonPositive(const QString &fileName)
{
    static const char *const kSigned[] = {"日経先物", "東証先物", "日経ミニ先物", "WTI原油", "WTI"};
    QString base = fileName.section(QLatin1Char('\\'), -1).section(QLatin1Char('/'), -1);
    if (base.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        base.chop(4);
    for (const char *name : kSigned) {
        if (base.compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

std::optional<QDate> rowDate(QStringView text, const QDate &today)
{
    if ((text.size() != 6 && text.size() != 8) || !allDigits(text))
        return std::nullopt;
    int year = text.left(text.size() - 4).toInt();
    if (text.size() == 6) {
        const int century = today.year() / 100 * 100;
        year += century;
        if (year > today.year())
            year -= 100;
    }
    const QDate date(year, text.mid(text.size() - 4, 2).toInt(), text.right(2).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString valueFault(QStringView value)
{
    for (const QChar c : value) {
        if (c == QLatin1Char('<') || c == QLatin1Char('>'))
            return QStringLiteral("値にタグが含まれています");
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            return QStringLiteral("値に改行が含まれています");
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral("値に制御文字が含まれています");
    }
    return QString();
}

bool isNumber(QStringView text)
{
    qsizetype i = 0;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        ++i;
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isDigit(c))
            digits = true;
        else if (c == QLatin1Char('.') && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

std::optional<double> closeOf(QStringView row)
{
    const QList<QStringView> f = fields(row);
    if (f.size() < 5 || !isNumber(f[4].trimmed()))
        return std::nullopt;
    return f[4].trimmed().toDouble();
}

QString textRow(const QString &row, const QString &fileName, const QDate &today)
{
    const QString fault = valueFault(row);
    if (!fault.isEmpty())
        return fault;
    const QList<QStringView> f = fields(row);
    if (f.size() < 5)
        return QStringLiteral("値が足りません");
    const auto date = rowDate(f[0], today);
    if (!date)
        return QStringLiteral("日付が正しくありません");
    if (*date > today)
        return QStringLiteral("日付が今日より後です");
    static const char *const kPriceNames[] = {"始値", "高値", "安値", "終値"};
    double price[4] = {};
    for (int i = 0; i < 4; ++i) {
        // Blanks around a value are the page's, and Tavrel reads past them.
        const QStringView cell = f[i + 1].trimmed();
        if (!isNumber(cell))
            return QString::fromUtf8(kPriceNames[i]) + QStringLiteral("が数値ではありません");
        price[i] = cell.toDouble();
        if (price[i] <= 0 && !allowsNonPositive(fileName))
            return QString::fromUtf8(kPriceNames[i]) + QStringLiteral("が0以下です");
    }
    const double open = price[0], high = price[1], low = price[2], close = price[3];
    if (high < low)
        return QStringLiteral("高値が安値より低い");
    if (open < low || open > high)
        return QStringLiteral("始値が高値・安値の外です");
    if (close < low || close > high)
        return QStringLiteral("終値が高値・安値の外です");
    // The futures' volumes from Investing are scaled from "61.25K" and may
    // keep a fraction; every other volume is a count.
    const QStringView volume = f.size() > 5 ? f[5].trimmed() : QStringView();
    if (!volume.isEmpty()) {
        const bool scaled = allowsNonPositive(fileName);
        if (scaled ? !isNumber(volume) || volume.toDouble() < 0 : !allDigits(volume))
            return QStringLiteral("出来高が整数ではありません");
    }
    return QString();
}

} // namespace RowCheck
