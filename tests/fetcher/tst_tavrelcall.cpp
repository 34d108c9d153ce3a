// The Windows fetcher as Tavrel under Wine uses it: Pelkor.exe and its DLLs
// copied into c:\tavrel of a Wine prefix of the test's own, started by a
// plain Win32 program with CreateProcess and waited for with
// WaitForSingleObject, as Tavrel does. The file it leaves must be the very
// bytes the Linux fetcher writes for the same page.
//
// HARVEX_WINDOWS_BUILD names the Windows build folder (dist/ with the
// fetcher, bin/ with the calling program); without it the test is skipped,
// unless HARVEX_REQUIRE_WINDOWS=1 says it must run.
#include "ChildRun.h"
#include "Fixtures.h"
#include "TestServer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Result = ChildBytes;

Result run(const QString &program, const QStringList &args, const QProcessEnvironment &env, int ms = 90000)
{
    return runChild(program, args, env, ms);
}

} // namespace

class TestTavrelCall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sameFileAsLinux_data();
    void sameFileAsLinux();

private:
    QProcessEnvironment wineEnvironment() const;

    QString m_wine;
    QString m_caller;
    QTemporaryDir m_prefix;
    QTemporaryDir m_work;
    TestServer m_http;
    TestServer m_https{TestServer::Scheme::Https};
};

QProcessEnvironment TestTavrelCall::wineEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WINEPREFIX"), m_prefix.path());
    env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    env.insert(QStringLiteral("HARVEX_DIALOGS"), QStringLiteral("stderr"));
    env.insert(QStringLiteral("HARVEX_HTTP_TIMEOUT"), QStringLiteral("20"));
    // Wine sees this machine's files on drive Z.
    env.insert(QStringLiteral("HARVEX_CA_BUNDLE"),
               QStringLiteral("z:") + QDir::toNativeSeparators(m_https.caFile()).replace(QLatin1Char('/'), QLatin1Char('\\')));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

void TestTavrelCall::initTestCase()
{
    const QString build = qEnvironmentVariable("HARVEX_WINDOWS_BUILD");
    const bool required = qEnvironmentVariable("HARVEX_REQUIRE_WINDOWS") == QLatin1String("1");
    m_wine = QStandardPaths::findExecutable(QStringLiteral("wine"));
    m_caller = build + QStringLiteral("/bin/tavrel_caller.exe");
    const QString dist = build + QStringLiteral("/dist");
    if (build.isEmpty() || m_wine.isEmpty() || !QFileInfo::exists(dist + QStringLiteral("/Pelkor.exe"))
        || !QFileInfo::exists(m_caller)) {
        if (required)
            QFAIL("the Windows build or Wine is missing");
        QSKIP("no Windows build with Wine here (sh tools/windows/build.sh makes one)");
    }
    QVERIFY(m_prefix.isValid() && m_work.isValid());
    QVERIFY(m_http.isRunning());
    QVERIFY(m_https.isRunning());
    for (TestServer *server : {&m_http, &m_https}) {
        server->serve(QStringLiteral("/sjis"), fixture(QStringLiteral("pages/sjis.html")));
        server->serve(QStringLiteral("/utf8"), fixture(QStringLiteral("pages/utf8.html")));
    }

    // A prefix of the test's own, with the fetcher where Tavrel keeps it.
    QProcessEnvironment env = wineEnvironment();
    const Result boot = run(QStandardPaths::findExecutable(QStringLiteral("wineboot")), {QStringLiteral("-i")}, env, 180000);
    QVERIFY2(boot.exitCode == 0, boot.err.constData());
    QVERIFY(copyTree(dist, m_prefix.path() + QStringLiteral("/drive_c/tavrel")));
}

void TestTavrelCall::cleanupTestCase()
{
    // Only this prefix's server: every prefix has its own.
    if (m_prefix.isValid() && QFileInfo::exists(m_prefix.path() + QStringLiteral("/drive_c")))
        run(QStandardPaths::findExecutable(QStringLiteral("wineserver")), {QStringLiteral("-k")}, wineEnvironment(), 30000);
}

void TestTavrelCall::sameFileAsLinux_data()
{
    QTest::addColumn<bool>("https");
    QTest::addColumn<QString>("path"); // empty: a server that is not there
    QTest::addColumn<QString>("method");
    QTest::newRow("Shift-JIS page") << false << "/sjis" << "GetPageDataByHTTP";
    QTest::newRow("UTF-8 page to Shift-JIS") << false << "/utf8" << "GetPageDataByHTTPUTF8";
    QTest::newRow("raw body") << false << "/utf8" << "GetPageDataByIdHTTP";
    QTest::newRow("HTTPS with an extra certificate") << true << "/utf8" << "GetPageDataByHTTPUTF8";
    QTest::newRow("no server") << false << "" << "GetPageDataByHTTP";
}

void TestTavrelCall::sameFileAsLinux()
{
    QFETCH(bool, https);
    QFETCH(QString, path);
    QFETCH(QString, method);
    const QString url = path.isEmpty() ? QStringLiteral("http://127.0.0.1:%1/page").arg(TestServer::unusedPort())
                                       : (https ? m_https : m_http).url(path);

    const QString linuxOut = m_work.filePath(QStringLiteral("linux.txt"));
    QFile::remove(linuxOut);
    QProcessEnvironment linuxEnv = QProcessEnvironment::systemEnvironment();
    linuxEnv.insert(QStringLiteral("HARVEX_DIALOGS"), QStringLiteral("stderr"));
    linuxEnv.insert(QStringLiteral("HARVEX_CA_BUNDLE"), m_https.caFile());
    linuxEnv.insert(QStringLiteral("XDG_STATE_HOME"), m_work.path());
    const Result onLinux = run(QStringLiteral(PELKOR_PATH), {url, linuxOut, method}, linuxEnv);
    QCOMPARE(onLinux.exitCode, 0);
    QFile expectedFile(linuxOut);
    QVERIFY(expectedFile.open(QIODevice::ReadOnly));
    const QByteArray expected = expectedFile.readAll();
    if (!path.isEmpty())
        QVERIFY(expected.size() > 100);

    const QString line = m_prefix.path() + QStringLiteral("/drive_c/tavrel/line.txt");
    QFile::remove(line);
    const Result onWine = run(m_wine,
                              {m_caller, QStringLiteral("c:\\tavrel\\Pelkor.exe"), url,
                               QStringLiteral("c:\\tavrel\\line.txt"), method},
                              wineEnvironment());
    QVERIFY2(onWine.exitCode == 0, onWine.err.constData());
    QCOMPARE(onWine.out, expected);
    QFile written(line);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), expected);
    // A failure is told in the same words.
    if (path.isEmpty())
        QCOMPARE(QString::fromUtf8(onWine.err).remove(QLatin1Char('\r')), QString::fromUtf8(onLinux.err));
}

QTEST_GUILESS_MAIN(TestTavrelCall)
#include "tst_tavrelcall.moc"
