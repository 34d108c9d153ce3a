// Harvex started by a scheduler: real child processes with no display at
// all, against the local server. The text data files must be the very ones
// the window's button writes on the same pages (the reviewed copies under
// tests/fixtures/textrun/normal/), and the exit code must say how it went.
// Every case runs against both programs that run without a window: Harvex
// with an option, and harvex-run, the console program.
// The window's button while a run holds the lock is
// tests/collector/tst_headless_window.cpp.
#include "Fixtures.h"
#include "HarvexRun.h"
#include "RunLock.h"
#include "Sites.h"
#include "TempPrefix.h"
#include "TestServer.h"
#include "TextRunFixtures.h"

#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QtTest>

#include <csignal>

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

using Run = HarvexRun;

const QString kGolden = QStringLiteral(HARVEX_FIXTURES "/textrun/normal");

} // namespace

class TestHeadless : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void initTestCase();
    void cleanupTestCase();
    void commandLine_data();
    void commandLine();
    void consoleProgramOpensNoWindow_data();
    void consoleProgramOpensNoWindow();
    void textRunWritesWhatTheButtonWrites();
    void failedItemsAreNamedLast();
    void cannotStart_data();
    void cannotStart();
    void secondRunRefusedWhileLockHeld();
    void lockOfAKilledRunIsTakenOver();
    void lockFileLeftInItsPlace_data();
    void lockFileLeftInItsPlace();
    void twoRunsStartedTogether();
    void terminateStopsAfterCurrentItem_data();
    void terminateStopsAfterCurrentItem();

private:
    // The environment of a scheduled run: the prefix, the local sites, a
    // fixed day, and no display of any kind.
    QProcessEnvironment environment(const TempPrefix &prefix, const QString &pauseScale = QStringLiteral("0")) const;
    Run harvex(const QStringList &args, const QProcessEnvironment &env) const;
    // The program of the current row of the global table, and the name
    // its help and messages give it.
    static QString program();
    static QString programName();
    // Every file of the text folder equals the reviewed copy of the same
    // name or what it held before the run (`before`); the names, or what
    // is wrong.
    static QStringList checkWholeFiles(const TempPrefix &prefix, const QMap<QString, QByteArray> &before = {});

    TestServer m_server;
    QTemporaryFile m_sites;
};

void TestHeadless::initTestCase_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("name");
    QTest::newRow("Harvex") << QStringLiteral(HARVEX_PATH) << QStringLiteral("Harvex");
    QTest::newRow("harvex-run") << QStringLiteral(HARVEX_RUN_PATH) << QStringLiteral("harvex-run");
}

QString TestHeadless::program()
{
    QFETCH_GLOBAL(QString, program);
    return program;
}

QString TestHeadless::programName()
{
    QFETCH_GLOBAL(QString, name);
    return name;
}

void TestHeadless::initTestCase()
{
    QVERIFY(m_server.isRunning());
    QVERIFY(m_sites.open());
    m_sites.write(textRunSitesFile(m_server));
    m_sites.flush();
    // A Thursday, as for the window's run on the same pages.
    qputenv("HARVEX_SITES", m_sites.fileName().toLocal8Bit());
    qputenv("HARVEX_TODAY", "2025-01-16");
    Sites::reload();
    serveTextRunSites(m_server);
}

void TestHeadless::cleanupTestCase()
{
    qunsetenv("HARVEX_SITES");
    qunsetenv("HARVEX_TODAY");
    Sites::reload();
}

QProcessEnvironment TestHeadless::environment(const TempPrefix &prefix, const QString &pauseScale) const
{
    QProcessEnvironment env = prefix.environment();
    for (const char *display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "HARVEX_DIALOGS"})
        env.remove(QString::fromLatin1(display));
    env.insert(QStringLiteral("HARVEX_SITES"), m_sites.fileName());
    env.insert(QStringLiteral("HARVEX_TODAY"), QStringLiteral("2025-01-16"));
    env.insert(QStringLiteral("HARVEX_PAUSE_SCALE"), pauseScale);
    return env;
}

Run TestHeadless::harvex(const QStringList &args, const QProcessEnvironment &env) const
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program(), args);
    return finishedRun(p);
}

QStringList TestHeadless::checkWholeFiles(const TempPrefix &prefix, const QMap<QString, QByteArray> &before)
{
    const QMap<QString, QByteArray> golden = filesIn(kGolden);
    const QMap<QString, QByteArray> written = filesIn(prefix.onC(QStringLiteral("tavrel/textdata")));
    for (auto it = written.cbegin(); it != written.cend(); ++it) {
        if (before.contains(it.key()) && before.value(it.key()) == it.value())
            continue;
        if (!golden.contains(it.key()))
            return {QStringLiteral("unexpected file ") + it.key()};
        if (golden.value(it.key()) != it.value())
            return {QStringLiteral("differs: ") + it.key()};
    }
    return written.keys();
}

void TestHeadless::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said"); // in standard output or error; <name>: the program's

    // The help names the program that shows it, however it was called.
    QTest::newRow("help") << QStringList{"--help"} << 0 << u8("使い方: <name> ");
    QTest::newRow("help's options") << QStringList{"--help"} << 0 << "--run <kind>";
    QTest::newRow("version") << QStringList{"--version"} << 0 << "<name> ";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << "bogus";
    QTest::newRow("unknown run") << QStringList{"--run", "weather"} << 2 << "weather";
    QTest::newRow("run without its kind") << QStringList{"--run"} << 2 << "run";
    QTest::newRow("window mode argument with a run") << QStringList{"--run", "text", "usa"} << 2 << "usa";
    QTest::newRow("check with a run") << QStringList{"--check", "--run", "text"} << 2 << "--check";
}

void TestHeadless::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    said.replace(QStringLiteral("<name>"), programName());
    TempPrefix prefix;
    makeTextRunHome(prefix);
    const QMap<QString, QByteArray> before = filesIn(prefix.onC(QStringLiteral("tavrel/textdata")));
    const Run r = harvex(args, environment(prefix));
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2((r.out + r.err).contains(said), qPrintable(r.out + r.err));
    // The console program, typed by hand, shows how to call it after any
    // wrong command line.
    if (exitCode == 2 && programName() == QLatin1String("harvex-run"))
        QVERIFY2(r.err.contains(u8("使い方: harvex-run --run <kind>")), qPrintable(r.err));
    // Nothing was collected.
    QCOMPARE(filesIn(prefix.onC(QStringLiteral("tavrel/textdata"))), before);
}

void TestHeadless::consoleProgramOpensNoWindow_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("window mode") << QStringList{"usa"};
    QTest::newRow("window's full layout") << QStringList{"newtest"};
}

void TestHeadless::consoleProgramOpensNoWindow()
{
    // Harvex opens its window for these; harvex-run has none to open.
    if (programName() != QLatin1String("harvex-run"))
        QSKIP("Harvex opens its window for these");
    QFETCH(QStringList, args);
    TempPrefix prefix;
    makeTextRunHome(prefix);
    const QMap<QString, QByteArray> before = filesIn(prefix.onC(QStringLiteral("tavrel/textdata")));
    // A display is there to be used: the program must not reach for it.
    QProcessEnvironment env = environment(prefix);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const Run r = harvex(args, env);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
    QVERIFY2(r.err.contains(u8("使い方: harvex-run --run <kind> | --check | --help | --version")), qPrintable(r.err));
    QCOMPARE(filesIn(prefix.onC(QStringLiteral("tavrel/textdata"))), before);
}

void TestHeadless::textRunWritesWhatTheButtonWrites()
{
    TempPrefix prefix;
    makeTextRunHome(prefix);
    const Run r = harvex({QStringLiteral("--run"), QStringLiteral("text")}, environment(prefix));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    QStringList expected = filesIn(kGolden).keys();
    expected.removeOne(QStringLiteral("grid.txt"));
    QCOMPARE(checkWholeFiles(prefix), expected);

    // The prompt line, one line per message with its time.
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    const QRegularExpression stamped(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\S"));
    for (const QString &line : lines)
        QVERIFY2(stamped.match(line).hasMatch(), qPrintable(line));
    QVERIFY2(lines.last().endsWith(u8("テキストデータ取得 終り　更新 10")), qPrintable(lines.last()));
    // The items as "i/n" lines, without terminal control codes.
    const QStringList errLines = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(errLines.contains(QStringLiteral("1/10")) && errLines.contains(QStringLiteral("10/10")), qPrintable(r.err));
    QVERIFY(!r.err.contains(QLatin1Char('\x1b')));
    // The lock is gone with the run.
    QVERIFY(!QFile::exists(prefix.onC(QStringLiteral("tavrel/") + RunLock::fileName())));
}

void TestHeadless::failedItemsAreNamedLast()
{
    TempPrefix prefix;
    makeTextRunHome(prefix);
    // One site's pages are not where the sites file says: its row fails,
    // the others are collected.
    QTemporaryFile sites;
    QVERIFY(sites.open());
    QByteArray text = textRunSitesFile(m_server);
    const QByteArray moved = "NikkeiIndexes=" + m_server.url(QString()).toUtf8() + "\n";
    QVERIFY(text.contains(moved));
    text.replace(moved, "NikkeiIndexes=" + m_server.url(QStringLiteral("/moved")).toUtf8() + "\n");
    sites.write(text);
    sites.flush();
    QProcessEnvironment env = environment(prefix);
    env.insert(QStringLiteral("HARVEX_SITES"), sites.fileName());

    const Run r = harvex({QStringLiteral("--run"), QStringLiteral("text")}, env);
    QVERIFY2(r.exitCode == 1, qPrintable(r.out.right(600)));
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString last = lines.mid(lines.size() - 3).join(QLatin1Char('|'));
    QVERIFY2(lines.size() >= 3 && lines.at(lines.size() - 2) == u8("失敗 1件:"), qPrintable(last));
    QVERIFY2(lines.last().startsWith(u8("失敗 日経平均ボラティリティー・インデックス: ")), qPrintable(last));
    QVERIFY2(lines.at(lines.size() - 3).endsWith(u8("テキストデータ取得 終り　更新 9・失敗 1")), qPrintable(last));
}

void TestHeadless::cannotStart_data()
{
    QTest::addColumn<QString>("removed"); // from the home the fixtures make
    QTest::addColumn<QString>("run");
    QTest::addColumn<QString>("said");

    QTest::newRow("no settings file") << "tavrel/tavrel.ini" << "text" << "tavrel.ini";
    QTest::newRow("no text folder") << "tavrel/textdata" << "text" << u8("テキストフォルダーがありません");
    QTest::newRow("no US symbol list") << "" << "usa" << "Usa.Lst";
    QTest::newRow("no stock list") << "tavrel/Kabu.lst" << "results" << "Kabu.lst";
}

void TestHeadless::cannotStart()
{
    QFETCH(QString, removed);
    QFETCH(QString, run);
    QFETCH(QString, said);
    TempPrefix prefix;
    makeTextRunHome(prefix);
    if (!removed.isEmpty()) {
        const QString path = prefix.onC(removed);
        QVERIFY(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path));
    }
    const int hits = m_server.hits(QStringLiteral("/stock/kabuka"));
    const Run r = harvex({QStringLiteral("--run"), run}, environment(prefix));
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    // It asked nothing it could not answer, and fetched nothing.
    QVERIFY2(!r.err.contains(u8("HomeFolder入力")), qPrintable(r.err));
    QCOMPARE(m_server.hits(QStringLiteral("/stock/kabuka")), hits);
}

void TestHeadless::secondRunRefusedWhileLockHeld()
{
    TempPrefix prefix;
    makeTextRunHome(prefix);
    const QMap<QString, QByteArray> before = filesIn(prefix.onC(QStringLiteral("tavrel/textdata")));
    // Held as a Harvex from before the system's own lock held it: Qt's lock
    // file takes the same lock, so the runs of the two exclude each other.
    QLockFile held(prefix.onC(QStringLiteral("tavrel/") + RunLock::fileName()));
    QVERIFY(held.tryLock(0));

    const Run r = harvex({QStringLiteral("--run"), QStringLiteral("text")}, environment(prefix));
    QCOMPARE(r.exitCode, 2);
    // It names the holder and the lock file, as Qt's lock file gives the
    // process number on its first line too.
    QVERIFY2(r.err.contains(u8("別のデータ取得が実行中です（プロセス %1、ロックファイル c:\\tavrel\\Harvex.lock）")
                                .arg(QCoreApplication::applicationPid())),
             qPrintable(r.err));
    QCOMPARE(filesIn(prefix.onC(QStringLiteral("tavrel/textdata"))), before);

    held.unlock();
    QCOMPARE(harvex({QStringLiteral("--run"), QStringLiteral("text")}, environment(prefix)).exitCode, 0);
}

void TestHeadless::lockOfAKilledRunIsTakenOver()
{
    TempPrefix prefix;
    makeTextRunHome(prefix);
    // A run killed mid-way: its lock file stays behind.
    QProcess killed;
    killed.setProcessEnvironment(environment(prefix, QStringLiteral("5")));
    killed.start(program(), {QStringLiteral("--run"), QStringLiteral("text")});
    QVERIFY(killed.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(prefix.onC(QStringLiteral("tavrel/") + RunLock::fileName())), 30000);
    killed.kill();
    QVERIFY(killed.waitForFinished());
    QVERIFY(QFile::exists(prefix.onC(QStringLiteral("tavrel/") + RunLock::fileName())));

    const Run r = harvex({QStringLiteral("--run"), QStringLiteral("text")}, environment(prefix));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QStringList expected = filesIn(kGolden).keys();
    expected.removeOne(QStringLiteral("grid.txt"));
    QCOMPARE(checkWholeFiles(prefix), expected);
}

void TestHeadless::lockFileLeftInItsPlace_data()
{
    QTest::addColumn<QString>("left"); // what stands where the lock file goes
    QTest::addColumn<int>("exitCode");

    QTest::newRow("empty file of a power cut") << "empty" << 0;
    QTest::newRow("folder") << "folder" << 2;
    QTest::newRow("dangling link") << "link" << 2;
}

void TestHeadless::lockFileLeftInItsPlace()
{
    QFETCH(QString, left);
    QFETCH(int, exitCode);
#ifdef Q_OS_WIN
    if (left == QLatin1String("link"))
        QSKIP("a symbolic link on Windows needs a privilege that a test does not have");
#endif
    TempPrefix prefix;
    makeTextRunHome(prefix);
    const QString lockFile = prefix.onC(QStringLiteral("tavrel/") + RunLock::fileName());
    if (left == QLatin1String("empty")) {
        QFile empty(lockFile);
        QVERIFY(empty.open(QIODevice::WriteOnly));
    } else if (left == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(lockFile));
    } else {
        QVERIFY(QFile::link(prefix.onC(QStringLiteral("missing.lock")), lockFile));
    }
    const QMap<QString, QByteArray> before = filesIn(prefix.onC(QStringLiteral("tavrel/textdata")));

    const Run r = harvex({QStringLiteral("--run"), QStringLiteral("text")}, environment(prefix));
    QVERIFY2(r.exitCode == exitCode, qPrintable(r.err));
    if (exitCode == 0) {
        QVERIFY(!QFileInfo::exists(lockFile));
        return;
    }
    QVERIFY2(r.err.contains(u8("ロックファイル c:\\tavrel\\Harvex.lock が")) && r.err.contains(u8("取り除いて")),
             qPrintable(r.err));
    // Left as it was, and nothing collected.
    QVERIFY(QFileInfo(lockFile).isSymLink() || QFileInfo(lockFile).isDir());
    QVERIFY(!QFileInfo::exists(prefix.onC(QStringLiteral("missing.lock"))));
    QCOMPARE(filesIn(prefix.onC(QStringLiteral("tavrel/textdata"))), before);
}

void TestHeadless::twoRunsStartedTogether()
{
    TempPrefix prefix;
    makeTextRunHome(prefix);
    // Real pauses, stretched, so that the run that goes on is still at work
    // when the other has ended.
    QProcess first;
    QProcess second;
    for (QProcess *p : {&first, &second}) {
        p->setProcessEnvironment(environment(prefix, QStringLiteral("5")));
        p->start(program(), {QStringLiteral("--run"), QStringLiteral("text")});
    }
    QVERIFY(first.waitForStarted() && second.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(first.state() == QProcess::NotRunning || second.state() == QProcess::NotRunning, 30000);
    QProcess &refused = first.state() == QProcess::NotRunning ? first : second;
    QProcess &running = &refused == &first ? second : first;
    QCOMPARE(refused.exitStatus(), QProcess::NormalExit);
    QCOMPARE(refused.exitCode(), 2);
    const QString said = consoleText(refused.readAllStandardError());
    QVERIFY2(said.contains(u8("別のデータ取得が実行中です（プロセス %1、").arg(running.processId())), qPrintable(said));

    QByteArray err;
    QTRY_VERIFY_WITH_TIMEOUT(consoleText(err += running.readAllStandardError()).contains(QStringLiteral("1/10\n")),
                             30000);
#ifdef Q_OS_WIN
    running.kill();
    running.waitForFinished();
    QSKIP("the run that went on is stopped by SIGTERM, which Windows does not send");
#else
    QCOMPARE(::kill(static_cast<pid_t>(running.processId()), SIGTERM), 0);
    QVERIFY(running.waitForFinished(120000));
    QCOMPARE(running.exitStatus(), QProcess::NormalExit);
    QCOMPARE(running.exitCode(), 1);
    QVERIFY(!QFile::exists(prefix.onC(QStringLiteral("tavrel/") + RunLock::fileName())));
#endif
}

void TestHeadless::terminateStopsAfterCurrentItem_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestHeadless::terminateStopsAfterCurrentItem()
{
    QFETCH(int, signal);
#ifdef Q_OS_WIN
    Q_UNUSED(signal);
    QSKIP("SIGINT and SIGTERM stop a run without a window; Windows sends a process no such signal");
#else
    TempPrefix prefix;
    makeTextRunHome(prefix);
    const QMap<QString, QByteArray> before = filesIn(prefix.onC(QStringLiteral("tavrel/textdata")));
    QProcess p;
    // Real pauses, stretched, so that the run is still at its first item.
    p.setProcessEnvironment(environment(prefix, QStringLiteral("5")));
    p.start(program(), {QStringLiteral("--run"), QStringLiteral("text")});
    QVERIFY(p.waitForStarted());
    QByteArray err;
    QTRY_VERIFY_WITH_TIMEOUT((err += p.readAllStandardError()).contains("1/10\n"), 30000);
    QCOMPARE(::kill(static_cast<pid_t>(p.processId()), signal), 0);
    QVERIFY(p.waitForFinished(120000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(out.contains(u8("中止しました 1/10")), qPrintable(out));
    QVERIFY(!out.contains(u8("テキストデータ取得 終り")));
    // Whatever was written is whole: each file equals its reviewed copy.
    const QStringList written = checkWholeFiles(prefix, before);
    QVERIFY2(!written.isEmpty() && !written.first().startsWith(QStringLiteral("differs"))
                 && !written.first().startsWith(QStringLiteral("unexpected")),
             qPrintable(written.join(QLatin1Char('|'))));
    QVERIFY(!QFile::exists(prefix.onC(QStringLiteral("tavrel/") + RunLock::fileName())));
#endif
}

QTEST_GUILESS_MAIN(TestHeadless)
#include "tst_headless.moc"
