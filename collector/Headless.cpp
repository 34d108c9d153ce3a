#include "Headless.h"

#include "ChartDef.h"
#include "ChartUtl.h"
#include "DataIO.h"
#include "GetIPO.h"
#include "TavrelSettings.h"
#include "TextRun.h"
#include "RunLock.h"
#include "Usa.h"
#include "Zaimu.h"
#include "platform/Clock.h"
#include "platform/Files.h"

#include <QCommandLineParser>

#include <csignal>
#include <exception>
#include <functional>
#include <new>

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

void writeLine(std::FILE *f, const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), f);
    std::fflush(f);
}

// The form a signal asks to stop; the handler only sets its atomic flag.
std::atomic<CollectorForm *> g_stopTarget{nullptr};

extern "C" void stopOnSignal(int)
{
    if (CollectorForm *form = g_stopTarget.load())
        form->requestStop();
}

// Ctrl+C and the service manager's stop end the run after its current item,
// as the stop button does, while the handlers are installed.
class StopOnSignals
{
public:
    explicit StopOnSignals(CollectorForm &form)
    {
        g_stopTarget = &form;
        m_int = std::signal(SIGINT, stopOnSignal);
        m_term = std::signal(SIGTERM, stopOnSignal);
    }
    ~StopOnSignals()
    {
        std::signal(SIGINT, m_int);
        std::signal(SIGTERM, m_term);
        g_stopTarget = nullptr;
    }
    StopOnSignals(const StopOnSignals &) = delete;
    StopOnSignals &operator=(const StopOnSignals &) = delete;

private:
    void (*m_int)(int);
    void (*m_term)(int);
};

struct RunKind {
    const char *name;
    bool counted; // a counted run can be stopped between its items
    std::function<bool(HeadlessForm &)> ready; // false: refused, said why
    std::function<void(HeadlessForm &)> run;
};

bool refuse(const QString &why)
{
    writeLine(stderr, why);
    return false;
}

bool homeReady(HeadlessForm &form)
{
    if (form.text(QStringLiteral("HomeFolder")).isEmpty())
        return refuse(u8("ホームフォルダーの設定がありません。"));
    return true;
}

const QList<RunKind> &runKinds()
{
    static const QList<RunKind> kinds{
        {"text", true,
         [](HeadlessForm &form) {
             if (!homeReady(form))
                 return false;
             const QString folder = form.text(QStringLiteral("TextFolder"));
             if (folder.isEmpty() || !Platform::folderExists(folder))
                 return refuse(u8("テキストフォルダーがありません。"));
             return true;
         },
         [](HeadlessForm &form) {
             {
                 const BusyRun busy(form.RunF, u8("テキストデータ取得"));
                 GetTextData();
             }
             if (!RunStopped())
                 ShowPrompt(u8("テキストデータ取得 終り"), 0, clRed);
         }},
        {"usa", true,
         [](HeadlessForm &form) {
             if (!homeReady(form))
                 return false;
             if (form.UsaMeigaraList.isEmpty())
                 return refuse(u8("米国株リスト Usa.Lst がありません。"));
             return true;
         },
         [](HeadlessForm &form) {
             {
                 const BusyRun busy(form.RunF, u8("米国株データ取得"));
                 GetUsaData();
             }
             if (!RunStopped())
                 ShowPrompt(u8("米国株データ取得 終り"), 0, clRed);
         }},
        {"results", true,
         [](HeadlessForm &form) {
             if (!homeReady(form))
                 return false;
             if (Para.MaxDpacMeigaraNum <= 0)
                 return refuse(u8("銘柄リスト Kabu.lst がありません。"));
             return true;
         },
         [](HeadlessForm &form) {
             const BusyRun busy(form.RunF, u8("決算データ取得"));
             GetKessanZaimuData();
         }},
        {"ipo", false, homeReady, [](HeadlessForm &) { DoGetIPOData(); }},
        {"etf", false, homeReady, [](HeadlessForm &) { DoGetETFData(); }},
    };
    return kinds;
}

QStringList runNames()
{
    QStringList names;
    for (const RunKind &k : runKinds())
        names << QString::fromLatin1(k.name);
    return names;
}

// What the window reads at start-up, into `form`; false (said why) when
// there is no settings file to read.
bool loadSettings(HeadlessForm &form)
{
    const TavrelSettings settings = readTavrelSettings(form, tavrelHomeFromRegistry());
    if (!settings.found)
        return refuse(u8("Tavrelの設定ファイル tavrel.ini が見つかりません。"));
    const QString home = form.text(QStringLiteral("HomeFolder"));
    if (!Platform::folderExists(home))
        return refuse(u8("ホームフォルダー %1 がありません。").arg(home));
    form.UseInvestingF = settings.useInvesting;
    form.setCheckMarks(Para.AddTextMeigaraNo.bytes());
    form.setText(QStringLiteral("KessanSourceBox"), kessanSourceItems().value(settings.kessanSourceIndex));
    form.setText(QStringLiteral("meigaraname"), QStringLiteral("All"));
    form.NowDate = Get4DateForm();
    DecDate(form.NowDate);
    AllocateMeigaraTables();
    Para.MaxDpacMeigaraNum = ReadMeigaraList(dtFpac, home);
    showStartDates(form);
    if (!form.text(QStringLiteral("UsaFolder")).isEmpty())
        loadUsaListInto(form);
    return true;
}

} // namespace

HeadlessForm::HeadlessForm(std::FILE *out, std::FILE *err)
    : m_out(out)
    , m_err(err)
{
}

QString HeadlessForm::cell(const QString &grid, int col, int row) const
{
    return m_cells.value(grid + QLatin1Char('/') + QString::number(col) + QLatin1Char('/') + QString::number(row));
}

void HeadlessForm::setCell(const QString &grid, int col, int row, const QString &value)
{
    m_cells[grid + QLatin1Char('/') + QString::number(col) + QLatin1Char('/') + QString::number(row)] = value;
}

void HeadlessForm::ShowPrompt(const QString &msg, int SleepTime, TColor)
{
    // An empty message only clears the window's line: nothing to log.
    if (!msg.isEmpty())
        writeLine(m_out, Platform::Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + msg);
    // The pauses pace the requests to the sites, with or without a window.
    if (SleepTime > 0)
        Platform::Clock::block(SleepTime);
}

void HeadlessForm::showProgress(int current, int total)
{
    writeLine(m_err, QStringLiteral("%1/%2").arg(current).arg(total));
}

void HeadlessForm::setCheckMarks(const QByteArray &marks)
{
    m_checked.clear();
    for (int k = 1; k <= 10 && k <= marks.size(); ++k)
        if (marks[k - 1] == '1')
            m_checked.insert(k);
}

bool wantsHeadless(const QStringList &args)
{
    for (const QString &a : args)
        if (a.startsWith(QLatin1Char('-')))
            return true;
    return false;
}

int runHeadless(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u8("Harvex: collects Tavrel's data. Without options it opens its window "
           "(first argument \"newtest\", \"usa\" or \"text\" as before); with --run it collects "
           "without a window, using Tavrel's settings file, and exits with 0 when every item "
           "was done, 1 when some failed or the run ended early (stopped or an error), 2 when "
           "it could not start."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, u8("Shows these options."));
    const QCommandLineOption run(QStringLiteral("run"),
                                 u8("Collects without a window: one of %1.").arg(runNames().join(QStringLiteral(", "))),
                                 QStringLiteral("kind"));
    const QCommandLineOption version(QStringLiteral("version"), u8("Shows the program's version."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(run);
    if (!parser.parse(QStringList{QStringLiteral("Harvex")} + args)) {
        writeLine(stderr, parser.errorText() + u8(" (--help lists the options)"));
        return ExitNotStarted;
    }
    if (parser.isSet(help)) {
        writeLine(stdout, parser.helpText());
        return ExitDone;
    }
    if (parser.isSet(version)) {
        writeLine(stdout, QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion());
        return ExitDone;
    }
    if (!parser.isSet(run)) {
        writeLine(stderr, u8("--run or --help is needed (--help lists the options)"));
        return ExitNotStarted;
    }
    if (!parser.positionalArguments().isEmpty()) {
        writeLine(stderr, u8("Unexpected argument with --run: %1").arg(parser.positionalArguments().join(QLatin1Char(' '))));
        return ExitNotStarted;
    }
    const QString wanted = parser.value(run).toLower();
    const RunKind *kind = nullptr;
    for (const RunKind &k : runKinds())
        if (wanted == QLatin1String(k.name))
            kind = &k;
    if (!kind) {
        writeLine(stderr, u8("Unknown run \"%1\": one of %2").arg(parser.value(run), runNames().join(QStringLiteral(", "))));
        return ExitNotStarted;
    }

    HeadlessForm form(stdout, stderr);
    try {
        if (!loadSettings(form) || !kind->ready(form))
            return ExitNotStarted;
    } catch (const std::exception &e) {
        writeLine(stderr, QString::fromLocal8Bit(e.what()));
        return ExitNotStarted;
    }

    const RunLock lock(form.text(QStringLiteral("HomeFolder")));
    if (!lock.held()) {
        writeLine(stderr, lock.refusal());
        return ExitNotStarted;
    }
    form.beginRun();
    const StopOnSignals stop(form);
    try {
        kind->run(form);
    } catch (const std::bad_alloc &) {
        writeLine(stderr, u8("メモリが足りません。"));
        return ExitFailed;
    } catch (const std::exception &e) {
        writeLine(stderr, QString::fromLocal8Bit(e.what()));
        return ExitFailed;
    }
    if (RunStopped())
        return ExitFailed;
    if (!form.failures().isEmpty()) {
        // The scheduler's log ends with what failed.
        writeLine(stdout, u8("失敗 %1件:").arg(form.failures().size()));
        for (const QString &f : form.failures())
            writeLine(stdout, f);
        return ExitFailed;
    }
    return ExitDone;
}
