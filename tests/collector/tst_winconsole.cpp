// The Windows console program as a scheduled task or a batch file uses it:
// harvex-run.exe from the Windows build's dist/ folder, started by cmd under
// Wine with its output redirected to files, against the local server on the
// text run's fixture pages. What it writes (the redirected output, the error
// output, the exit code and every file of the Tavrel home) must be the very
// bytes the Linux harvex-run gives on the same home and pages; only the
// time of day in the output's stamps, which no test fixes, is left out.
//
// On a console the same program must show its Japanese readably whatever
// the console's code page: run in a terminal of its own (script(1) gives
// Wine one, which Wine shows as a Windows console), under code page 932, as
// on a Japanese Windows.
//
// HARVEX_WINDOWS_BUILD names the Windows build folder; without a build
// there the test is skipped, unless HARVEX_REQUIRE_WINDOWS=1 says it must
// run.
#include "ChildRun.h"
#include "Fixtures.h"
#include "TempPrefix.h"
#include "TestServer.h"
#include "TextRunFixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

namespace {

using Result = ChildBytes;

Result run(const QString &program, const QStringList &args, const QProcessEnvironment &env, int ms = 180000)
{
    return runChild(program, args, env, ms);
}

// Every file below `folder` by its path there, with its bytes; folders
// appear as themselves, so that an empty one counts too.
QMap<QString, QByteArray> treeOf(const QString &folder)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(folder).relativeFilePath(path);
        tree.insert(rel, QFileInfo(path).isDir() ? QByteArray("<folder>") : hostBytes(path));
    }
    return tree;
}

// The output with the time of day of each stamped line ("2025-01-16
// 09:41:07 ...") made "hh:mm:ss"; every other byte as it was.
QByteArray withoutTimes(const QByteArray &out)
{
    // Latin-1 keeps one character per byte both ways.
    QString text = QString::fromLatin1(out);
    static const QRegularExpression stamp(QStringLiteral("(^|\\n)(\\d{4}-\\d\\d-\\d\\d )\\d\\d:\\d\\d:\\d\\d "));
    text.replace(stamp, QStringLiteral("\\1\\2hh:mm:ss "));
    return text.toLatin1();
}

QString u8(const char *s) { return QString::fromUtf8(s); }

} // namespace

class TestWinConsole : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sameAsLinux_data();
    void sameAsLinux();
    void readableOnAConsole_data();
    void readableOnAConsole();

private:
    QProcessEnvironment wineEnvironment() const;
    QString onWineC(const QString &rel) const { return m_prefix.path() + QStringLiteral("/drive_c/") + rel; }

    QString m_wine;
    QTemporaryDir m_prefix;
    TestServer m_server;
    QTemporaryFile m_sites;
};

QProcessEnvironment TestWinConsole::wineEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "HARVEX_DIALOGS"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("WINEPREFIX"), m_prefix.path());
    env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    // Wine sees this machine's files on drive Z.
    env.insert(QStringLiteral("HARVEX_SITES"), QStringLiteral("z:") + m_sites.fileName().replace(QLatin1Char('/'), QLatin1Char('\\')));
    env.insert(QStringLiteral("HARVEX_TODAY"), QStringLiteral("2025-01-16"));
    env.insert(QStringLiteral("HARVEX_PAUSE_SCALE"), QStringLiteral("0"));
    return env;
}

void TestWinConsole::initTestCase()
{
    const QString build = qEnvironmentVariable("HARVEX_WINDOWS_BUILD");
    const bool required = qEnvironmentVariable("HARVEX_REQUIRE_WINDOWS") == QLatin1String("1");
    m_wine = QStandardPaths::findExecutable(QStringLiteral("wine"));
    const QString dist = build + QStringLiteral("/dist");
    if (build.isEmpty() || m_wine.isEmpty() || !QFileInfo::exists(dist + QStringLiteral("/harvex-run.exe"))) {
        if (required)
            QFAIL("the Windows build or Wine is missing");
        QSKIP("no Windows build with Wine here (sh tools/windows/build.sh makes one)");
    }
    QVERIFY(m_prefix.isValid());
    QVERIFY(m_server.isRunning());
    serveTextRunSites(m_server);
    QVERIFY(m_sites.open());
    m_sites.write(textRunSitesFile(m_server));
    QVERIFY(m_sites.flush());

    // A prefix of the test's own, the program in a folder of its own on
    // drive C, as the zip's instructions put it.
    const Result boot = run(QStandardPaths::findExecutable(QStringLiteral("wineboot")), {QStringLiteral("-i")},
                            wineEnvironment());
    QVERIFY2(boot.exitCode == 0, boot.err.constData());
    QVERIFY(copyTree(dist, onWineC(QStringLiteral("harvex"))));
}

void TestWinConsole::cleanupTestCase()
{
    // Only this prefix's server: every prefix has its own.
    if (m_prefix.isValid() && QFileInfo::exists(onWineC(QString())))
        run(QStandardPaths::findExecutable(QStringLiteral("wineserver")), {QStringLiteral("-k")}, wineEnvironment(), 30000);
}

void TestWinConsole::sameAsLinux_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said"); // in the redirected output or error

    QTest::newRow("text run") << QStringList{"--run", "text"} << 0 << u8("テキストデータ取得 終り　更新 10");
    // The audit of the fixture home finds old rows: its lines name files.
    QTest::newRow("check") << QStringList{"--check"} << 1 << u8("ファイル ");
    QTest::newRow("help") << QStringList{"--help"} << 0 << u8("使い方: harvex-run --run <kind>");
    QTest::newRow("window mode") << QStringList{"usa"} << 2 << u8("harvex-run は窓を開きません");
    QTest::newRow("unknown run") << QStringList{"--run", "weather"} << 2 << "weather";
}

void TestWinConsole::sameAsLinux()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, said);

    // The same home on both sides.
    TempPrefix linuxHome;
    makeTextRunHome(linuxHome);
    const QString home = onWineC(QStringLiteral("tavrel"));
    QVERIFY(!QFileInfo::exists(home) || QDir(home).removeRecursively());
    QVERIFY(copyTree(linuxHome.onC(QStringLiteral("tavrel")), home));

    QProcessEnvironment linuxEnv = linuxHome.environment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "HARVEX_DIALOGS"})
        linuxEnv.remove(QString::fromLatin1(name));
    linuxEnv.insert(QStringLiteral("HARVEX_SITES"), m_sites.fileName());
    linuxEnv.insert(QStringLiteral("HARVEX_TODAY"), QStringLiteral("2025-01-16"));
    linuxEnv.insert(QStringLiteral("HARVEX_PAUSE_SCALE"), QStringLiteral("0"));
    const Result onLinux = run(QStringLiteral(HARVEX_RUN_PATH), args, linuxEnv);
    QVERIFY2(onLinux.exitCode == exitCode, onLinux.err.constData());
    QVERIFY2(QString::fromUtf8(onLinux.out + onLinux.err).contains(said), (onLinux.out + onLinux.err).constData());

    // As a batch file or a scheduled task's command writes it.
    const QString outDir = onWineC(QStringLiteral("out"));
    QVERIFY(!QFileInfo::exists(outDir) || QDir(outDir).removeRecursively());
    QVERIFY(QDir().mkpath(outDir));
    const QString command = QStringLiteral("c:\\harvex\\harvex-run.exe ") + args.join(QLatin1Char(' '))
        + QStringLiteral(" > c:\\out\\out.txt 2> c:\\out\\err.txt");
    const Result onWine = run(m_wine, {QStringLiteral("cmd"), QStringLiteral("/c"), command}, wineEnvironment());
    QCOMPARE(onWine.exitCode, onLinux.exitCode);
    const QByteArray out = hostBytes(outDir + QStringLiteral("/out.txt"));
    const QByteArray err = hostBytes(outDir + QStringLiteral("/err.txt"));
    QCOMPARE(withoutTimes(out), withoutTimes(onLinux.out));
    QCOMPARE(err, onLinux.err);
    // Every file of the home, the data files written and the lock gone.
    QCOMPARE(treeOf(home), treeOf(linuxHome.onC(QStringLiteral("tavrel"))));
}

void TestWinConsole::readableOnAConsole_data()
{
    QTest::addColumn<QString>("args");
    QTest::addColumn<QString>("said");
    QTest::newRow("standard output") << "--help" << u8("使い方: harvex-run --run <kind>");
    QTest::newRow("standard error") << "usa" << u8("harvex-run は窓を開きません。引数 usa は使えません。");
}

void TestWinConsole::readableOnAConsole()
{
    QFETCH(QString, args);
    QFETCH(QString, said);
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (script.isEmpty())
        QSKIP("no script(1) here to give the program a terminal");
    QProcessEnvironment env = wineEnvironment();
    // The terminal shows UTF-8; Wine writes the console's characters so.
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.remove(QStringLiteral("LC_ALL"));
    const QString command = QLatin1Char('\'') + m_wine + QStringLiteral("' cmd /c \"chcp 932 > nul & c:\\harvex\\harvex-run.exe ")
        + args + QLatin1Char('"');
    const Result r = run(script, {QStringLiteral("-qec"), command, QStringLiteral("/dev/null")}, env);
    QVERIFY2(r.exitCode != -1, r.err.constData());
    QVERIFY2(QString::fromUtf8(r.out).contains(said), r.out.constData());
}

QTEST_GUILESS_MAIN(TestWinConsole)
#include "tst_winconsole.moc"
