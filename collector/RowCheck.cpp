/*
 * Checks rows and results lines before they are written, returning a reason in Japanese, or an
 * empty string when the value may stand. Text data rows go through textRow: it screens the whole
 * row for markup and control characters, splits it on commas, checks the date against today,
 * checks the four prices for form, sign and order, then checks the optional volume. Results lines
 * go through resultsLine, which drops carriage returns, requires the line's own start and passes
 * the rest to a checker built on rowFault, figureFault and valueFault. No call keeps state; the
 * only shared data are constant name tables.
 */
#include "RowCheck.h"

#include <cmath>
#include <iterator>

namespace RowCheck {

namespace {

// Only the ASCII digits 0 to 9 count, so full-width digits are refused wherever this is used.
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool allDigits(QStringView text)
{
    // An empty view is not all digits, so an empty date or an empty plain volume is refused rather
    // than passing vacuously.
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
    // The loop runs one past the end so that the last field is emitted too. "a,,b" gives three
    // fields with an empty middle one, and an empty row gives one empty field. Quotes mean nothing
    // here.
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
    // Drops both backslash and slash directories, so "C:\data/WTI.csv" becomes "WTI.csv" and then
    // "WTI" once the extension is chopped. The match that follows is exact apart from case, so
    // "WTI2" does not match.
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
    // The year is whatever comes before the last four digits: two digits for yymmdd, four for
    // yyyymmdd.
    int year = text.left(text.size() - 4).toInt();
    if (text.size() == 6) {
        // With C = today's year rounded down to its century, a two-digit yy becomes C+yy, or
        // C+yy-100 when that lies after today's year. A yy equal to today's last two digits stays
        // in this century.
        const int century = today.year() / 100 * 100;
        year += century;
        if (year > today.year())
            year -= 100;
    }
    // An impossible month or day gives an invalid QDate, which is returned as nothing; a leap day
    // stands only in a leap year.
    const QDate date(year, text.mid(text.size() - 4, 2).toInt(), text.right(2).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString valueFault(QStringView value)
{
    // The first offending character decides the reason. Markup and line breaks are tested before
    // the general control range so that they get their own messages.
    for (const QChar c : value) {
        if (c == QLatin1Char('<') || c == QLatin1Char('>'))
            return QStringLiteral("値にタグが含まれています");
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            return QStringLiteral("値に改行が含まれています");
        // Below 0x20 covers tab and the other C0 characters, and 0x7f is DEL; anything above 0x7f
        // is allowed.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral("値に制御文字が含まれています");
    }
    return QString();
}

bool isNumber(QStringView text)
{
    // One optional sign, then digits with at most one point. There is no exponent, separator or
    // blank, and at least one digit is needed, so "-", "." and "" fail while "5." and ".5" pass.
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

QString suspiciousMove(double before, double close)
{
    // The negated test also turns away NaN, and a before of zero or below gives no mark instead of
    // a division by it.
    if (!(before > 0))
        return QString();
    const double ratio = (close - before) / before * 100.0;
    // Exactly 30 is not marked, but 30.4 is, and it prints as "+30%" after rounding. For before
    // 100, a close of 145 gives "+45%" and a close of 60 gives "-40%", since the minus comes from
    // the number itself.
    if (!(std::abs(ratio) > 30.0))
        return QString();
    const long percent = std::lround(ratio);
    return QStringLiteral("前日比 ") + (percent > 0 ? QStringLiteral("+") : QString()) + QString::number(percent)
        + QLatin1Char('%');
}

std::optional<double> closeOf(QStringView row)
{
    // Uses the same comma split as textRow, and the fifth field is trimmed before the number test.
    const QList<QStringView> f = fields(row);
    if (f.size() < 5 || !isNumber(f[4].trimmed()))
        return std::nullopt;
    return f[4].trimmed().toDouble();
}

QString textRow(const QString &row, const QString &fileName, const QDate &today)
{
    // Screening the whole row first means a tag or control character anywhere, even in extra
    // columns, refuses the row before any field is read.
    const QString fault = valueFault(row);
    if (!fault.isEmpty())
        return fault;
    const QList<QStringView> f = fields(row);
    // Five fields means the date plus four prices; columns after the volume are never examined.
    if (f.size() < 5)
        return QStringLiteral("値が足りません");
    const auto date = rowDate(f[0], today);
    if (!date)
        return QStringLiteral("日付が正しくありません");
    // A date equal to today passes; only a later one is refused.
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
        // Prices are checked in order, so the first failing one names the reason. Files allowed
        // non-positive prices still need a number.
        if (price[i] <= 0 && !allowsNonPositive(fileName))
            return QString::fromUtf8(kPriceNames[i]) + QStringLiteral("が0以下です");
    }
    const double open = price[0], high = price[1], low = price[2], close = price[3];
    // The order checks run only after all four prices parse: high below low first, then open, then
    // close. A price equal to high or low passes.
    if (high < low)
        return QStringLiteral("高値が安値より低い");
    if (open < low || open > high)
        return QStringLiteral("始値が高値・安値の外です");
    if (close < low || close > high)
        return QStringLiteral("終値が高値・安値の外です");
    // The futures' volumes from Investing are scaled from "61.25K" and may
    // keep a fraction; every other volume is a count.
    const QStringView volume = f.size() > 5 ? f[5].trimmed() : QStringView();
    // An empty or absent volume passes. Plain files need bare digits, so "1.5" and "+3" fail,
    // while scaled files take any non-negative number form.
    if (!volume.isEmpty()) {
        const bool scaled = allowsNonPositive(fileName);
        if (scaled ? !isNumber(volume) || volume.toDouble() < 0 : !allDigits(volume))
            return QStringLiteral("出来高が整数ではありません");
    }
    return QString();
}

} // namespace RowCheck

// ---------------------------------------------------------------- results lines

namespace RowCheck {

namespace {

// The rows of the tandoku line, in order; the renketu line has them without
// the shares issued and the equity ratio.
const char *const kResultRows[] = {"決算期",
                                   "売上高",
                                   "営業利益",
                                   "経常利益",
                                   "当期利益",
                                   "EPS（一株当たり利益）",
                                   "1株配当",
                                   "BPS（一株当たり純資産）",
                                   "発行済み株式総数",
                                   "総資産",
                                   "自己資本",
                                   "資本金",
                                   "有利子負債",
                                   "自己資本比率",
                                   "ROA（総資産利益率）",
                                   "ROE（自己資本利益率）",
                                   "総資産経常利益率"};
// These index the two rows of kResultRows that the renketu line lacks, leaving 15 of the 17.
const int kNotRenketu[] = {8, 13};

const char *const kGaiyoFields[] = {"業種分類", "市場名",   "上場年月日", "単元株数",
                                    "従業員数（単独）", "従業員数（連結）", "平均年齢", "平均年収"};
// The gaiyo values from here on are figures; the first three are names and a date.
const int kGaiyoFirstFigure = 3;

const char *const kForecastRows[] = {"決算期", "売上高", "営業利益", "経常利益", "当期利益"};

// A value as a reason shows it: a page's value may be long, and what it
// holds goes to the run log and a message box, so a character that no line
// may hold is shown as "?".
QString shown(QStringView value)
{
    // A 25-character value keeps its first 20 characters plus an ellipsis inside corner brackets,
    // and each character that valueFault refuses becomes "?".
    const qsizetype kMax = 20;
    QString text = value.left(kMax).toString();
    for (QChar &c : text) {
        if (!valueFault(QStringView(&c, 1)).isEmpty())
            c = QLatin1Char('?');
    }
    if (value.size() > kMax)
        text += QStringLiteral("…");
    return QStringLiteral("「") + text + QStringLiteral("」");
}

// Why a value cannot stand where Tavrel reads a figure; empty when it can.
QString figureFault(QStringView value)
{
    // The test uses the trimmed value, but the reason shows it untrimmed, blanks included.
    const QStringView v = value.trimmed();
    if (noFigure(v) || isNumber(v))
        return QString();
    return shown(value) + QStringLiteral("は数値ではありません");
}

// Why the values of one row (joined by ",") cannot be written: `count` of
// them, each free of markup and control characters and, when `figures`, a
// number or no figure. An empty row is a row the page does not show.
QString rowFault(QStringView row, int count, bool figures, bool emptyAllowed)
{
    // An empty row passes only where the caller allows it. Otherwise it splits into one empty
    // value and fails any count other than one.
    if (row.isEmpty() && emptyAllowed)
        return QString();
    const QList<QStringView> values = row.split(QLatin1Char(','));
    if (values.size() != count)
        return QStringLiteral("値の数が") + QString::number(values.size()) + QStringLiteral("です（")
            + QString::number(count) + QStringLiteral("のはず）");
    // The first bad value decides the reason, and figure form is tested only once valueFault
    // passes.
    for (const QStringView v : values) {
        QString why = valueFault(v);
        if (why.isEmpty() && figures)
            why = figureFault(v);
        if (!why.isEmpty())
            return why;
    }
    return QString();
}

QString resultsTableFault(QStringView body, bool renketu)
{
    QStringList names;
    for (int i = 0; i < static_cast<int>(std::size(kResultRows)); ++i) {
        if (!renketu || (i != kNotRenketu[0] && i != kNotRenketu[1]))
            names << QString::fromUtf8(kResultRows[i]);
    }
    const QList<QStringView> rows = body.split(QLatin1Char(':'));
    // The trailing 0,0,0,0 adds one part, so tandoku needs 18 parts and renketu 16, and the count
    // reported leaves that part out.
    if (rows.size() != names.size() + 1)
        return QStringLiteral(": 行の数が") + QString::number(rows.size() - 1) + QStringLiteral("です（")
            + QString::number(names.size()) + QStringLiteral("のはず）");
    for (qsizetype i = 0; i < names.size(); ++i) {
        // The periods are names; every other row holds figures.
        const QString why = rowFault(rows[i], 3, i > 0, true);
        if (!why.isEmpty())
            return QLatin1Char(' ') + names[i] + QStringLiteral(": ") + why;
    }
    // The comparison is exact, so blanks or another number of zeros fail.
    if (rows.last() != QLatin1String("0,0,0,0"))
        return QStringLiteral(": 末尾が 0,0,0,0 ではありません");
    return QString();
}

QString gaiyoFault(QStringView body)
{
    // Eight values: all are screened for markup and control characters, and the last five also for
    // figure form.
    const QList<QStringView> values = body.split(QLatin1Char(','));
    if (values.size() != static_cast<qsizetype>(std::size(kGaiyoFields)))
        return QStringLiteral(": 値の数が") + QString::number(values.size()) + QStringLiteral("です（")
            + QString::number(std::size(kGaiyoFields)) + QStringLiteral("のはず）");
    for (int i = 0; i < static_cast<int>(values.size()); ++i) {
        QString why = valueFault(values[i]);
        if (why.isEmpty() && i >= kGaiyoFirstFigure)
            why = figureFault(values[i]);
        if (!why.isEmpty())
            return QLatin1Char(' ') + QString::fromUtf8(kGaiyoFields[i]) + QStringLiteral(": ") + why;
    }
    return QString();
}

QString forecastFault(QStringView body, bool consensus)
{
    const QList<QStringView> fields = body.split(QLatin1Char(':'));
    const qsizetype rows = static_cast<qsizetype>(std::size(kForecastRows));
    // A consensus line has three parts after the five rows (date, rate, kind), so it needs 8 parts
    // where a Rakuten line needs 5.
    const qsizetype expected = rows + (consensus ? 3 : 0);
    if (fields.size() != expected)
        return QStringLiteral(": 欄の数が") + QString::number(fields.size()) + QStringLiteral("です（")
            + QString::number(expected) + QStringLiteral("のはず）");
    for (qsizetype i = 0; i < rows; ++i) {
        // Empty values stay empty in a forecast line: a column the page
        // leaves blank.
        const QString why = rowFault(fields[i], 4, i > 0, false);
        if (!why.isEmpty())
            return QLatin1Char(' ') + QString::fromUtf8(kForecastRows[i]) + QStringLiteral(": ") + why;
    }
    if (!consensus)
        return QString();
    const QStringView date = fields[rows], rate = fields[rows + 1], kind = fields[rows + 2];
    // The date may hold digits and slashes in any order; an empty date passes.
    for (const QChar c : date) {
        if (!isDigit(c) && c != QLatin1Char('/'))
            return QStringLiteral(" 発表日: ") + shown(date) + QStringLiteral("は日付ではありません");
    }
    // A non-empty rate must be a plain number; noFigure is not consulted, so "---" fails here.
    if (!rate.isEmpty()) {
        QString why = valueFault(rate);
        if (why.isEmpty() && !isNumber(rate))
            why = shown(rate) + QStringLiteral("は数値ではありません");
        if (!why.isEmpty())
            return QStringLiteral(" 修正率: ") + why;
    }
    // The kind must be exactly one of these three strings, with no blanks.
    if (kind != QLatin1String("0") && kind != QLatin1String("1") && kind != QLatin1String("2"))
        return QStringLiteral(" 種別: ") + shown(kind) + QStringLiteral("は 0, 1, 2 のどれでもありません");
    return QString();
}

} // namespace

QString resultsLineName(ResultsLine kind)
{
    switch (kind) {
    case ResultsLine::Tokushoku: return QStringLiteral("特色");
    case ResultsLine::Gaiyo: return QStringLiteral("概要");
    case ResultsLine::Tandoku: return QStringLiteral("単独決算");
    case ResultsLine::Renketu: return QStringLiteral("連結決算");
    // Both forecast kinds fall out of the switch to the shared forecast name.
    case ResultsLine::Consensus:
    case ResultsLine::Rakuten: break;
    }
    return QStringLiteral("予想");
}

bool noFigure(QStringView value)
{
    // Compared as given, with no trimming; figureFault passes in a trimmed value.
    return value.isEmpty() || value == QLatin1String("---") || value == QLatin1String("--");
}

QString resultsLine(ResultsLine kind, const QString &code, const QString &written)
{
    QString line = written;
    // Carriage returns are removed before the start test, so the checks see the line as the writer
    // will write it.
    line.remove(QLatin1Char('\r'));
    QString start = code;
    switch (kind) {
    case ResultsLine::Tokushoku: start += QStringLiteral(",tokushoku:"); break;
    case ResultsLine::Gaiyo: start += QStringLiteral(",gaiyo:"); break;
    case ResultsLine::Tandoku: start += QStringLiteral(",tandoku:"); break;
    case ResultsLine::Renketu: start += QStringLiteral(",renketu:"); break;
    case ResultsLine::Consensus:
    // Both forecast kinds start with just the code and ':'; only `kind` tells their bodies apart.
    case ResultsLine::Rakuten: start += QLatin1Char(':'); break;
    }
    const QString name = resultsLineName(kind);
    // startsWith is case-sensitive, so a tag or code in another case fails here.
    if (!line.startsWith(start))
        return name + QStringLiteral(": 行が ") + start + QStringLiteral(" で始まっていません");
    const QStringView body = QStringView(line).mid(start.size());
    QString why;
    switch (kind) {
    case ResultsLine::Tokushoku: {
        const QString fault = valueFault(body);
        // Nothing structural is checked here, so a ':' or ',' in the feature text is allowed.
        why = fault.isEmpty() ? QString() : QStringLiteral(": ") + fault;
        break;
    }
    case ResultsLine::Gaiyo: why = gaiyoFault(body); break;
    case ResultsLine::Tandoku: why = resultsTableFault(body, false); break;
    case ResultsLine::Renketu: why = resultsTableFault(body, true); break;
    case ResultsLine::Consensus: why = forecastFault(body, true); break;
    case ResultsLine::Rakuten: why = forecastFault(body, false); break;
    }
    // Each checker's reason starts with a space or ": ", so prefixing the line name gives "<line>
    // <row>: <why>".
    return why.isEmpty() ? QString() : name + why;
}

} // namespace RowCheck
