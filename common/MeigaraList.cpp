// Tavrel's instrument lists (Kabu.lst with UserKabu.ini, TextFile.lst,
// USA.lst), read one at a time into the shared stock tables, and the code
// search over them.
#include "ChartDef.h"
#include "ChartUtl.h"
#include "DataIO.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Ui.h"

#include <QFileInfo>

#include <bitset>
#include <memory>
#include <vector>

namespace {

const QString kFileErrorTitle = QStringLiteral("ファイル・エラー");

// The lines of a list file in the ANSI code page (CR LF or LF), or nothing
// when the file cannot be opened.
std::optional<QStringList> readListLines(const QString &path)
{
    const auto bytes = Platform::readFile(path);
    if (!bytes)
        return std::nullopt;
    return Platform::splitLines(Platform::decodeText(*bytes, Platform::TextEncoding::Ansi));
}

// A stock-list line names a company when, past its leading blanks, it starts
// with a digit and its first four characters read 1000 to 9999.
int listedCode(const QString &line)
{
    const QString t = TrimLeft(line);
    if (t.isEmpty() || !t.at(0).isDigit() || t.at(0).unicode() > 0x7F)
        return 0;
    const int code = Toint(ShortString(t.left(4)));
    return code >= 1000 && code <= 9999 ? code : 0;
}

qint32 num(const ShortString &field) { return Toint(field); }

void fillFromKabuLst(int n, QString line)
{
    MeigaraSubType1 &m1 = meigaraP1[n];
    MeigaraSubType2 &m2 = meigaraP2[n];
    m1.code = static_cast<qint16>(num(ShortString(getNextStr(line))));

    // The short name: at most 12 bytes, then cut on a character boundary to
    // at most 8, without the closing quotation mark some names carry.
    const ShortString shortName = pressStr(AnsiStr<12>(getNextStr(line)), 8);
    QString name = shortName.toString();
    const qsizetype quote = name.indexOf(QChar(0x201D));
    if (quote >= 0)
        name.remove(quote, 1);
    m1.name = AnsiStr<12>(name);

    m2.sijo = static_cast<qint8>(num(ShortString(getNextStr(line))));
    const int oldFlg = num(ShortString(getNextStr(line)));
    m1.oldFlg = static_cast<quint8>(oldFlg >= 0 && oldFlg <= 10 ? oldFlg : 0);
    const int nikkei = num(ShortString(getNextStr(line)));
    if (nikkei >= 0 && nikkei <= 3)
        m2.nikkei = static_cast<qint8>(nikkei);
    const int sinyo = num(ShortString(getNextStr(line)));
    m2.Sinyo = static_cast<qint16>(sinyo >= 0 && sinyo <= 100 ? sinyo : 0);
    m1.realname = AnsiStr<60>(getNextStr(line));
    getNextStr(line);
    m1.DeleteF = num(ShortString(getNextStr(line))) == 1;
    m1.DataGetGyoshuNo = static_cast<qint8>(num(ShortString(getNextStr(line))));
    m2.JPX400 = static_cast<qint8>(num(ShortString(getNextStr(line))));
}

void applyUserKabuLine(int n, const FieldArray &f, int Dnum)
{
    MeigaraSubType1 &m1 = meigaraP1[n];
    MeigaraSubType2 &m2 = meigaraP2[n];
    m2.SinyoPtr = num(f[3]);
    m2.KigyoPointer = num(f[4]);
    m1.kizami = AnsiStr<8>(f[5]);
    m1.LineF = num(f[6]) == 1;
    m1.MemoF = num(f[7]) == 1;
    m1.MemoPosX = static_cast<qint16>(num(f[8]));
    m1.MemoPosY = static_cast<qint16>(num(f[9]));
    m1.DataPosX = static_cast<qint16>(num(f[10]));
    m1.DataPosY = static_cast<qint16>(num(f[11]));
    m2.keta = static_cast<qint8>(num(f[12]));
    m2.Dketa = static_cast<qint8>(num(f[13]));
    m1.ChumokuFlg = static_cast<quint32>(num(f[14]));
    m1.FixMemoriDn = AnsiStr<10>(f[15]);
    m1.FixMemoriUp = AnsiStr<10>(f[16]);
    const int useSijo = num(f[17]);
    m2.UseSijoNo = static_cast<quint8>(useSijo > 256 ? 0 : useSijo);
    const int oldFlg = num(f[18]);
    if (oldFlg >= 1 && oldFlg <= 10)
        m1.oldFlg = static_cast<quint8>(oldFlg);
    // Older settings files have fewer columns; the count of the first line
    // tells whether column 19 exists at all.
    const int nFlg = num(f[19]);
    if (Dnum >= 19 && nFlg > 0)
        m1.nFlg = static_cast<quint16>(nFlg);
    m2.ipEMA = num(f[20]);
    m2.ipRate = ToSingle(f[21].toString());
    m2.fiDate1 = AnsiStr<10>(f[22]);
    m2.fiDate2 = AnsiStr<10>(f[23]);
    m2.fiPrice1 = ToSingle(f[24].toString());
    m2.fiPrice2 = ToSingle(f[25].toString());
}

void applyUserKabu(const QString &path)
{
    const auto lines = readListLines(path);
    if (!lines || lines->isEmpty())
        return;
    FieldArray fields;
    const int Dnum = ChangeStrToArray(QLatin1Char(','), lines->first(), fields);
    // A code without a market finds the first entry holding it, whatever its
    // market: the same entry the code search finds, looked up once per code
    // instead of walking the table for every line.
    std::vector<int> firstEntry(10000, 0);
    for (int i = kMaxMeigara; i >= 1; --i) {
        const int code = meigaraP1[i].code;
        if (code >= 0 && code < 10000)
            firstEntry[static_cast<size_t>(code)] = i;
    }
    for (const QString &line : *lines) {
        const int code = listedCode(line);
        if (code == 0)
            continue;
        SelectSijoNo = 0;
        const int No = firstEntry[static_cast<size_t>(code)];
        if (No == 0)
            continue;
        ChangeStrToArray(QLatin1Char(','), line, fields);
        applyUserKabuLine(No, fields, Dnum);
    }
}

// A text instrument stays in the list only when its data file holds data.
// A file that exists but cannot be opened is given the benefit of the doubt.
bool textDataFileHoldsData(const QString &name)
{
    const QString path = GetDrive(Para.TextDataDrive.toString(), name + QStringLiteral(".csv"));
    const QFileInfo fi(Platform::hostPath(path));
    if (!fi.exists() || fi.isDir())
        return false;
    QFile f(fi.filePath());
    if (!f.open(QIODevice::ReadOnly))
        return true;
    return f.size() > 50;
}

// Names the file it looked for: its path may be longer than a short
// string holds, and a host path may hold what the code page lacks, so the
// box is shown as WriteMsg's third kind shows it, without the cut.
void missingListMessage(const QString &listName, const QString &path)
{
    Platform::ui().beep();
    try {
        Platform::ui().messageBox(QStringLiteral("指定のﾌｧｲﾙがありません(") + listName + QStringLiteral(")。")
                                      + Platform::shownPath(path),
                                  kFileErrorTitle, Platform::MsgIcon::Question, Platform::MsgButtons::Ok);
    } catch (...) {
    }
}

} // namespace

int ReadMeigaraList(DataKindtype DataKind, const QString &Drive)
{
    try {
        switch (DataKind) {
        case dtUSA: {
            const int n = ReadUSAFileMeigaraList(Drive, QStringLiteral("USA"));
            Para.MaxUSAmeigaraNum = n;
            Para.MaxDpacMeigaraNum = n;
            return n;
        }
        case dtFpac:
        case dtAskii:
        case dtDpac:
            return ReadDpacMeigaraList(Drive);
        case dtText: {
            const int n = ReadTextFileMeigaraList(Drive, QStringLiteral("TextFile"));
            Para.MaxTextmeigaraNum = n;
            Para.MaxDpacMeigaraNum = n;
            return n;
        }
        default:
            return 0;
        }
    } catch (...) {
        return 0;
    }
}

int ReadDpacMeigaraList(const QString &Dir)
{
    const QString path = GetDrive(Dir, QStringLiteral("Kabu.lst"));
    const auto lines = readListLines(path);
    if (!lines) {
        missingListMessage(QStringLiteral("KABU.lst"), path);
        return 0;
    }
    const QString userKabu = GetDrive(Dir, QStringLiteral("UserKabu.ini"));
    const bool hasUserKabu = Platform::fileExists(userKabu);
    ClearMeigaraTables();

    // The first line for a code wins; later lines with the same code are
    // another company's typo, not an update.
    auto seen = std::make_unique<std::bitset<10000>>();
    int count = 0;
    for (const QString &line : *lines) {
        if (count >= kMaxMeigara)
            break;
        const int code = listedCode(line);
        if (code == 0 || seen->test(static_cast<size_t>(code)))
            continue;
        seen->set(static_cast<size_t>(code));
        ++count;
        fillFromKabuLst(count, line);
    }
    if (hasUserKabu)
        applyUserKabu(userKabu);

    Para.MaxDpacMeigaraNum = count;
    if (count == 0)
        WriteMsg(ShortString(QStringLiteral("KABU.LSTの銘柄数はゼロです。")), ShortString(), 3);
    return count;
}

int ReadTextFileMeigaraList(const QString &Drive, const QString &Fname)
{
    const QString path = GetDrive(Drive, Fname + QStringLiteral(".lst"));
    const auto lines = readListLines(path);
    if (!lines) {
        missingListMessage(Fname + QStringLiteral(".lst"), path);
        return 0;
    }
    ClearMeigaraTables();
    constexpr int kMaxText = 120;
    FieldArray fields;
    int count = 0;
    for (const QString &line : *lines) {
        if (count >= kMaxText)
            break;
        const int n = ChangeStrToArray(QLatin1Char(','), TrimRight(line), fields);
        ++count;
        const QString name = fields[1].toString();
        if (Trim(name).isEmpty())
            continue;
        if (n >= 2) {
            meigaraP1[count].name = AnsiStr<12>(fields[1]);
            meigaraP1[count].realname = AnsiStr<60>(fields[5]);
        }
        if (!textDataFileHoldsData(name)) {
            // The slot is reused by the next line; a name stored here stays
            // until that line overwrites it.
            meigaraP1[count].realname.clear();
            --count;
        }
    }
    return count;
}

int ReadUSAFileMeigaraList(const QString &Drive, const QString &Fname)
{
    const QString path = GetDrive(Drive, Fname + QStringLiteral(".lst"));
    const auto lines = readListLines(path);
    if (!lines) {
        missingListMessage(Fname + QStringLiteral(".lst"), path);
        return 0;
    }
    ClearMeigaraTables();
    FieldArray fields;
    int count = 0;
    for (const QString &line : *lines) {
        if (count >= kMaxMeigara)
            break;
        // A line is read as a short string: its first 255 bytes.
        const QString cut = ShortString(line).toString();
        ChangeStrToArray(QLatin1Char(','), TrimRight(cut), fields);
        const QString symbol = Trim(fields[1].toString());
        if (symbol.isEmpty())
            continue;
        ++count;
        meigaraP1[count].name = AnsiStr<12>(symbol);
        meigaraP1[count].realname = Trim(fields[2].toString()).isEmpty()
            ? AnsiStr<60>(QStringLiteral("銘柄名なし"))
            : AnsiStr<60>(fields[2]);
    }
    return count;
}

bool SearChCode(const ShortString &str, int &No)
{
    try {
        const QString s = str.toString();
        int market = 0;
        QString codeText = s;
        if (str.length() == 5) {
            market = Toint(ShortString(s.left(1)));
            codeText = Trim(s.mid(1, 4));
        } else if (str.length() == 6) {
            market = Toint(ShortString(s.left(2)));
            if (market < 1 || market > 10)
                market = 0;
            codeText = Trim(s.mid(2, 4));
        }
        SelectSijoNo = market;
        if (codeText.size() != 4)
            return false;
        No = Toint(ShortString(codeText));
        if (No < 1 || No > 9999)
            return false;
        const int code = No;
        No = 0;
        if (!meigaraP1 || !meigaraP2)
            return false;
        for (int i = 1; i <= kMaxMeigara; ++i) {
            if (meigaraP1[i].code != code)
                continue;
            const int sijo = meigaraP2[i].sijo;
            // A Nagoya prefix finds either Nagoya section.
            if (market == 0 || sijo == market || (market == 2 && (sijo == 2 || sijo == 8))) {
                No = i;
                return true;
            }
        }
        return false;
    } catch (...) {
        return false;
    }
}

void WriteMsg(const ShortString &msg, const ShortString &Caption, int Flg)
{
    using Platform::MsgButtons;
    using Platform::MsgIcon;
    MsgIcon icon = MsgIcon::Warning;
    MsgButtons buttons = MsgButtons::Ok;
    switch (Flg) {
    case 2: icon = MsgIcon::Information; break;
    case 3:
        Platform::ui().beep();
        icon = MsgIcon::Question;
        break;
    case 4: icon = MsgIcon::None; break;
    case 5:
        icon = MsgIcon::None;
        buttons = MsgButtons::OkCancel;
        break;
    default: break;
    }
    try {
        Platform::ui().messageBox(msg.toString(), Caption.toString(), icon, buttons);
    } catch (...) {
    }
}
