#include "Zaimu.h"

#include "ChartDef.h"
#include "ChartUtl.h"
#include "CollectorForm.h"
#include "DataIO.h"
#include "RowCheck.h"
#include "ZaimuIO.h"
#include "platform/Ansi.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "platform/Ui.h"

#include <QFile>
#include <QStringList>

#include <exception>

namespace {

const QString kCodeError = QStringLiteral("指定銘柄コードが不正です。");
const QString kErrorFile = QStringLiteral("c:\\tavrel\\gaiyoerror.txt");

// The index of the source box's item `item` chooses what the run does
// (-1: none).
int sourceIndex(const QString &item) { return static_cast<int>(kessanSourceItems().indexOf(item)); }

QString num(int n) { return Tostr(static_cast<float>(n)).toString(); }

QString codeText(int No) { return num(meigaraP1[No].code); }

bool listed(int No)
{
    int found = 0;
    return SearChCode(ShortString(codeText(No)), found) && CheckKessanMeigara(No);
}

// The output name the source asks for: its extension forced where the
// source has one, the rest of the name in lower case up to its first dot.
QString outputName(const QString &name, const QString &extension)
{
    const qsizetype lastDot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = lastDot < 0 ? QString() : name.mid(lastDot);
    if (ext == extension)
        return name;
    const QString lower = name.toLower();
    const qsizetype firstDot = lower.indexOf(QLatin1Char('.'));
    return (firstDot < 0 ? lower : lower.left(firstDot)) + extension;
}

// Empties a code box whose text does not read as a code (nothing, text, 0).
void clearUnreadable(CollectorForm &form, const QString &box)
{
    if (Toint(ShortString(form.text(box))) == 0)
        form.setText(box, QString());
}

// A line of a results file, with what it is.
struct ResultsLine {
    RowCheck::ResultsLine kind;
    QString text;
};

// A results file as the run writes it: created anew when the run begins,
// each company's lines added as soon as they are known, so that a run
// stopped half way leaves the companies collected so far.
class ResultsFile
{
public:
    explicit ResultsFile(const QString &winPath)
        : m_path(winPath)
        , m_file(winPath)
    {
    }

    // The companies go into "<file>.part" as they come; the file the run
    // replaces stays as it was until the part takes its place at the end.
    // A part that an interrupted run left is kept aside, and said so.
    bool create()
    {
        QString aside;
        if (!m_file.open(&aside))
            return false;
        if (!aside.isEmpty()) {
            const QString note = QStringLiteral("前回中断した実行の途中ファイルを ") + aside + QStringLiteral(" として残しました。");
            ShowPrompt(note, 1000, clRed);
        }
        return true;
    }

    // Each line in Shift-JIS followed by CR LF. A value that spanned lines in
    // its page keeps a carriage return (only line feeds are cleaned away):
    // it goes, so that every line stays one line for Tavrel, as it is when
    // the page has bare line feeds.
    bool write(const QStringList &lines)
    {
        QByteArray bytes;
        for (QString line : lines) {
            line.remove(QLatin1Char('\r'));
            bytes += Platform::toAnsi(line) + "\r\n";
        }
        if (m_file.append(bytes))
            return true;
        m_failed = true;
        return false;
    }

    // Company `code`'s results lines, each checked as its kind has it before
    // the file takes it: Tavrel reads a value by its place in the line, so a
    // line that cannot be right is left out and named (the company fails),
    // and the company's other lines are written. A line its parser left out
    // (empty) was named there. `written` counts the lines the file took.
    bool writeResults(const QString &code, const QList<ResultsLine> &lines, int &written)
    {
        QStringList fit;
        for (const ResultsLine &l : lines) {
            if (l.text.isEmpty())
                continue;
            const QString why = RowCheck::resultsLine(l.kind, code, l.text);
            if (why.isEmpty())
                fit << l.text;
            else
                Outcome::rowRefused(ZaimuIO::pageName(l.kind, code), why);
        }
        written = static_cast<int>(fit.size());
        return fit.isEmpty() || write(fit);
    }

    // The part takes the file's place, whole; one a write failed in stays
    // beside the old file, which is kept. False when the file was not
    // replaced.
    bool finish() { return m_file.isOpen() && !m_failed && m_file.commit(); }
    bool isOpen() const { return m_file.isOpen(); }
    const QString &path() const { return m_path; }

private:
    QString m_path;
    Platform::PartFile m_file;
    bool m_failed = false;
};

// A run that cannot start says why in a box, and its account says so.
void refuse(CollectorForm &form, const QString &why)
{
    Platform::showMessage(why);
    form.report().refuse(why);
}

} // namespace

QString proposedKessanFile(const QString &source)
{
    const QString today = Get4DateForm();
    const QString T = today.mid(0, 4) + today.mid(5, 2) + today.mid(8, 2);
    if (source.contains(QStringLiteral("確定")))
        return T + QStringLiteral(".kak");
    if (source.contains(QStringLiteral("予想")))
        return T + QStringLiteral(".yos");
    return QString();
}

QStringList kessanSourceItems()
{
    return {QString::fromUtf8("Yahoo確定決算データを取得"), QString::fromUtf8("Yahoo予想決算データを取得"),
            QString::fromUtf8("Yahoo確定、予想データを取得"), QString::fromUtf8("楽天決算確定予想データ取得")};
}

bool CheckKessanMeigara(qint32 No)
{
    if (!meigaraP1 || No < 0 || No > kMaxMeigara)
        return false;
    const MeigaraSubType1 &m = meigaraP1[No];
    static const char *const funds[] = {"投資", "投信",   "ETF", "ＥＴＦ", "NEXT", "インデックス", "指数", "UBS",
                                        "大和", "信託",   "MAXIS", "iシェア", "JPX", "上場",         "NZAM"};
    const QString realname = m.realname.toString();
    for (const char *word : funds)
        if (realname.contains(QString::fromUtf8(word)))
            return false;
    if (m.DeleteF || m.code == 0)
        return false;
    return m.DataGetGyoshuNo < 37 || m.DataGetGyoshuNo > 41;
}

void GetKessanZaimuData()
{
    if (!GetDataForm || !meigaraP1 || !meigaraP2)
        return;
    CollectorForm &form = *GetDataForm;
    const QString code1 = QStringLiteral("TeiseiCode1");
    const QString code2 = QStringLiteral("TeiseiCode2");

    const QString folder = form.text(QStringLiteral("GyosekiFolder"));
    const QString companies = folder + QStringLiteral("\\Kigyo.dat");
    if (!Platform::fileExists(companies))
        return refuse(form, QStringLiteral("業績フォルダーがないか、kigyo.datがありません。")
                          + (folder.isEmpty() ? QString() : Platform::shownPath(companies)));

    const int source = sourceIndex(form.text(QStringLiteral("KessanSourceBox")));
    const QString outBox = QStringLiteral("KessanoutFile");
    switch (source) {
    case 0: form.setText(outBox, outputName(form.text(outBox), QStringLiteral(".kak"))); break;
    case 1: form.setText(outBox, outputName(form.text(outBox), QStringLiteral(".yos"))); break;
    case 3: return refuse(form, QStringLiteral("工事中..."));
    default: break;
    }

    clearUnreadable(form, code1);
    clearUnreadable(form, code2);
    if (form.text(code1).isEmpty() && form.text(code2).isEmpty()) {
        return refuse(form, kCodeError);
    }
    if (form.text(code1).isEmpty())
        form.setText(code1, form.text(code2));
    else if (form.text(code2).isEmpty())
        form.setText(code2, form.text(code1));
    const int start = Toint(ShortString(form.text(code1)));
    const int end = Toint(ShortString(form.text(code2)));
    if (start < 1300 || end > 9999 || start > end) {
        return refuse(form, kCodeError);
    }

    // The bounds of the walk: the entry of the code in the box, else the
    // first (last) whose code text is not before (after) the box's text.
    // Text order, as the boxes hold text: "999" comes after "1300".
    const QString startText = Trim(form.text(code1));
    int StartNo = 0;
    for (int i = 1; i < kMaxMeigara && StartNo == 0; ++i)
        if (meigaraP1[i].code != 0 && codeText(i) == startText)
            StartNo = i;
    for (int i = 1; i < kMaxMeigara && StartNo == 0; ++i)
        if (meigaraP1[i].code != 0 && codeText(i) >= startText)
            StartNo = i;
    if (StartNo == 0)
        StartNo = kMaxMeigara;
    if (meigaraP1[StartNo].code == 0) {
        return refuse(form, kCodeError);
    }
    form.setText(code1, codeText(StartNo));

    int EndNo = 0;
    if (form.text(code1) == form.text(code2)) {
        EndNo = StartNo;
    } else {
        const QString endText = Trim(form.text(code2));
        for (int i = kMaxMeigara; i >= 2 && EndNo == 0; --i)
            if (meigaraP1[i].code != 0 && codeText(i) == endText)
                EndNo = i;
        for (int i = kMaxMeigara; i >= 2 && EndNo == 0; --i)
            if (meigaraP1[i].code != 0 && codeText(i) <= endText)
                EndNo = i;
        if (EndNo == 0)
            EndNo = 1;
    }
    if (meigaraP1[EndNo].code == 0) {
        return refuse(form, kCodeError);
    }
    form.setText(code2, codeText(EndNo));

    int MeigaraNum = 0;
    for (int No = StartNo; No <= EndNo; ++No)
        if (listed(No))
            ++MeigaraNum;
    int Mcount = 0;
    if (MeigaraNum == 0)
        return refuse(form, QStringLiteral("取得する項目がありません。"));

    ResultsFile output(GetDrive(folder, form.text(outBox)));
    ResultsFile errors(kErrorFile);
    // A file that cannot be made or written ends the walk: fetching more
    // pages could only lose them, and the user is told which file failed.
    QString fileError;
    if (!output.create())
        fileError = QStringLiteral("ファイル %1 を作成できません。").arg(output.path());
    else if (!errors.create())
        fileError = QStringLiteral("ファイル %1 を作成できません。").arg(errors.path());

    const int lowest = Toint(ShortString(form.text(code1)));
    const int highest = Toint(ShortString(form.text(code2)));
    ZaimuIO::FolderNoticeOnce folderNotice;
    for (int No = StartNo; No <= EndNo && fileError.isEmpty(); ++No) {
        if (!listed(No))
            continue;
        const int code = meigaraP1[No].code;
        if (code < lowest || code > highest)
            continue;
        // A stop asked for by the user is taken between companies.
        if (!RunGoesOn(Mcount + 1, MeigaraNum))
            break;
        const Outcome::ItemScope item(codeText(No));
        try {
            ++Mcount;
            form.setCaption(
                Tostr(static_cast<float>(static_cast<double>(Mcount) / MeigaraNum * 100)).toString()
                + QLatin1Char('%'));
            const QString Code = codeText(No);
            ShowPrompt(QStringLiteral("No=") + num(No) + QStringLiteral("   (") + num(Mcount) + QLatin1Char('/')
                           + num(MeigaraNum) + QStringLiteral(")  ")
                           + GetSijoShortName(meigaraP2[No].sijo).toString() + QStringLiteral("  ") + Code
                           + QStringLiteral("  ") + AnsiStr<10>(meigaraP1[No].name).toString(),
                       100, clWindowText);
            QList<ResultsLine> results;
            QStringList errorLines;
            switch (source) {
            case 0: {
                QString Tokushoku, Gaiyo, Tandoku, Renketu, ErrMsg;
                ZaimuIO::DLZaimuDataFromYahoo(Code, Tokushoku, Gaiyo, Tandoku, Renketu, ErrMsg);
                if (ErrMsg.isEmpty()) {
                    using K = RowCheck::ResultsLine;
                    results = {{K::Tokushoku, Tokushoku}, {K::Gaiyo, Gaiyo}, {K::Tandoku, Tandoku}, {K::Renketu, Renketu}};
                } else {
                    if (ErrMsg.contains(QStringLiteral("会社概要")))
                        errorLines = {Code};
                    ShowFailure(ErrMsg);
                }
                break;
            }
            case 1:
            case 2: {
                QString getData;
                if (source == 1)
                    ZaimuIO::DLYosoDataFromYahoo(Code, getData);
                else
                    ZaimuIO::DLKessanDataFromRakuten(Code, getData);
                results = {{source == 1 ? RowCheck::ResultsLine::Consensus : RowCheck::ResultsLine::Rakuten, getData}};
                break;
            }
            default: break;
            }
            int written = 0;
            if (!output.writeResults(Code, results, written)) {
                fileError = QStringLiteral("ファイル ") + output.path() + QStringLiteral(" に書き込めません。");
                Outcome::fileFailed(output.path());
            } else if (!errorLines.isEmpty() && !errors.write(errorLines)) {
                fileError = QStringLiteral("ファイル ") + errors.path() + QStringLiteral(" に書き込めません。");
                Outcome::fileFailed(errors.path());
            } else if (errorLines.isEmpty()) {
                Outcome::rowsChanged(output.path(), written);
            }
        } catch (const std::exception &e) {
            // This company is given up; the walk goes on with the next.
            Outcome::failOn(e);
        }
    }
    // What was collected takes the files' places, a stopped run's too.
    for (ResultsFile *f : {&output, &errors}) {
        if (f->isOpen() && !f->finish() && fileError.isEmpty()) {
            fileError = QStringLiteral("ファイル %1 に書き込めません。").arg(f->path());
            Outcome::fileFailed(f->path());
        }
    }
    if (!fileError.isEmpty()) {
        // The companies not collected for it are the run's failure too.
        if (Mcount == 0)
            Outcome::fail(fileError);
        Platform::showMessage(fileError);
    }
    // A run the user stopped ends there: no sound, no closing text, and the
    // program goes on.
    if (RunStopped())
        return;

    beep();
    Platform::shell().playSound(Platform::hostPath(GetDrive(folder, QStringLiteral("blackout5.mp3"))));
    ShowPrompt(Outcome::closingText(QStringLiteral("決算データ取得 終り"), form.report()), 1000, clWindowText);
    if (form.TerminateF || form.ShutDownF)
        EndProgram();
}
