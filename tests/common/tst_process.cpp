// Finding and ending left-over fetcher processes, with real child processes:
// copies of a harmless system tool, named the way each case needs, in a
// temporary folder. The cases that end fetchers run only where every process
// they can see is their own (ctest starts this program in a process namespace
// of its own, through support/own-pids.sh); elsewhere they are skipped rather
// than ending fetchers that some other program is running.
#include "DataIO.h"
#include "ProcessNamespace.h"
#include "TestServer.h"
#include "platform/Processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

const QString kFetcher = QStringLiteral("Pelkor.exe");
// Long enough for any case, short enough that a crashed run leaves nothing
// behind for long.
const QString kRunSeconds = QStringLiteral("120");

// The program the snapshot reports for `pid`, or "(not running)".
QString programOf(qint64 pid)
{
    const auto snapshot = Platform::processSnapshot();
    if (snapshot) {
        for (const Platform::ProcessEntry &p : *snapshot) {
            if (p.pid == pid)
                return p.program;
        }
    }
    return QStringLiteral("(not running)");
}

// Child processes of one case, all ended when the case is over, however it ends.
class Children
{
public:
    Children()
    {
        QVERIFY(m_dir.isValid());
    }

    ~Children()
    {
        for (auto &p : m_processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    // A copy of the system tool `tool` called `fileName` in the temporary
    // folder; its canonical path, which is what /proc reports.
    QString copyOf(const QString &tool, const QString &fileName)
    {
        const QString source = QFileInfo(QStandardPaths::findExecutable(tool)).canonicalFilePath();
        const QString target = m_dir.filePath(fileName);
        if (source.isEmpty() || !QFile::copy(source, target))
            return {};
        QFile::setPermissions(target, QFile::permissions(source) | QFile::ExeOwner);
        return QFileInfo(target).canonicalFilePath();
    }

    // Starts `program`; a non-empty `argv0` replaces what it sees as argv[0].
    QProcess *start(const QString &program, const QStringList &args, const QString &argv0 = {})
    {
        auto process = std::make_unique<QProcess>();
        process->setWorkingDirectory(m_dir.path());
        if (argv0.isEmpty()) {
            process->start(program, args);
        } else {
            // QProcess cannot choose argv[0]; bash's exec can, in the same process.
            process->start(QStandardPaths::findExecutable(QStringLiteral("bash")),
                           QStringList{QStringLiteral("-c"), QStringLiteral("exec -a \"$0\" \"$@\""),
                                       argv0, program}
                               + args);
        }
        if (!process->waitForStarted(5000))
            return nullptr;
        m_processes.push_back(std::move(process));
        return m_processes.back().get();
    }

private:
    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

bool endedBySignal(QProcess *p)
{
    return p->waitForFinished(5000) && p->exitStatus() == QProcess::CrashExit;
}

bool stillRunning(QProcess *p)
{
    return !p->waitForFinished(300) && p->state() == QProcess::Running;
}

} // namespace

class TestProcess : public QObject
{
    Q_OBJECT

private slots:
    void matchingRule_data();
    void matchingRule();
    void processesAsMatchingSeesThem_data();
    void processesAsMatchingSeesThem();
    void endsEveryFetcherAndNothingElse();
    void stuckFetcherIsEnded();
    void callerIsNeverEnded();
    void leftBehindProcessIsNotOurs();
    void unknownPrivilegeIsRefused();
};

void TestProcess::matchingRule_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");
    const QString n = kFetcher;
    QTest::newRow("Windows path") << "C:\\tools\\Pelkor.exe" << n << true;
    QTest::newRow("Windows path in lower case") << "C:\\tools\\pelkor.exe" << n << false;
    QTest::newRow("Windows path in upper case") << "C:\\TOOLS\\PELKOR.EXE" << n << false;
    QTest::newRow("native program without extension") << "/opt/harvex/bin/Pelkor" << n << true;
    QTest::newRow("native program in lower case") << "/tmp/pelkor" << n << false;
    QTest::newRow("native program in upper case") << "/tmp/PELKOR.EXE" << n << false;
    QTest::newRow("name inside a longer file name") << "/x/Pelkor.exe.bak" << n << true;
    QTest::newRow("longer file name without the extension") << "/x/PelkorX" << n << false;
    QTest::newRow("shorter file name") << "/x/Pelko" << n << false;
    QTest::newRow("folder named like the program") << "/x/Pelkor/helper" << n << false;
    QTest::newRow("Windows path without extension") << "C:\\tools\\Pelkor" << n << true;
    QTest::newRow("path that could not be read") << "" << n << false;
    QTest::newRow("no name matches nothing") << "/x/anything" << "" << false;
    QTest::newRow("name given without extension") << "/opt/x/Pelkor" << "Pelkor" << true;
}

void TestProcess::matchingRule()
{
    QFETCH(QString, program);
    QFETCH(QString, name);
    QFETCH(bool, matches);
    QCOMPARE(Platform::programMatches(program, name), matches);
}

void TestProcess::processesAsMatchingSeesThem_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("argv0");     // empty: the program's own path
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("removeWhileRunning");
    QTest::addColumn<QString>("program");   // empty: the copy's own path
    QTest::addColumn<bool>("ended");

    const QString sleep = QStringLiteral("sleep");
    const QStringList wait{kRunSeconds};
    const QString windowsPath = QStringLiteral("C:\\tools\\Pelkor.exe");

    QTest::newRow("native fetcher") << sleep << "Pelkor" << "" << wait << false << "" << true;
    QTest::newRow("native fetcher whose file was replaced")
        << sleep << "Pelkor" << "" << wait << true << "" << true;
    QTest::newRow("native program in lower case")
        << sleep << "pelkor" << "" << wait << false << "" << false;
    QTest::newRow("native program calling itself by the fetcher's Windows path")
        << sleep << "helper" << windowsPath << wait << false << "" << false;
    QTest::newRow("Wine preloader, program in argv[0]")
        << sleep << "wine64-preloader" << windowsPath << wait << false << windowsPath << true;
    // cat fails on the file argument, then waits on its open standard input.
    QTest::newRow("Wine loader in argv[0], program in argv[1]")
        << "cat" << "wine64" << "" << QStringList{windowsPath, QStringLiteral("-")} << false
        << windowsPath << true;
    QTest::newRow("Wine running pelkor.exe in lower case")
        << sleep << "wine-preloader" << "C:\\tools\\pelkor.exe" << wait << false
        << "C:\\tools\\pelkor.exe" << false;
}

void TestProcess::processesAsMatchingSeesThem()
{
    QFETCH(QString, tool);
    QFETCH(QString, fileName);
    QFETCH(QString, argv0);
    QFETCH(QStringList, args);
    QFETCH(bool, removeWhileRunning);
    QFETCH(QString, program);
    QFETCH(bool, ended);
#ifdef Q_OS_WIN
    QSKIP("these are the ways Linux and Wine show programs");
#endif
    REQUIRE_OWN_PROCESSES();

    Children children;
    const QString copy = children.copyOf(tool, fileName);
    QVERIFY2(!copy.isEmpty(), qPrintable(tool));
    if (program.isEmpty())
        program = copy;

    QProcess *child = children.start(copy, args, argv0);
    QVERIFY(child);
    // A child started through bash shows bash until its exec has happened.
    QTRY_COMPARE(programOf(child->processId()), program);
    if (removeWhileRunning) {
        QVERIFY(QFile::remove(copy));
        QCOMPARE(programOf(child->processId()), program);
    }

    QCOMPARE(GetAndStopProcess(kFetcher), ended ? 1 : 0);
    if (ended)
        QVERIFY(endedBySignal(child));
    else
        QVERIFY(stillRunning(child));
}

void TestProcess::endsEveryFetcherAndNothingElse()
{
#ifdef Q_OS_WIN
    QSKIP("the helper programs of this case are Linux's");
#endif
    REQUIRE_OWN_PROCESSES();
    Children children;
    QCOMPARE(GetAndStopProcess(kFetcher), 0);

    const QString fetcher = children.copyOf(QStringLiteral("sleep"), QStringLiteral("Pelkor"));
    const QString lowerCase = children.copyOf(QStringLiteral("sleep"), QStringLiteral("pelkor"));
    QVERIFY(!fetcher.isEmpty() && !lowerCase.isEmpty());
    QProcess *first = children.start(fetcher, {kRunSeconds});
    QProcess *second = children.start(fetcher, {kRunSeconds});
    QProcess *other = children.start(lowerCase, {kRunSeconds});
    QVERIFY(first && second && other);

    QCOMPARE(GetAndStopProcess(kFetcher), 2);
    QVERIFY(endedBySignal(first));
    QVERIFY(endedBySignal(second));
    QVERIFY(stillRunning(other));
}

// The real fetcher, stuck in a fetch that never answers, as Tavrel's
// button finds it: the process is found by its name and ended.
void TestProcess::stuckFetcherIsEnded()
{
    REQUIRE_OWN_PROCESSES();
    TestServer server;
    QVERIFY(server.isRunning());
    // Long enough to be ended in; the server waits it out when it stops.
    server.stall(QStringLiteral("/stuck"), 8);
    QTemporaryDir out;
    QProcess fetcher;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HARVEX_DIALOGS"), QStringLiteral("stderr"));
    fetcher.setProcessEnvironment(env);
    fetcher.start(QStringLiteral(PELKOR_PATH),
                  {server.url(QStringLiteral("/stuck")), QDir::toNativeSeparators(out.filePath(QStringLiteral("p.txt"))),
                   QStringLiteral("GetPageDataByHTTP")});
    QVERIFY(fetcher.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(server.hits(QStringLiteral("/stuck")) > 0, 20000);

    QCOMPARE(GetAndStopProcess(kFetcher), 1);
    QVERIFY(fetcher.waitForFinished(10000));
    QCOMPARE(GetAndStopProcess(kFetcher), 0);
}

void TestProcess::callerIsNeverEnded()
{
    // Searching for this test's own path: the caller is the one process sure
    // to match. Were it not left out, this test would end itself here.
    const QString self = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    QVERIFY(Platform::programMatches(programOf(QCoreApplication::applicationPid()), self));
    REQUIRE_OWN_PROCESSES();
    QCOMPARE(GetAndStopProcess(self), 0);
}

void TestProcess::leftBehindProcessIsNotOurs()
{
#ifdef Q_OS_WIN
    QSKIP("the helper programs of this case are Linux's");
#endif
    // What keeps the cases above from ending other programs' fetchers: a
    // process that is not below this test counts as someone else's, even in
    // a namespace of our own. A child's child whose parent has ended has
    // moved up to the namespace's first process, out of this test's line.
    REQUIRE_OWN_PROCESSES();
    Children children;
    QProcess *child = children.start(QStringLiteral("sleep"), {kRunSeconds});
    QVERIFY(child);
    QCOMPARE(ProcessNamespace::strangers(), QString());

    QProcess *parent = children.start(
        QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("sleep %1 </dev/null >/dev/null 2>&1 & echo $!").arg(kRunSeconds)});
    QVERIFY(parent);
    QVERIFY(parent->waitForFinished(5000));
    bool isNumber = false;
    const qint64 orphan = parent->readAllStandardOutput().trimmed().toLongLong(&isNumber);
    QVERIFY(isNumber && orphan > 0);
    const QString strangers = ProcessNamespace::strangers();
    Platform::terminateProcess(orphan);
    // Named by number: it may still be the shell's copy, not yet sleep.
    QVERIFY2(strangers.contains(QRegularExpression(QStringLiteral("[:,] %1 \\(").arg(orphan))),
             qPrintable(strangers));
}

void TestProcess::unknownPrivilegeIsRefused()
{
    QVERIFY(!SetPrivilege(QStringLiteral("SeNoSuchPrivilegeAnywhere"), true));
}

QTEST_GUILESS_MAIN(TestProcess)
#include "tst_process.moc"
