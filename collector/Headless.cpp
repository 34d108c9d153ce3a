#include "Headless.h"

#include "Audit.h"
#include "ChartDef.h"
#include "ChartUtl.h"
#include "DataIO.h"
#include "GetIPO.h"
#include "TavrelHome.h"
#include "TavrelSettings.h"
#include "TextRun.h"
#include "RunLock.h"
#include "Usa.h"
#include "Outcome.h"
#include "Zaimu.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Prefixes.h"

#include <QCommandLineParser>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <functional>
#include <new>

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

// A line that cannot be written (the log's disk full, the reader gone) has
// nowhere else to go; the exit code still tells the run's outcome.
void writeLine(std::FILE *f, const QString &line) { Platform::writeConsole(f, line + QLatin1Char('\n')); }

// The form a signal asks to stop; the handler only sets its atomic flag.
std::atomic<CollectorForm *> g_stopTarget{nullptr};

std::atomic<bool> g_stopSignalled{false};

extern "C" void stopOnSignal(int)
{
    // A second signal is someone who will not wait: the process ends now.
    // Every file is replaced in one step, so none is left half written.
    if (g_stopSignalled.exchange(true))
        std::_Exit(ExitFailed);
    if (CollectorForm *form = g_stopTarget.load())
        form->requestStop();
}

// Ctrl+C and the service manager's stop end the run at once, as the stop
// button does, while the handlers are installed: the fetch in progress and
// any wait are cut short, the item in progress fails as stopped.
class StopOnSignals
{
public:
    explicit StopOnSignals(CollectorForm &form)
    {
        g_stopTarget = &form;
        g_stopSignalled = false;
        m_int = std::signal(SIGINT, stopOnSignal);
        m_term = std::signal(SIGTERM, stopOnSignal);
    }
    ~StopOnSignals()
    {
        g_stopTarget = nullptr;
        // After a first signal the process is on its way out: a second one,
        // however late, still ends it with the run's failure code rather
        // than as killed.
        if (g_stopSignalled.load())
            return;
        std::signal(SIGINT, m_int);
        std::signal(SIGTERM, m_term);
    }
    StopOnSignals(const StopOnSignals &) = delete;
    StopOnSignals(StopOnSignals &&) = delete;
    StopOnSignals &operator=(const StopOnSignals &) = delete;

private:
    void (*m_int)(int);
    void (*m_term)(int);
};

struct RunKind {
    const char *name;
    bool counted; // a counted run holds RunF and can be stopped
    std::function<bool(HeadlessForm &)> ready; // false: refused, said why
    QString run;          // its name in the log
    std::function<void()> work;
    RunEnding ending;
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

// A refusal the window shows in a box, said here on standard error.
bool readyUnless(const QString &refusal) { return refusal.isEmpty() || refuse(refusal); }

const QList<RunKind> &runKinds()
{
    static const QList<RunKind> kinds{
        {"text", true, [](HeadlessForm &form) { return readyUnless(textRunRefusal(form)); }, u8("テキストデータ取得"),
         [] { GetTextData(); }, {u8("テキストデータ取得 終り"), 0, false}},
        {"usa", true, [](HeadlessForm &form) { return readyUnless(usaRunRefusal(form)); }, u8("米国株データ取得"),
         [] { GetUsaData(); }, {u8("米国株データ取得 終り"), 0, false}},
        {"results", true,
         [](HeadlessForm &form) {
             if (!homeReady(form))
                 return false;
             if (Para.MaxDpacMeigaraNum <= 0)
                 return refuse(u8("銘柄リスト Kabu.lst がありません。")
                               + Platform::shownPath(GetDrive(form.text(QStringLiteral("HomeFolder")), QStringLiteral("Kabu.lst"))));
             return true;
         },
         u8("決算データ取得"), [] { GetKessanZaimuData(); }, {}},
        {"ipo", false, homeReady, u8("IPO銘柄リスト作成"), [] { DoGetIPOData(); }, {u8("IPO銘柄リスト作成 終り"), 0, false}},
        {"etf", false, homeReady, u8("ETF銘柄リスト作成"), [] { DoGetETFData(); }, {u8("ETF銘柄リスト作成 終り"), 0, false}},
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

// Where the home is: Tavrel's own record, else the place a start of the
// window remembered. Nobody is here to choose one, so a run without either
// ends naming where it looked; the window is where the user chooses.
bool findHome()
{
    const TavrelHome::Lookup lookup = TavrelHome::find();
    if (lookup.found) {
        TavrelHome::useFound(lookup);
        return true;
    }
    QString said = u8("Tavrel の設定ファイル tavrel.ini が見つかりません。Tavrel のホームフォルダー（tavrel.ini と Kabu.lst のあるフォルダー）を探した場所:");
    for (const QString &line : TavrelHome::placesLooked(lookup))
        said += u8("\n  ") + line;
    said += u8("\nHarvex をウィンドウで起動すると、")
        + (Platform::usesWinePrefixes() ? u8("見本のホームを使うか ") : QString())
        + u8("Tavrel のフォルダーを選べます（選んだ場所は ") + TavrelHome::settingsFile()
        + u8(" に記録され、この実行でも使われます）。");
    return refuse(said);
}

// Tavrel's settings file and its home folder, into `form`; false (said
// why) when there is no settings file to read or no home folder.
bool readSettings(HeadlessForm &form, TavrelSettings &settings)
{
    if (!findHome())
        return false;
    settings = readTavrelSettings(form, TavrelHome::homeToRead());
    if (!settings.found)
        return refuse(u8("Tavrelの設定ファイル tavrel.ini が見つかりません。"));
    const QString home = form.text(QStringLiteral("HomeFolder"));
    if (!Platform::folderExists(home))
        return refuse(u8("ホームフォルダー %1 がありません。").arg(home) + Platform::hostInBrackets(home));
    return true;
}

// What the window reads at start-up, into `form`; false (said why) when
// there is no settings file to read.
bool loadSettings(HeadlessForm &form)
{
    TavrelSettings settings;
    if (!readSettings(form, settings))
        return false;
    const QString home = form.text(QStringLiteral("HomeFolder"));
    form.UseInvestingF = settings.useInvesting;
    form.setCheckMarks(Para.AddTextMeigaraNo.bytes());
    for (int row = 1; row <= 10; ++row)
        form.setCell(QStringLiteral("AddTextGrid"), 1, row, textRowLabel(row, form.UseInvestingF));
    form.setText(QStringLiteral("KessanSourceBox"), kessanSourceItems().value(settings.kessanSourceIndex));
    // The output file the results page proposes for the day, as the window
    // would show it when its page opens.
    const QString proposed = proposedKessanFile(form.text(QStringLiteral("KessanSourceBox")));
    if (!proposed.isEmpty())
        form.setText(QStringLiteral("KessanoutFile"), proposed);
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

// The scheduler's log ends with the run's closing line and its counts (or
// where it stopped), then one line per failed item; the exit code says the
// same.
int reportEnd(const HeadlessForm &form)
{
    const Outcome::Report &report = form.report();
    if (report.notStarted())
        return ExitNotStarted;
    const QStringList failed = report.failureLines();
    if (!failed.isEmpty())
        writeLine(stdout, u8("失敗 ") + QString::number(failed.size()) + u8("件:"));
    for (const QString &line : failed)
        writeLine(stdout, line);
    // Remarks do not fail the run: the rows are written, but the user is
    // told where to look.
    const QStringList remarks = report.warningLines();
    if (!remarks.isEmpty())
        writeLine(stdout, u8("要確認 ") + QString::number(remarks.size()) + u8("件:"));
    for (const QString &line : remarks)
        writeLine(stdout, line);
    return failed.isEmpty() && !form.runStopped() ? ExitDone : ExitFailed;
}

// The audit of the data files: reads the files of the text folder and the
// US folder that the settings name, writes nothing, and says what it found,
// a line per problem and the counts last.
int runCheck()
{
    HeadlessForm form(stdout, stderr);
    // Only the folders and the US list: the stock list is no business of
    // the audit.
    try {
        TavrelSettings settings;
        if (!readSettings(form, settings))
            return ExitNotStarted;
        if (!form.text(QStringLiteral("UsaFolder")).isEmpty())
            loadUsaListInto(form);
    } catch (const std::exception &e) {
        writeLine(stderr, QString::fromLocal8Bit(e.what()));
        return ExitNotStarted;
    }
    // A user without US data has no US folder: that part is passed over,
    // and said so; with neither folder there is nothing to audit.
    const auto folder = [](const QString &path, const QString &what) {
        if (path.isEmpty())
            writeLine(stderr, what + u8("の設定がありません。"));
        else if (!Platform::folderExists(path))
            writeLine(stderr, what + QLatin1Char(' ') + path + u8(" がありません。") + Platform::hostInBrackets(path));
        else
            return true;
        return false;
    };
    const QString textFolder = form.text(QStringLiteral("TextFolder"));
    const QString usaFolder = form.text(QStringLiteral("UsaFolder"));
    const bool text = folder(textFolder, u8("テキストフォルダー"));
    const bool usa = folder(usaFolder, u8("米国株フォルダー"));
    if (!text && !usa)
        return ExitNotStarted;
    if (!Audit::loadClosures())
        writeLine(stderr, u8("臨時休場日のファイル closures.ini が読めません。休場日は曜日と祝日の決まりだけで判断します。"));
    QList<Audit::Target> targets;
    if (text)
        targets << Audit::allTextTargets(textFolder);
    if (usa)
        targets << Audit::usaTargets(usaFolder, form.UsaMeigaraList);
    const QList<Audit::FileAudit> audits = Audit::auditAll(targets, Platform::Clock::today());
    const QList<Audit::Problem> problems = Audit::problemsOf(audits);
    for (const Audit::Problem &p : problems)
        writeLine(stdout, p.line());
    writeLine(stdout, Audit::closingLine(audits));
    return problems.isEmpty() ? ExitDone : ExitFailed;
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

namespace {

QString programName(HeadlessProgram program)
{
    return program == HeadlessProgram::HarvexRun ? QStringLiteral("harvex-run") : QStringLiteral("Harvex");
}

QString description(HeadlessProgram program)
{
    const QString runs = u8("--run は窓なしで、Tavrel の設定ファイルの設定で取得します。終了コード: すべて更新か新データなし 0、"
                            "失敗した項目・書けなかったファイル・中止があれば 1、始められない（取得する項目がない場合も）2。"
                            "標準出力の最後に件数と、失敗した項目を1行ずつ。");
    if (program == HeadlessProgram::HarvexRun)
        return u8("harvex-run: Harvex の窓なしの実行（--run と --check）だけをするプログラムです。窓は開きません。"
                  "コンソールやタスク スケジューラーから使います。\n"
                  "出力は UTF-8 です（ファイルへのリダイレクトもパイプも。Windows のコンソールには"
                  "コード ページにかかわらず日本語で表示します）。\n"
                  "\n")
            + runs;
    return u8("Harvex: Tavrel のデータを集めます。\n"
              "\n"
              "オプションなしでは窓を開きます。最初の引数で、見えるページが変わります:\n"
              "  Harvex          テキストデータ・米国株データ・使い方・データ確認の4ページ。前回「終り」で閉じたときの"
              "ページ（テキストデータか米国株データ、ほかはテキストデータ）から\n"
              "  Harvex newtest  全ページ: その4ページに決算データ・信用データ・IPO・ETFと、"
              "「テスト」「実行後アプリ終了」「実行後シャットダウン」のボタン（newtest は小文字だけ）\n"
              "  Harvex usa      4ページ、米国株データのページから\n"
              "  Harvex text     4ページ、テキストデータのページから\n"
              "どの開き方でも、取得は実行ボタンを押すまで始まりません。\n"
              "\n")
        + runs
        + u8("\n\n窓なしの実行だけのプログラム harvex-run も同じオプションで使えます"
             "（Windows のコンソールやタスク スケジューラーからは harvex-run.exe を）。");
}

// The usage lines with the program's own name, then the parser's text
// without its first line, which names the program as it was typed (a path,
// "harvex-run.exe" on Windows): the same text on every system.
QString usageText(HeadlessProgram program, const QCommandLineParser &parser)
{
    const QString name = programName(program);
    QString text = u8("使い方: ");
    if (program == HeadlessProgram::Harvex)
        text += name + u8(" [newtest | usa | text]\n        ");
    text += name + u8(" --run <kind> | --check | --help | --version\n");
    QString qt = parser.helpText();
    const qsizetype firstLineEnd = qt.indexOf(QLatin1Char('\n'));
    if (firstLineEnd >= 0)
        qt.remove(0, firstLineEnd + 1);
    // Qt's heading, untranslated without a window's translator.
    qt.replace(QStringLiteral("\nOptions:\n"), u8("\nオプション:\n"));
    // The caller ends the text's last line.
    while (qt.endsWith(QLatin1Char('\n')))
        qt.chop(1);
    return text + qt;
}

} // namespace

int runHeadless(const QStringList &args, HeadlessProgram program)
{
    const bool console = program == HeadlessProgram::HarvexRun;
    QCommandLineParser parser;
    parser.setApplicationDescription(description(program));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, u8("このオプションの一覧を表示します。"));
    const QCommandLineOption run(QStringLiteral("run"),
                                 u8("窓なしで取得します: ") + runNames().join(QStringLiteral(", ")) + u8(" のどれか。"),
                                 QStringLiteral("kind"));
    const QCommandLineOption version(QStringLiteral("version"), u8("プログラムのバージョンを表示します。"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(run);
    const QCommandLineOption check(
        QStringLiteral("check"),
        u8("テキストデータと米国株のファイルを点検します（取得も書き込みもしません）。問題ごとに1行"
           "（欠損: 営業日の行がない、不正な行: 書き込みの検査に通らない行、古い: 前営業日より前で止まっている、"
           "読めない: ファイルを読めない）、最後に件数の行。終了コードは問題なし 0、問題あり 1、始められない 2。"));
    parser.addOption(check);
    // A wrong command line is said on standard error. The console program,
    // typed by hand, also shows how to call it; Harvex's window is where its
    // users learn it.
    const auto wrong = [&](const QString &said) {
        writeLine(stderr, said);
        if (console)
            writeLine(stderr, QString() + QLatin1Char('\n') + usageText(program, parser));
        return int(ExitNotStarted);
    };
    if (!parser.parse(QStringList{programName(program)} + args))
        return wrong(parser.errorText() + u8(" (--help lists the options)"));
    if (parser.isSet(help)) {
        writeLine(stdout, usageText(program, parser));
        return ExitDone;
    }
    if (parser.isSet(version)) {
        writeLine(stdout, programName(program) + QLatin1Char(' ') + QCoreApplication::applicationVersion());
        return ExitDone;
    }
    // Harvex takes window modes as arguments; harvex-run has no window to
    // open, so anything besides its options is a wrong command line.
    if (console && !parser.positionalArguments().isEmpty())
        return wrong(u8("harvex-run は窓を開きません。引数 ") + parser.positionalArguments().join(QLatin1Char(' '))
                     + u8(" は使えません。"));
    if (parser.isSet(check)) {
        if (parser.isSet(run) || !parser.positionalArguments().isEmpty())
            return wrong(u8("--check は他のオプションや引数と一緒には使えません（--help でオプションの一覧）。"));
        return runCheck();
    }
    if (!parser.isSet(run))
        return wrong(u8("--run, --check or --help is needed (--help lists the options)"));
    if (!parser.positionalArguments().isEmpty())
        return wrong(u8("Unexpected argument with --run: ") + parser.positionalArguments().join(QLatin1Char(' ')));
    const QString wanted = parser.value(run).toLower();
    const RunKind *kind = nullptr;
    for (const RunKind &k : runKinds())
        if (wanted == QLatin1String(k.name))
            kind = &k;
    if (!kind)
        return wrong(u8("Unknown run \"") + parser.value(run) + u8("\": one of ") + runNames().join(QStringLiteral(", ")));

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
    CollectRun(form, kind->run, kind->counted, kind->work, kind->ending);
    return reportEnd(form);
}

int headlessMain(int &argc, char **argv, HeadlessProgram program, const QString &version)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(programName(program));
    QCoreApplication::setApplicationVersion(version);
    try {
        return runHeadless(QCoreApplication::arguments().mid(1), program);
    } catch (const std::exception &e) {
        writeLine(stderr, u8("予期しないエラーで終わりました: ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        writeLine(stderr, u8("予期しないエラーで終わりました。"));
    }
    return ExitFailed;
}
