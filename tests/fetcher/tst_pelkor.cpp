// Pelkor started as a real process against the local server, with a
// temporary prefix whose c: is a temporary folder: what lands in the output
// file, and what the user is told when it cannot.
#include "Fixtures.h"
#include "FolderLock.h"
#include "TempPrefix.h"
#include "TestServer.h"
#include "platform/Ansi.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {

struct Run {
    int exitCode = -1;
    QString messages;
};

Run pelkor(const TempPrefix &prefix, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = prefix.environment();
    env.insert(QStringLiteral("HARVEX_DIALOGS"), QStringLiteral("stderr"));
    env.insert(QStringLiteral("HARVEX_HTTP_TIMEOUT"), QStringLiteral("10"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PELKOR_PATH), args);
    Run r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.messages = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QString unreachableUrl()
{
    return QStringLiteral("http://127.0.0.1:%1/page").arg(TestServer::unusedPort());
}

} // namespace

class TestPelkor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void methods_data();
    void methods();
    void noArgumentsWritesEmptyDefaultLineFile();
    void outputWithoutFolderIsAPreparationError();
    void unreachableHost_data();
    void unreachableHost();
    void emptyUtf8PageStillWritesTheFile();
    void outputThatCannotBeWritten();
    void oldOutputThatCannotBeDeleted();

private:
    TestServer m_server;
};

void TestPelkor::initTestCase()
{
    QVERIFY(m_server.isRunning());
    m_server.serve(QStringLiteral("/sjis"), fixture(QStringLiteral("pages/sjis.html")));
    m_server.serve(QStringLiteral("/utf8"), fixture(QStringLiteral("pages/utf8.html")));
    m_server.serve(QStringLiteral("/empty"), QByteArray());
}

void TestPelkor::methods_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray sjis = fixture(QStringLiteral("pages/sjis.html"));
    const QByteArray utf8 = fixture(QStringLiteral("pages/utf8.html"));
    const QString out = QStringLiteral("c:\\a\\b\\c\\p.txt");
    QTest::newRow("GetPageDataByHTTP passes Shift-JIS through")
        << QStringList{"/sjis", out, "GetPageDataByHTTP"} << sjis + "\r\n";
    QTest::newRow("GetPageDataByHTTPUTF8 converts to Shift-JIS")
        << QStringList{"/utf8", out, "GetPageDataByHTTPUTF8"}
        << Platform::toAnsi(QString::fromUtf8(utf8)) + "\r\n";
    QTest::newRow("GetPageDataByIdHTTP keeps the raw body")
        << QStringList{"/utf8", out, "GetPageDataByIdHTTP"} << utf8;
    QTest::newRow("FileDownLoad keeps the raw body") << QStringList{"/utf8", out, "FileDownLoad"} << utf8;
    // Decoded as UTF-8 this page would change; the wrong case falls back to
    // the plain method, which leaves it as it is.
    QTest::newRow("method name in the wrong case takes the default")
        << QStringList{"/sjis", out, "getpagedatabyhttputf8"} << sjis + "\r\n";
    QTest::newRow("unknown method takes the default") << QStringList{"/sjis", out, "Curl"} << sjis + "\r\n";
    QTest::newRow("a fourth argument changes nothing")
        << QStringList{"/utf8", out, "FileDownLoad", "7203"} << utf8;
}

void TestPelkor::methods()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, expected);
    // The output folder is missing three levels deep and gets created.
    TempPrefix prefix;
    args[0] = m_server.url(args[0]);
    const Run r = pelkor(prefix, args);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.messages, QString());
    QCOMPARE(hostBytes(prefix.onC(QStringLiteral("a/b/c/p.txt"))), expected);
}

void TestPelkor::noArgumentsWritesEmptyDefaultLineFile()
{
    TempPrefix prefix;
    const Run r = pelkor(prefix, {});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.messages, QString());
    QCOMPARE(hostBytes(prefix.onC(QStringLiteral("tavrel/line.txt"))), QByteArray("\r\n"));
}

void TestPelkor::outputWithoutFolderIsAPreparationError()
{
    TempPrefix prefix;
    const int before = m_server.hits(QStringLiteral("/sjis"));
    const QString url = m_server.url(QStringLiteral("/sjis"));
    const Run r = pelkor(prefix, {url, QStringLiteral("p.txt"), QStringLiteral("GetPageDataByHTTPUTF8")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.messages, QStringLiteral("Error : Pelkor.exe\r\n") + url
                             + QStringLiteral("\r\np.txt\r\nGetPageDataByHTTPUTF8\n"));
    QCOMPARE(m_server.hits(QStringLiteral("/sjis")), before);
}

void TestPelkor::unreachableHost_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("GetPageDataByHTTP") << "GetPageDataByHTTP" << "" << QByteArray("\r\n");
    QTest::newRow("GetPageDataByHTTPUTF8")
        << "GetPageDataByHTTPUTF8" << QString::fromUtf8("GetPageDataByHTTPUTF8での指定 URLページデータの取得エラー\n")
        << QByteArray("<missing>");
    QTest::newRow("GetPageDataByIdHTTP") << "GetPageDataByIdHTTP" << "" << QByteArray("\r\n");
    QTest::newRow("FileDownLoad") << "FileDownLoad" << "" << QByteArray("\r\n");
}

void TestPelkor::unreachableHost()
{
    QFETCH(QString, method);
    QFETCH(QString, message);
    QFETCH(QByteArray, file);
    TempPrefix prefix;
    QDir().mkpath(prefix.onC(QStringLiteral("out")));
    QFile old(prefix.onC(QStringLiteral("out/p.txt")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old page");
    old.close();

    const Run r = pelkor(prefix, {unreachableUrl(), QStringLiteral("c:\\out\\p.txt"), method});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.messages, message);
    QCOMPARE(hostBytes(prefix.onC(QStringLiteral("out/p.txt"))), file);
}

void TestPelkor::emptyUtf8PageStillWritesTheFile()
{
    TempPrefix prefix;
    const Run r = pelkor(prefix, {m_server.url(QStringLiteral("/empty")), QStringLiteral("c:\\out\\e.txt"),
                                  QStringLiteral("GetPageDataByHTTPUTF8")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.messages, QString::fromUtf8("データ取得エラー\n"));
    QCOMPARE(hostBytes(prefix.onC(QStringLiteral("out/e.txt"))), QByteArray("\r\n"));
}

void TestPelkor::outputThatCannotBeWritten()
{
    TempPrefix prefix;
    // A folder stands where the file should go: nothing to delete, its
    // parent exists, but the file cannot be created.
    QDir().mkpath(prefix.onC(QStringLiteral("out/taken")));
    const Run r = pelkor(prefix, {m_server.url(QStringLiteral("/sjis")), QStringLiteral("c:\\out\\taken"),
                                  QStringLiteral("GetPageDataByHTTP")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.messages, QString::fromUtf8("c:\\out\\takenへのLine出力エラー\n"));
}

void TestPelkor::oldOutputThatCannotBeDeleted()
{
    TempPrefix prefix;
    const QString old = prefix.onC(QStringLiteral("out/p.txt"));
    put(old, "old page");
    // Held by another program on Windows; here the folder refuses to let
    // it go (as the superuser, only an immutable folder does).
    FolderLock lock(prefix.onC(QStringLiteral("out")));
    if (!lock.isLocked())
        QSKIP("this file system cannot lock a folder");
    const QString url = m_server.url(QStringLiteral("/sjis"));
    const Run r = pelkor(prefix, {url, QStringLiteral("c:\\out\\p.txt"), QStringLiteral("FileDownLoad")});
    lock.unlock();
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.messages, QStringLiteral("Error : Pelkor.exe\r\n") + url
                             + QStringLiteral("\r\nc:\\out\\p.txt\r\nFileDownLoad\n"));
    QCOMPARE(hostBytes(old), QByteArray("old page"));
}

QTEST_GUILESS_MAIN(TestPelkor)
#include "tst_pelkor.moc"
