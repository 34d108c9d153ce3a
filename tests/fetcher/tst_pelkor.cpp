// Pelkor started as a real process against the local server, with a
// temporary prefix whose c: is a temporary folder: what lands in the output
// file, and what the user is told when it cannot.
#include "Fixtures.h"
#include "FolderLock.h"
#include "TempPrefix.h"
#include "TestServer.h"
#include "platform/Ansi.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {

struct Run {
    int exitCode = -1;
    QString messages;
};

QProcessEnvironment pelkorEnvironment(const TempPrefix &prefix)
{
    QProcessEnvironment env = prefix.environment();
    env.insert(QStringLiteral("HARVEX_DIALOGS"), QStringLiteral("stderr"));
    env.insert(QStringLiteral("HARVEX_HTTP_TIMEOUT"), QStringLiteral("10"));
    return env;
}

// Runs Pelkor to its end; `program` and `lead` let a shell start it with a
// limit of its own.
Run pelkor(const TempPrefix &, const QStringList &args, const QProcessEnvironment &env,
           const QString &program = QStringLiteral(PELKOR_PATH), const QStringList &lead = {})
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, lead + args);
    Run r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.messages = QString::fromUtf8(p.readAllStandardError());
    return r;
}

Run pelkor(const TempPrefix &prefix, const QStringList &args)
{
    return pelkor(prefix, args, pelkorEnvironment(prefix));
}

// Every entry below `root`, as "folder/name".
QStringList entriesBelow(const QString &root)
{
    QStringList found;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(root).relativeFilePath(it.next());
    found.sort();
    return found;
}

const QStringList kMethods{QStringLiteral("GetPageDataByHTTP"), QStringLiteral("GetPageDataByHTTPUTF8"),
                           QStringLiteral("GetPageDataByIdHTTP"), QStringLiteral("FileDownLoad")};

bool writesText(const QString &method) { return method.startsWith(QLatin1String("GetPageDataByHTTP")); }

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
    void onlyWebAddresses_data();
    void onlyWebAddresses();
    void pageBeyondTheLimit_data();
    void pageBeyondTheLimit();
    void outOfMemoryIsTold();
    void outputStaysOnItsDrive();
    void killedWhileFetchingLeavesNoHalfFile_data();
    void killedWhileFetchingLeavesNoHalfFile();
    void displayThatIsNotThere();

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

void TestPelkor::onlyWebAddresses_data()
{
    QTest::addColumn<QString>("method");
    for (const QString &m : kMethods)
        QTest::newRow(qPrintable(m)) << m;
}

// A local file named on the command line is never copied into the output.
void TestPelkor::onlyWebAddresses()
{
    QFETCH(QString, method);
    TempPrefix prefix;
    const QString secret = prefix.onC(QStringLiteral("secret.txt"));
    put(secret, "secret contents");
    const Run r = pelkor(prefix, {QStringLiteral("file://") + secret, QStringLiteral("c:\\out\\p.txt"), method});
    QCOMPARE(r.exitCode, 0);
    const QByteArray out = hostBytes(prefix.onC(QStringLiteral("out/p.txt")));
    if (method == QLatin1String("GetPageDataByHTTPUTF8")) {
        QCOMPARE(r.messages, method + QStringLiteral("での指定 URLページデータの取得エラー\n"));
        QCOMPARE(out, QByteArray("<missing>"));
    } else {
        QCOMPARE(r.messages, QString());
        QCOMPARE(out, QByteArray("\r\n"));
    }
}

void TestPelkor::pageBeyondTheLimit_data() { onlyWebAddresses_data(); }

void TestPelkor::pageBeyondTheLimit()
{
    QFETCH(QString, method);
    TempPrefix prefix;
    m_server.serve(QStringLiteral("/large"), QByteArray(2000, 'x'));
    QProcessEnvironment env = pelkorEnvironment(prefix);
    env.insert(QStringLiteral("HARVEX_MAX_BODY"), QStringLiteral("1000"));
    const Run r = pelkor(prefix, {m_server.url(QStringLiteral("/large")), QStringLiteral("c:\\out\\p.txt"), method}, env);
    QCOMPARE(r.exitCode, 0);
    const QByteArray out = hostBytes(prefix.onC(QStringLiteral("out/p.txt")));
    if (method == QLatin1String("GetPageDataByHTTPUTF8"))
        QCOMPARE(out, QByteArray("<missing>"));
    else
        QCOMPARE(out, QByteArray("\r\n"));

    env.insert(QStringLiteral("HARVEX_MAX_BODY"), QStringLiteral("2000"));
    QCOMPARE(pelkor(prefix, {m_server.url(QStringLiteral("/large")), QStringLiteral("c:\\out\\p.txt"), method}, env)
                 .exitCode,
             0);
    QCOMPARE(hostBytes(prefix.onC(QStringLiteral("out/p.txt"))),
             QByteArray(2000, 'x') + (writesText(method) ? QByteArray("\r\n") : QByteArray()));
}

// With less memory than a page needs, Pelkor says so and ends; it does not
// abort without a word.
void TestPelkor::outOfMemoryIsTold()
{
    TempPrefix prefix;
    QProcessEnvironment env = pelkorEnvironment(prefix);
    // Its address space once started, read while it waits for a page.
    m_server.stall(QStringLiteral("/wait"), 3);
    QProcess waiting;
    waiting.setProcessEnvironment(env);
    waiting.start(QStringLiteral(PELKOR_PATH), {m_server.url(QStringLiteral("/wait")), QStringLiteral("c:\\w.txt")});
    QVERIFY(waiting.waitForStarted());
    QTest::qWait(1000);
    qint64 sizeKb = 0;
    QFile status(QStringLiteral("/proc/%1/status").arg(waiting.processId()));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmSize:"))
                sizeKb = line.mid(7).trimmed().split(' ').first().toLongLong();
    }
    waiting.kill();
    waiting.waitForFinished();
    if (sizeKb == 0)
        QSKIP("the size of a process cannot be read here");

    // A page of 64 MiB needs 128 MiB as text; 48 MiB more than it started
    // with cannot hold it.
    const QByteArray page(64 * 1024 * 1024, 'x');
    m_server.serve(QStringLiteral("/huge"), page, "application/octet-stream");
    env.insert(QStringLiteral("HARVEX_MAX_BODY"), QString::number(2 * page.size()));
    const QString limit = QString::number(sizeKb + 48 * 1024);
    const Run r = pelkor(prefix, {m_server.url(QStringLiteral("/huge")), QStringLiteral("c:\\out\\p.txt"),
                                  QStringLiteral("GetPageDataByHTTPUTF8")},
                         env, QStringLiteral("/bin/sh"),
                         {QStringLiteral("-c"), QStringLiteral("ulimit -v ") + limit + QStringLiteral(" && exec \"$0\" \"$@\""),
                          QStringLiteral(PELKOR_PATH)});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.messages, QStringLiteral("GetPageDataByHTTPUTF8での指定 URLページデータの取得エラー\r\nメモリが足りません\n"));
    QCOMPARE(hostBytes(prefix.onC(QStringLiteral("out/p.txt"))), QByteArray("<missing>"));
}

void TestPelkor::outputStaysOnItsDrive()
{
    TempPrefix prefix;
    const Run r = pelkor(prefix, {m_server.url(QStringLiteral("/sjis")),
                                  QStringLiteral("c:\\tavrel\\..\\..\\..\\up\\x.txt"), QStringLiteral("FileDownLoad")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.messages, QString());
    QCOMPARE(hostBytes(prefix.onC(QStringLiteral("up/x.txt"))), fixture(QStringLiteral("pages/sjis.html")));
#ifdef Q_OS_WIN
    return; // the rest of drive C is the system's there
#endif
    QCOMPARE(QDir(prefix.prefix()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("dosdevices"), QStringLiteral("drive_c")}));
}

void TestPelkor::killedWhileFetchingLeavesNoHalfFile_data() { onlyWebAddresses_data(); }

// Ending a stuck Pelkor from outside is how its callers deal with it: the
// output it leaves is then the whole page or nothing, never a part that
// looks like a page.
void TestPelkor::killedWhileFetchingLeavesNoHalfFile()
{
    QFETCH(QString, method);
    QByteArray page;
    for (int i = 0; page.size() < 4 * 1024 * 1024; ++i)
        page += "<tr><td>" + QByteArray::number(i) + "</td><td>1,234.5</td></tr>\r\n";
    m_server.trickle(QStringLiteral("/slow"), page, 256 * 1024, 20);
    const QByteArray whole = writesText(method) ? page + "\r\n" : page;
    const QString url = m_server.url(QStringLiteral("/slow"));
    int absent = 0;
    for (int delay : {30, 80, 130, 180, 230, 280, 330, 380, 600, 1500}) {
        TempPrefix prefix;
        put(prefix.onC(QStringLiteral("out/p.txt")), "old page");
        QProcess p;
        p.setProcessEnvironment(pelkorEnvironment(prefix));
        p.start(QStringLiteral(PELKOR_PATH), {url, QStringLiteral("c:\\out\\p.txt"), method});
        QVERIFY(p.waitForStarted());
        p.waitForFinished(delay);
        p.kill();
        p.waitForFinished();
        const QByteArray out = hostBytes(prefix.onC(QStringLiteral("out/p.txt")));
        // Killed before it began, the old file is still there.
        if (out == "<missing>")
            ++absent;
        else if (out != whole && out != "old page")
            QFAIL(qPrintable(QStringLiteral("killed after %1 ms, the output holds %2 bytes").arg(delay).arg(out.size())));
        // Nor is anything else left beside it.
        QStringList left = entriesBelow(prefix.onC(QStringLiteral("out")));
#ifdef Q_OS_WIN
        // Except, on Windows, the part the killed fetcher was writing,
        // which the next fetch of the same file takes away.
        left.removeIf([](const QString &name) {
            return QRegularExpression(QStringLiteral("^p\\.txt\\.~part-\\w{6}$")).match(name).hasMatch();
        });
        p.start(QStringLiteral(PELKOR_PATH), {m_server.url(QStringLiteral("/sjis")), QStringLiteral("c:\\out\\p.txt"), method});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(entriesBelow(prefix.onC(QStringLiteral("out"))), QStringList{QStringLiteral("p.txt")});
#endif
        QVERIFY2(left.isEmpty() || left == QStringList{QStringLiteral("p.txt")}, qPrintable(left.join(' ')));
    }
    // Some kills came in the middle of the page.
    QVERIFY(absent > 0);
}

// DISPLAY names an X server that is not there (it has gone, or never was):
// nobody can see a box, so the text goes to standard error as without a
// display, and the run goes on.
void TestPelkor::displayThatIsNotThere()
{
    int n = 917;
    while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
        ++n;
    TempPrefix prefix;
    QProcessEnvironment env = prefix.environment();
    env.remove(QStringLiteral("HARVEX_DIALOGS"));
#ifdef Q_OS_WIN
    // Windows always has a screen; Qt's platform without one is the case
    // there in which a box would wait for nobody.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
#else
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(n));
#endif
    const Run r = pelkor(prefix, {unreachableUrl(), QStringLiteral("c:\\out\\p.txt"), QStringLiteral("GetPageDataByHTTPUTF8")},
                         env);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.messages, QStringLiteral("GetPageDataByHTTPUTF8での指定 URLページデータの取得エラー\n"));
}

QTEST_GUILESS_MAIN(TestPelkor)
#include "tst_pelkor.moc"
