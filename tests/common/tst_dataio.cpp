// Page retrieval against a local server: decodings, where each page lands,
// the exact bytes of the files, and what the user is shown on each failure.
#include "DataIO.h"
#include "FakeForm.h"
#include "Outcome.h"
#include "RunLog.h"
#include "Fixtures.h"
#include "ScriptedUi.h"
#include "TempPrefix.h"
#include "TestServer.h"
#include "platform/Ansi.h"
#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QtTest>

namespace {

// The text of the fixture pages; U+FF5E and U+FF0D are the two characters
// where code page 932 and plain Shift-JIS part ways.
const QString kPage = QString::fromUtf8(
    "<html><head><meta charset=\"Shift_JIS\"></head>\n<body>\n<p>日経平均株価 ３８，７５０円\uFF5E\uFF0D</p>\n"
    "<p>C:\\tavrel\\表示</p>\n</body></html>\n");
QString utf8PageText()
{
    return QString(kPage).replace(QStringLiteral("Shift_JIS"), QStringLiteral("UTF-8")).replace(
        QStringLiteral("\n"), QStringLiteral("\r\n"));
}
QString utf16PageText() { return QString(kPage).replace(QStringLiteral("Shift_JIS"), QStringLiteral("UTF-16")); }
const QString kLacking = QString::fromUtf8("<p>Caf\u00e9 \U0001F600 \u2460</p>\n");
// What code page 932 keeps of it: the accented letter and the emoji are lost,
// the circled digit is one of its own characters (0x8740).
const QByteArray kLackingAnsi("<p>Caf? ? \x87\x40</p>\n");

const qsizetype kPageSjisSize = fixture(QStringLiteral("pages/sjis.html")).size();

// `when` in one of the forms of a date HTTP allows.
QByteArray httpDate(const QString &form, const QDateTime &when)
{
    const QLocale c = QLocale::c();
    if (form == QLatin1String("RFC 850"))
        return c.toString(when, QStringLiteral("dddd, dd-MMM-yy hh:mm:ss 'GMT'")).toLatin1();
    if (form == QLatin1String("asctime"))
        return (c.toString(when, QStringLiteral("ddd MMM ")) + QString::number(when.date().day()).rightJustified(2)
                + c.toString(when, QStringLiteral(" hh:mm:ss yyyy")))
            .toLatin1();
    return c.toString(when, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}

QString unreachableUrl()
{
    return QStringLiteral("http://127.0.0.1:%1/page").arg(TestServer::unusedPort());
}

} // namespace

class TestDataIO : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void ansiAndUtf8Fetch_data();
    void ansiAndUtf8Fetch();
    void emptyBodyIsAFetchError();
    void failedRequests();
    void fileDownLoadFileModeKeepsRawBytes_data();
    void fileDownLoadFileModeKeepsRawBytes();
    void fileDownLoadLineFileMode_data();
    void fileDownLoadLineFileMode();
    void lineFileFollowsTextFolderDrive();
    void idHttpFileMode();
    void idHttpLineFileModeKeepsRawFile();
    void idHttpCannotCreateFile();
    void generateStreamWritesRawOrThrows();
    void httpsWithTestCertificate();
    void redirectsAreFollowed();
    void stalledServerTimesOut();
    void onlyWebAddresses_data();
    void onlyWebAddresses();
    void bodiesAreBounded_data();
    void bodiesAreBounded();
    void pagesArrivingInPieces_data();
    void pagesArrivingInPieces();
    void pagesOfOneSiteShareAConnection_data();
    void pagesOfOneSiteShareAConnection();
    void momentaryFailuresAreTriedAgain_data();
    void momentaryFailuresAreTriedAgain();
    void pauseAskedForAsADate_data();
    void pauseAskedForAsADate();
    void fetchesAreLogged();
    void addressesInTheLog_data();
    void addressesInTheLog();
    void runLogStaysSmall();
    void keptPageIsTheBytesThatArrived();
    void keptPagesAreBoundedBySize();
    void keptPagesLinkedElsewhereSpareTheUsersFiles();

private:
    TestServer m_server;
};

void TestDataIO::initTestCase()
{
    QVERIFY(m_server.isRunning());
    m_server.serve(QStringLiteral("/sjis"), fixture(QStringLiteral("pages/sjis.html")), "text/html; charset=Shift_JIS");
    m_server.serve(QStringLiteral("/utf8"), fixture(QStringLiteral("pages/utf8.html")), "text/html; charset=UTF-8");
    m_server.serve(QStringLiteral("/lacking"), fixture(QStringLiteral("pages/utf8-lacking.html")));
    m_server.serve(QStringLiteral("/utf16"), fixture(QStringLiteral("pages/utf16le-bom.html")));
    m_server.serve(QStringLiteral("/empty"), QByteArray());
    m_server.serve(QStringLiteral("/missing"), QByteArray("<html>not here</html>"), "text/html", 404);
    m_server.breakOff(QStringLiteral("/broken"), QByteArray("<html>first part"));
}

void TestDataIO::ansiAndUtf8Fetch_data()
{
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ansi: Shift-JIS page") << false << "/sjis" << kPage;
    QTest::newRow("ansi: error status body is the page") << false << "/missing" << "<html>not here</html>";
    QTest::newRow("utf8: line breaks kept as sent") << true << "/utf8" << utf8PageText();
    QTest::newRow("utf8: characters code page 932 lacks survive") << true << "/lacking" << kLacking;
    QTest::newRow("utf8: error status body is the page") << true << "/missing" << "<html>not here</html>";
}

void TestDataIO::ansiAndUtf8Fetch()
{
    QFETCH(bool, utf8);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    ScriptedUi ui;
    const QString url = m_server.url(path);
    QCOMPARE(utf8 ? GetPageDataByHTTPUTF8(url) : GetPageDataByHTTP(url), expected);
    QVERIFY(ui.shown.isEmpty());
    QCOMPARE(ui.beeps, 0);
}

void TestDataIO::emptyBodyIsAFetchError()
{
    ScriptedUi ui;
    QCOMPARE(GetPageDataByHTTPUTF8(m_server.url(QStringLiteral("/empty"))), QString());
    QCOMPARE(ui.texts(), QStringList{QStringLiteral("データ取得エラー")});
    QCOMPARE(ui.beeps, 1);

    ui.clear();
    QCOMPARE(GetPageDataByHTTP(m_server.url(QStringLiteral("/empty"))), QString());
    QVERIFY(ui.shown.isEmpty());
}

void TestDataIO::failedRequests()
{
    TempPrefix prefix;
    ScriptedUi ui;
    const QString url = unreachableUrl();

    QCOMPARE(GetPageDataByHTTP(url), QString());
    QCOMPARE(GetPageDataByHTTP(QString()), QString());
    QCOMPARE(FileDownLoad(QStringLiteral("c:\\out.txt"), url), QString());
    QVERIFY(!QFile::exists(prefix.onC(QStringLiteral("out.txt"))));
    bool threw = false;
    try {
        GetPageDataByHTTPUTF8(url);
    } catch (const DataIOError &e) {
        threw = true;
        QCOMPARE(e.typeName(), QString::fromLatin1(kHttpClientError));
        QVERIFY(!e.message().isEmpty());
    }
    QVERIFY(threw);
    QVERIFY(ui.shown.isEmpty());
    QCOMPARE(ui.beeps, 0);
}

void TestDataIO::fileDownLoadFileModeKeepsRawBytes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("fixtureName");
    QTest::newRow("UTF-8 with CR LF") << "/utf8" << "utf8.html";
    QTest::newRow("UTF-16 with its mark") << "/utf16" << "utf16le-bom.html";
    QTest::newRow("Shift-JIS") << "/sjis" << "sjis.html";
}

void TestDataIO::fileDownLoadFileModeKeepsRawBytes()
{
    QFETCH(QString, path);
    QFETCH(QString, fixtureName);
    TempPrefix prefix;
    ScriptedUi ui;
    QDir().mkpath(prefix.onC(QStringLiteral("Tavrel")));
    // The folder exists as "Tavrel"; the name given spells it otherwise.
    const QString fname = QStringLiteral("c:\\TAVREL\\page.htm");
    QCOMPARE(FileDownLoad(fname, m_server.url(path)), fname);
    QCOMPARE(hostBytes(prefix.onC(QStringLiteral("Tavrel/page.htm"))), fixture(QStringLiteral("pages/") + fixtureName));
    QVERIFY(ui.shown.isEmpty());
}

void TestDataIO::fileDownLoadLineFileMode_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("lineFile");
    QTest::newRow("UTF-8 page ends up in code page 932")
        << "/utf8" << utf8PageText() << Platform::toAnsi(utf8PageText()) + "\r\n";
    QTest::newRow("characters the code page lacks are lost in the file")
        << "/lacking" << kLacking << kLackingAnsi + "\r\n";
    QTest::newRow("a UTF-16 mark decides the decoding")
        << "/utf16" << utf16PageText() << Platform::toAnsi(utf16PageText()) + "\r\n";
}

void TestDataIO::fileDownLoadLineFileMode()
{
    QFETCH(QString, path);
    QFETCH(QString, text);
    QFETCH(QByteArray, lineFile);
    TempPrefix prefix;
    ScriptedUi ui;
    QDir().mkpath(prefix.onC(QStringLiteral("tavrel")));
    DataIO::setTextFolderSource([] { return QStringLiteral("c:\\tavrel\\textdata"); });
    QCOMPARE(FileDownLoad(QString(), m_server.url(path)), text);
    QCOMPARE(hostBytes(prefix.onC(QStringLiteral("tavrel/line.txt"))), lineFile);
    QVERIFY(ui.shown.isEmpty());
    DataIO::setTextFolderSource({});
}

void TestDataIO::lineFileFollowsTextFolderDrive()
{
    TempPrefix prefix;
    ScriptedUi ui;
    const QString driveD = prefix.addDrive(QLatin1Char('d'));
    if (driveD.isEmpty())
        QSKIP("no drive of its own can be made here");
    QDir().mkpath(driveD + QStringLiteral("/Tavrel"));
    DataIO::setTextFolderSource([] { return QStringLiteral("D:\\market\\text"); });
    QCOMPARE(DataIO::defaultLineFile(), QStringLiteral("D:\\Tavrel\\line.txt"));

    // An empty page still rewrites the line file, then it is reported.
    QCOMPARE(FileDownLoad(QString(), m_server.url(QStringLiteral("/empty"))), QString());
    QCOMPARE(hostBytes(driveD + QStringLiteral("/Tavrel/line.txt")), QByteArray("\r\n"));
    QCOMPARE(ui.texts(), QStringList{QStringLiteral("データ取得エラー")});
    QCOMPARE(ui.beeps, 1);

    // No text folder: no line file name, so the save fails quietly.
    ui.clear();
    DataIO::setTextFolderSource([] { return QString(); });
    QCOMPARE(DataIO::defaultLineFile(), QString());
    QCOMPARE(FileDownLoad(QString(), m_server.url(QStringLiteral("/sjis"))), QString());
    QVERIFY(ui.shown.isEmpty());
    DataIO::setTextFolderSource({});
}

void TestDataIO::idHttpFileMode()
{
    TempPrefix prefix;
    ScriptedUi ui;
    const QString fname = QStringLiteral("c:\\id.htm");
    const QString host = prefix.onC(QStringLiteral("id.htm"));

    QCOMPARE(GetPageDataByIdHTTP(fname, m_server.url(QStringLiteral("/utf8"))), fname);
    QCOMPARE(hostBytes(host), fixture(QStringLiteral("pages/utf8.html")));

    // A failed request leaves the file created and empty: never the part
    // of a body that happened to arrive, which would pass for a page.
    QCOMPARE(GetPageDataByIdHTTP(fname, unreachableUrl()), QString());
    QCOMPARE(hostBytes(host), QByteArray());
    QCOMPARE(GetPageDataByIdHTTP(fname, m_server.url(QStringLiteral("/utf8"))), fname);
    QCOMPARE(GetPageDataByIdHTTP(fname, m_server.url(QStringLiteral("/missing"))), QString());
    QCOMPARE(hostBytes(host), QByteArray());
    QCOMPARE(GetPageDataByIdHTTP(fname, m_server.url(QStringLiteral("/broken"))), QString());
    QCOMPARE(hostBytes(host), QByteArray());
    QVERIFY(ui.shown.isEmpty());
}

void TestDataIO::idHttpLineFileModeKeepsRawFile()
{
    TempPrefix prefix;
    ScriptedUi ui;
    QDir().mkpath(prefix.onC(QStringLiteral("Tavrel")));
    DataIO::setTextFolderSource([] { return QStringLiteral("c:\\tavrel\\textdata"); });
    QCOMPARE(GetPageDataByIdHTTP(QString(), m_server.url(QStringLiteral("/lacking"))),
             Platform::fromAnsi(kLackingAnsi));
    QCOMPARE(hostBytes(prefix.onC(QStringLiteral("Tavrel/line.txt"))), fixture(QStringLiteral("pages/utf8-lacking.html")));
    QVERIFY(ui.shown.isEmpty());
    DataIO::setTextFolderSource({});
}

void TestDataIO::idHttpCannotCreateFile()
{
    TempPrefix prefix;
    ScriptedUi ui;
    // Drive Q: is not in the prefix, so the file cannot be created and
    // nothing is requested.
    const int before = m_server.hits(QStringLiteral("/utf8"));
    QCOMPARE(GetPageDataByIdHTTP(QStringLiteral("q:\\x\\id.htm"), m_server.url(QStringLiteral("/utf8"))),
             QString());
    QCOMPARE(ui.shown.size(), 1);
    QVERIFY2(ui.shown.first().text.startsWith(QStringLiteral("EFCreateError: ")), qPrintable(ui.shown.first().text));
    QVERIFY(ui.shown.first().text.contains(QStringLiteral("q:\\x\\id.htm")));
    QCOMPARE(m_server.hits(QStringLiteral("/utf8")), before);
}

void TestDataIO::generateStreamWritesRawOrThrows()
{
    TempPrefix prefix;
    ScriptedUi ui;
    generateStream(QStringLiteral("c:\\g.htm"), m_server.url(QStringLiteral("/utf16")));
    QCOMPARE(hostBytes(prefix.onC(QStringLiteral("g.htm"))), fixture(QStringLiteral("pages/utf16le-bom.html")));
    QVERIFY_THROWS_EXCEPTION(DataIOError, generateStream(QStringLiteral("c:\\g2.htm"), unreachableUrl()));
    QVERIFY(!QFile::exists(prefix.onC(QStringLiteral("g2.htm"))));
    QVERIFY(ui.shown.isEmpty());
}

void TestDataIO::httpsWithTestCertificate()
{
    if (!TestServer::hasHttps())
        QSKIP("the test server has no TLS in this build");
    TestServer tls(TestServer::Scheme::Https);
    QVERIFY(tls.isRunning());
    tls.serve(QStringLiteral("/utf8"), fixture(QStringLiteral("pages/utf8.html")));
    ScriptedUi ui;
    // Certificates are verified: unknown to the client, the page is refused.
    qunsetenv("HARVEX_CA_BUNDLE");
    QVERIFY_THROWS_EXCEPTION(DataIOError, GetPageDataByHTTPUTF8(tls.url(QStringLiteral("/utf8"))));
    QCOMPARE(GetPageDataByHTTP(tls.url(QStringLiteral("/utf8"))), QString());

    qputenv("HARVEX_CA_BUNDLE", tls.caFile().toLocal8Bit());
    QCOMPARE(GetPageDataByHTTPUTF8(tls.url(QStringLiteral("/utf8"))), utf8PageText());
    qunsetenv("HARVEX_CA_BUNDLE");
    QVERIFY(ui.shown.isEmpty());
}

void TestDataIO::redirectsAreFollowed()
{
    m_server.redirect(QStringLiteral("/moved"), m_server.url(QStringLiteral("/sjis")));
    QCOMPARE(GetPageDataByHTTP(m_server.url(QStringLiteral("/moved"))), kPage);
}

void TestDataIO::stalledServerTimesOut()
{
    m_server.stall(QStringLiteral("/stall"), 3);
    qputenv("HARVEX_HTTP_TIMEOUT", "1");
    ScriptedUi ui;
    QCOMPARE(GetPageDataByHTTP(m_server.url(QStringLiteral("/stall"))), QString());
    QVERIFY_THROWS_EXCEPTION(DataIOError, GetPageDataByHTTPUTF8(m_server.url(QStringLiteral("/stall"))));
    qunsetenv("HARVEX_HTTP_TIMEOUT");
}

void TestDataIO::onlyWebAddresses_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("reason");
    // A file of the test's own stands for any local file a page or a caller
    // could name.
    QTest::newRow("local file") << "file://%file" << "file";
    QTest::newRow("local file, scheme in capitals") << "FILE://%file" << "file";
    QTest::newRow("gopher to a local port") << "gopher://127.0.0.1:%port/_GET%20/sjis" << "gopher";
    QTest::newRow("dict") << "dict://127.0.0.1:%port/d:x" << "dict";
    QTest::newRow("telnet") << "telnet://127.0.0.1:%port" << "telnet";
    QTest::newRow("ftp") << "ftp://127.0.0.1:%port/x" << "ftp";
    QTest::newRow("redirect to a local file") << "http://127.0.0.1:%port/to-file" << "file";
    QTest::newRow("redirect to gopher") << "http://127.0.0.1:%port/to-gopher" << "gopher";
}

void TestDataIO::onlyWebAddresses()
{
    QFETCH(QString, url);
    QFETCH(QString, reason);
    TempPrefix prefix;
    ScriptedUi ui;
    const QString secret = prefix.onC(QStringLiteral("secret.txt"));
    put(secret, "secret contents");
    m_server.redirect(QStringLiteral("/to-file"), QStringLiteral("file://") + secret);
    m_server.redirect(QStringLiteral("/to-gopher"), m_server.url(QStringLiteral("/sjis")).replace(0, 4, QStringLiteral("gopher")));
    url.replace(QStringLiteral("%file"), secret).replace(QStringLiteral("%port"), QString::number(m_server.port()));
    const int before = m_server.hits(QStringLiteral("/sjis"));
    const QString because = QStringLiteral("対応していないURLです: ") + reason;

    QCOMPARE(GetPageDataByHTTP(url), QString());
    try {
        GetPageDataByHTTPUTF8(url);
        QFAIL("a refused address was fetched");
    } catch (const DataIOError &e) {
        QCOMPARE(e.message(), because);
    }
    try {
        generateStream(QStringLiteral("c:\\g.htm"), url);
        QFAIL("a refused address was fetched");
    } catch (const DataIOError &e) {
        QCOMPARE(e.message(), because);
    }
    QCOMPARE(FileDownLoad(QStringLiteral("c:\\f.htm"), url), QString());
    QCOMPARE(GetPageDataByIdHTTP(QStringLiteral("c:\\i.htm"), url), QString());
    QCOMPARE(hostBytes(prefix.onC(QStringLiteral("f.htm"))), QByteArray("<missing>"));
    QCOMPARE(hostBytes(prefix.onC(QStringLiteral("g.htm"))), QByteArray("<missing>"));
    QCOMPARE(hostBytes(prefix.onC(QStringLiteral("i.htm"))), QByteArray());
    QVERIFY(ui.shown.isEmpty());
    QCOMPARE(m_server.hits(QStringLiteral("/sjis")), before);
}

void TestDataIO::bodiesAreBounded_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("fits");
    QTest::newRow("exactly the limit") << "/limit" << true;
    QTest::newRow("one byte more, length announced") << "/over" << false;
    QTest::newRow("one byte more, length not announced") << "/over-unannounced" << false;
    QTest::newRow("small compressed answer unpacking beyond the limit") << "/bomb" << false;
}

void TestDataIO::bodiesAreBounded()
{
    QFETCH(QString, path);
    QFETCH(bool, fits);
    constexpr int kLimit = 100000;
    const QByteArray atLimit(kLimit, 'x');
    m_server.serve(QStringLiteral("/limit"), atLimit);
    m_server.serve(QStringLiteral("/over"), atLimit + 'y');
    m_server.trickle(QStringLiteral("/over-unannounced"), atLimit + 'y', 4096, 0);
    // zlib's stream of a long run of one byte: a few hundred bytes on the
    // wire for a hundred times the limit.
    const QByteArray bomb = qCompress(QByteArray(100 * kLimit, 'x'), 9).mid(4);
    QVERIFY(bomb.size() < kLimit / 10);
    m_server.serveEncoded(QStringLiteral("/bomb"), bomb, "deflate");

    TempPrefix prefix;
    ScriptedUi ui;
    qputenv("HARVEX_MAX_BODY", QByteArray::number(kLimit));
    const QString url = m_server.url(path);
    const QString old = prefix.onC(QStringLiteral("old.htm"));
    put(old, "old page");
    if (fits) {
        QCOMPARE(GetPageDataByHTTP(url).size(), kLimit);
        QCOMPARE(GetPageDataByHTTPUTF8(url).size(), kLimit);
        QCOMPARE(FileDownLoad(QStringLiteral("c:\\old.htm"), url), QStringLiteral("c:\\old.htm"));
        QCOMPARE(hostBytes(old), atLimit);
    } else {
        QCOMPARE(GetPageDataByHTTP(url), QString());
        try {
            GetPageDataByHTTPUTF8(url);
            QFAIL("a page beyond the limit was taken");
        } catch (const DataIOError &e) {
            QCOMPARE(e.message(), QStringLiteral("ページが大きすぎます（上限 100000 バイト）"));
        }
        // A download stopped at the limit leaves the old file as it was.
        QCOMPARE(FileDownLoad(QStringLiteral("c:\\old.htm"), url), QString());
        QCOMPARE(hostBytes(old), QByteArray("old page"));
        QCOMPARE(GetPageDataByIdHTTP(QStringLiteral("c:\\id.htm"), url), QString());
        QCOMPARE(hostBytes(prefix.onC(QStringLiteral("id.htm"))), QByteArray());
        QVERIFY_THROWS_EXCEPTION(DataIOError, generateStream(QStringLiteral("c:\\g.htm"), url));
        QCOMPARE(hostBytes(prefix.onC(QStringLiteral("g.htm"))), QByteArray("<missing>"));
    }
    qunsetenv("HARVEX_MAX_BODY");
    QVERIFY(ui.shown.isEmpty());
}

void TestDataIO::pagesArrivingInPieces_data()
{
    QTest::addColumn<int>("pieceSize");
    QTest::newRow("one byte at a time") << 1;
    QTest::newRow("two bytes") << 2;
    QTest::newRow("three bytes") << 3;
    QTest::newRow("seven bytes") << 7;
}

// The page is decoded while it arrives: a character cut between two pieces
// (a Shift-JIS pair, a UTF-8 sequence, a broken one) gives the same text as
// the whole body decoded at once.
void TestDataIO::pagesArrivingInPieces()
{
    QFETCH(int, pieceSize);
    const QByteArray sjis = fixture(QStringLiteral("pages/sjis.html"))
        + QByteArray("\x82\xa0\x82 lone lead\x82\x0a\xa0\xdf\x85\x40 unassigned \xfd\xfe end\x81");
    const QByteArray utf8 = fixture(QStringLiteral("pages/utf8-lacking.html"))
        + QByteArray("cut \xe3\x81 short \xf0\x9f\x98 bad \xc0\x80 \xff end \xe3\x81");
    const QString sjisPath = QStringLiteral("/pieces-sjis-%1").arg(pieceSize);
    const QString utf8Path = QStringLiteral("/pieces-utf8-%1").arg(pieceSize);
    m_server.trickle(sjisPath, sjis, pieceSize, 1);
    m_server.trickle(utf8Path, utf8, pieceSize, 1);
    ScriptedUi ui;
    QCOMPARE(GetPageDataByHTTP(m_server.url(sjisPath)), Platform::fromAnsi(sjis));
    QCOMPARE(GetPageDataByHTTPUTF8(m_server.url(utf8Path)), QString::fromUtf8(utf8));
}

void TestDataIO::pagesOfOneSiteShareAConnection_data()
{
    QTest::addColumn<bool>("https");
    QTest::newRow("http") << false;
    QTest::newRow("https") << true;
}

// A run reads page after page from one site: one connection (and one TLS
// handshake) serves them all.
void TestDataIO::pagesOfOneSiteShareAConnection()
{
    QFETCH(bool, https);
    if (https && !TestServer::hasHttps())
        QSKIP("the test server has no TLS in this build");
    TestServer server(https ? TestServer::Scheme::Https : TestServer::Scheme::Http);
    QVERIFY(server.isRunning());
    server.serve(QStringLiteral("/a"), fixture(QStringLiteral("pages/sjis.html")));
    server.serve(QStringLiteral("/b"), fixture(QStringLiteral("pages/utf8.html")));
    TempPrefix prefix;
    ScriptedUi ui;
    if (https)
        qputenv("HARVEX_CA_BUNDLE", server.caFile().toLocal8Bit());
    QCOMPARE(GetPageDataByHTTP(server.url(QStringLiteral("/a"))), kPage);
    QCOMPARE(GetPageDataByHTTPUTF8(server.url(QStringLiteral("/b"))), utf8PageText());
    QCOMPARE(FileDownLoad(QStringLiteral("c:\\a.htm"), server.url(QStringLiteral("/a"))), QStringLiteral("c:\\a.htm"));
    QCOMPARE(GetPageDataByIdHTTP(QStringLiteral("c:\\b.htm"), server.url(QStringLiteral("/b"))), QStringLiteral("c:\\b.htm"));
    qunsetenv("HARVEX_CA_BUNDLE");
    QCOMPARE(server.hits(QStringLiteral("/a")) + server.hits(QStringLiteral("/b")), 4);
    QCOMPARE(server.connections(), 1);
}

void TestDataIO::momentaryFailuresAreTriedAgain_data()
{
    using Answers = QList<TestServer::Answer>;
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("page");       // what the page-text fetch returns
    QTest::addColumn<bool>("fileFetchOk");   // whether the file fetch succeeds
    QTest::addColumn<QStringList>("pauses"); // the log's retry lines, pause included

    QTest::newRow("busy, then the page")
        << Answers{{503, "busy", {}}, {200, "the page", {}}} << 2 << "the page" << true
        << QStringList{QString::fromUtf8("再試行 1/2 127.0.0.1 HTTP 503 (2000 ms 後)")};
    QTest::newRow("too many requests, with the pause asked for")
        << Answers{{429, "slow down", "1"}, {200, "the page", {}}} << 2 << "the page" << true
        << QStringList{QString::fromUtf8("再試行 1/2 127.0.0.1 HTTP 429 (1000 ms 後)")};
    QTest::newRow("a pause asked for in words it cannot read")
        << Answers{{503, "busy", "Sun, 30 Feb 2025 08:00:00 GMT"}, {200, "the page", {}}} << 2 << "the page" << true
        << QStringList{QString::fromUtf8("再試行 1/2 127.0.0.1 HTTP 503 (2000 ms 後)")};
    QTest::newRow("a pause asked for beyond a minute")
        << Answers{{503, "busy", "3600"}, {502, "gateway", {}}, {200, "the page", {}}} << 3 << "the page" << true
        << QStringList{QString::fromUtf8("再試行 1/2 127.0.0.1 HTTP 503 (60000 ms 後)"),
                       QString::fromUtf8("再試行 2/2 127.0.0.1 HTTP 502 (6000 ms 後)")};
    // Every try failed: what the page-text fetch has is the last answer,
    // and the file fetch, to which an error status is a failure, fails.
    QTest::newRow("busy three times") << Answers{{503, "busy", {}}} << 3 << "busy" << false
                                      << QStringList{QString::fromUtf8("再試行 1/2 127.0.0.1 HTTP 503 (2000 ms 後)"),
                                                     QString::fromUtf8("再試行 2/2 127.0.0.1 HTTP 503 (6000 ms 後)")};
    QTest::newRow("not found is not tried again") << Answers{{404, "not here", {}}} << 1 << "not here" << false
                                                  << QStringList{};
}

void TestDataIO::momentaryFailuresAreTriedAgain()
{
    using Answers = QList<TestServer::Answer>;
    QFETCH(Answers, answers);
    QFETCH(int, requests);
    QFETCH(QString, page);
    QFETCH(bool, fileFetchOk);
    QFETCH(QStringList, pauses);
    TempPrefix prefix;
    ScriptedUi ui;
    QStringList told;
    DataIO::setRetryReporter([&told](const QString &note) { told << note; });
    const QString path = QStringLiteral("/turns-%1").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));

    m_server.answerInTurn(path, answers);
    const int before = m_server.hits(path);
    QCOMPARE(GetPageDataByHTTPUTF8(m_server.url(path)), page);
    QCOMPARE(m_server.hits(path) - before, requests);

    m_server.answerInTurn(path, answers);
    QCOMPARE(GetPageDataByIdHTTP(QStringLiteral("c:\\p.htm"), m_server.url(path)),
             fileFetchOk ? QStringLiteral("c:\\p.htm") : QString());
    QCOMPARE(hostBytes(prefix.onC(QStringLiteral("p.htm"))), fileFetchOk ? QByteArray("the page") : QByteArray());
    DataIO::setRetryReporter({});

    // The prompt line was told of each pause, and the log of its length.
    QStringList notes;
    for (const QString &p : pauses)
        notes << p.section(QStringLiteral(" ("), 0, 0);
    QCOMPARE(told, notes + notes);
    const QString log = QString::fromUtf8(hostBytes(prefix.stateFolder() + QStringLiteral("/harvex.log")));
    for (const QString &p : pauses)
        QCOMPARE(log.count(p), 2);
    QVERIFY(ui.shown.isEmpty());
}

void TestDataIO::pauseAskedForAsADate_data()
{
    QTest::addColumn<QString>("form");    // of the date in Retry-After
    QTest::addColumn<int>("aheadSeconds"); // how far ahead of now it lies
    QTest::addColumn<int>("pauseMs");      // the pause the log shows, to a second
    QTest::newRow("fixed form") << "IMF-fixdate" << 30 << 30000;
    QTest::newRow("RFC 850 form") << "RFC 850" << 30 << 30000;
    QTest::newRow("asctime form") << "asctime" << 30 << 30000;
    QTest::newRow("a date gone by") << "IMF-fixdate" << -3600 << 0;
    QTest::newRow("a date beyond a minute") << "IMF-fixdate" << 3600 << 60000;
}

// A server that asks for a pause until a date gets it, whichever form of
// date it writes; the pauses of the tests are scaled to nothing, so only the
// log's note of the pause shows its length.
void TestDataIO::pauseAskedForAsADate()
{
    QFETCH(QString, form);
    QFETCH(int, aheadSeconds);
    QFETCH(int, pauseMs);
    TempPrefix prefix;
    ScriptedUi ui;
    const QString path = QStringLiteral("/date-") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    // Half a second more, since the date drops the milliseconds.
    const QDateTime when = QDateTime::currentDateTimeUtc().addMSecs(aheadSeconds * 1000 + 500);
    m_server.answerInTurn(path, {{503, "busy", httpDate(form, when)}, {200, "the page", {}}});

    QCOMPARE(GetPageDataByHTTPUTF8(m_server.url(path)), QStringLiteral("the page"));

    const QString log = QString::fromUtf8(hostBytes(prefix.stateFolder() + QStringLiteral("/harvex.log")));
    const QRegularExpressionMatch note =
        QRegularExpression(QString::fromUtf8("再試行 1/2 127\\.0\\.0\\.1 HTTP 503 \\((\\d+) ms 後\\)")).match(log);
    QVERIFY2(note.hasMatch(), qPrintable(log));
    QVERIFY2(qAbs(note.captured(1).toInt() - pauseMs) <= 1000, qPrintable(note.captured(0)));
}

// One line per fetch: address (without credentials), status, bytes, time
// and tries; a failure with its reason.
void TestDataIO::fetchesAreLogged()
{
    TempPrefix prefix;
    ScriptedUi ui;
    const QString url = m_server.url(QStringLiteral("/sjis"));
    GetPageDataByHTTP(url);
    GetPageDataByHTTP(m_server.url(QStringLiteral("/sjis?code=1&crumb=Kx7abc")).replace(QStringLiteral("http://"),
                                                                                       QStringLiteral("http://user:secret@")));
    GetPageDataByHTTP(QStringLiteral("file:///etc/hostname"));
    // Lines end as the system's text files do.
    QStringList lines = Platform::splitLines(QString::fromUtf8(hostBytes(prefix.stateFolder() + QStringLiteral("/harvex.log"))));
    lines.removeAll(QString());
    QCOMPARE(lines.size(), 3);
    const QRegularExpression fetched(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} Harvex ")
                                     + QString::fromUtf8("取得 ") + QRegularExpression::escape(url)
                                     + QStringLiteral(" status 200 %1 bytes \\d+ ms 1 tries$").arg(kPageSjisSize));
    QVERIFY2(fetched.match(lines[0]).hasMatch(), qPrintable(lines[0]));
    QVERIFY2(!lines[1].contains(QStringLiteral("secret")) && !lines[1].contains(QStringLiteral("Kx7abc"))
                 && lines[1].contains(QStringLiteral("code=1&crumb=***")),
             qPrintable(lines[1]));
    QVERIFY2(lines[2].endsWith(QString::fromUtf8("対応していないURLです: file")), qPrintable(lines[2]));
}

void TestDataIO::addressesInTheLog_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("logged");

    QTest::newRow("escapes stay as written") << "http://example.com/quote/%5EDJI/history?p=%5EDJI&x=a+b"
                                             << "http://example.com/quote/%5EDJI/history?p=%5EDJI&x=a+b";
    QTest::newRow("user and password") << "http://alice:pw@example.com/a" << "http://example.com/a";
    QTest::newRow("user alone") << "https://alice@example.com/" << "https://example.com/";
    QTest::newRow("empty user") << "http://@example.com/" << "http://example.com/";
    QTest::newRow("credentials without a path") << "http://alice:pw@example.com" << "http://example.com";
    // Addresses QUrl refuses but libcurl takes.
    QTest::newRow("port out of range") << "http://alice:pw@host:99999/" << "http://host:99999/";
    QTest::newRow("'#' in the password") << "http://alice:p#ss@host/" << "http://host/";
    QTest::newRow("'@' in the password") << "http://alice:p@ss@host/x" << "http://host/x";
    QTest::newRow("'?' in the password") << "http://alice:p?ss@host/x" << "http://host/x";
    QTest::newRow("'/' in the password") << "http://alice:p/ss@host/x" << "http://host/x";
    // An '@' after the host is part of the path or query, not credentials.
    QTest::newRow("'@' in the path") << "https://social.example/@alice" << "https://social.example/@alice";
    QTest::newRow("'@' in the query") << "http://h/p?mail=a@b.c" << "http://h/p?mail=a@b.c";
    // Without a path nothing tells a query's '@' from a password's: all of
    // it before the '@' is hidden.
    QTest::newRow("'@' in the query, no path") << "http://h?mail=a@b.c" << "http://b.c";
    // libcurl reads these as http addresses.
    QTest::newRow("no scheme") << "alice:pw@example.com/a?token=t" << "example.com/a?token=***";
    QTest::newRow("no scheme, port") << "example.com:8080/a?b=1" << "example.com:8080/a?b=1";
    QTest::newRow("IPv6 host") << "http://u:p@[::1]:8080/p?key=k" << "http://[::1]:8080/p?key=***";
    QTest::newRow("IPv6 host alone") << "http://[2001:db8::1]/a" << "http://[2001:db8::1]/a";
    QTest::newRow("fragment") << "https://example.com/cb#access_token=abc&x=1" << "https://example.com/cb";
    QTest::newRow("fragment after the query") << "https://h/p?a=1#part" << "https://h/p?a=1";
    QTest::newRow("names holding a credential word")
        << "http://h/?client_secret=s&refresh_token=r&private_token=p&api-key=k&x-api-key=x&passphrase=pp"
           "&credential=c&q=AAPL"
        << "http://h/?client_secret=***&refresh_token=***&private_token=***&api-key=***&x-api-key=***"
           "&passphrase=***&credential=***&q=AAPL";
    QTest::newRow("any letter case") << "http://h/?Access_Token=a&APIKEY=b&Session=c&AUTHORIZATION=d&Code=1"
                                     << "http://h/?Access_Token=***&APIKEY=***&Session=***&AUTHORIZATION=***&Code=1";
    QTest::newRow("short names, exactly")
        << "http://h/?crumb=c&sid=s&sig=g&signature=n&cookie=k&pass=p&pwd=w&passwd=d&sids=1&compass=2"
        << "http://h/?crumb=***&sid=***&sig=***&signature=***&cookie=***&pass=***&pwd=***&passwd=***&sids=1&compass=2";
    QTest::newRow("empty value and bare name") << "http://h/?token=&key&p=1" << "http://h/?token=&key&p=1";
    QTest::newRow("repeated name") << "http://h/?token=a&x=1&token=b&TOKEN=c" << "http://h/?token=***&x=1&token=***&TOKEN=***";
    QTest::newRow("escaped name") << "http://h/?%74oken=abc&%6Bey=k&%70=1" << "http://h/?%74oken=***&%6Bey=***&%70=1";
    QTest::newRow("escaped value") << "http://h/%5EDJI?crumb=Kx%2F7%3D" << "http://h/%5EDJI?crumb=***";
    QTest::newRow("';' in the query") << "http://h/?a=1;token=t&b=2;c=3" << "http://h/?a=1;token=***&b=2;c=3";
    QTest::newRow("';' in a credential's value") << "http://h/?token=ab;cd&b=2" << "http://h/?token=***&b=2";
    QTest::newRow("matrix parameters")
        << "http://h/a;password=pw;v=1/b;jsessionid=XYZ/c?q=1"
        << "http://h/a;password=***;v=1/b;jsessionid=***/c?q=1";
    QTest::newRow("everything at once") << "HTTPS://U:P@H:8443/x;sid=1?api_key=k&q=%5EN225#t=2"
                                        << "HTTPS://H:8443/x;sid=***?api_key=***&q=%5EN225";
    QTest::newRow("empty") << "" << "";
}

// What the log shows of an address: never a password, a fragment or a
// credential parameter's value, and the rest byte for byte.
void TestDataIO::addressesInTheLog()
{
    QFETCH(QString, url);
    QFETCH(QString, logged);
    QCOMPARE(RunLog::safeUrl(url), logged);
}

// The log is rotated at 1 MiB, three old logs kept; of the pages kept for a
// look, the newest 20.
void TestDataIO::runLogStaysSmall()
{
    TempPrefix prefix;
    const QString line(1000, QLatin1Char('x'));
    for (int i = 0; i < 5 * 1100; ++i)
        RunLog::write(line);
    const QStringList logs = QDir(prefix.stateFolder()).entryList({QStringLiteral("harvex.log*")}, QDir::Files, QDir::Name);
    QCOMPARE(logs, (QStringList{"harvex.log", "harvex.log.1", "harvex.log.2", "harvex.log.3"}));
    for (const QString &log : logs)
        QVERIFY(QFileInfo(prefix.stateFolder() + QLatin1Char('/') + log).size() <= 1024 * 1024 + 1100);

    for (int i = 0; i < 25; ++i)
        RunLog::keepPage(QStringLiteral("source/../x"), "<html>" + QByteArray::number(i) + "</html>", QStringLiteral("<table>"));
    const QStringList pages = QDir(prefix.stateFolder() + QStringLiteral("/pages")).entryList(QDir::Files);
    QCOMPARE(pages.size(), 20);
    for (const QString &page : pages)
        QVERIFY2(page.startsWith(QStringLiteral("source_.._x-")), qPrintable(page));
}

// A page without its marker is kept as it arrived: bytes that are no text
// in any encoding are neither grown into replacement characters nor lost.
void TestDataIO::keptPageIsTheBytesThatArrived()
{
    TempPrefix prefix;
    const QByteArray page = "<html>" + QByteArray(3000, '\xFF') + "</html>";
    m_server.serve(QStringLiteral("/no-marker"), page, "text/html; charset=UTF-8");
    FakeForm form;
    form.beginRun();
    {
        const Outcome::RunScope run(form);
        const Outcome::ItemScope item(QStringLiteral("x"));
        const QString text = GetPageDataByHTTPUTF8(m_server.url(QStringLiteral("/no-marker")));
        Outcome::markerMissing(QStringLiteral("src"), text, QStringLiteral("<table>"));
    }
    const QFileInfoList kept = QDir(prefix.stateFolder() + QStringLiteral("/pages")).entryInfoList(QDir::Files);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(hostBytes(kept.first().filePath()), page);
    QCOMPARE(form.report().items().first().state(), QString::fromUtf8("失敗: 目印が見つかりません <table>"));
}

// Each kept page is cut at 8 MiB, and all of them together stay within
// 64 MiB, the newest kept.
void TestDataIO::keptPagesAreBoundedBySize()
{
    TempPrefix prefix;
    const QByteArray big(9 * 1024 * 1024, 'p');
    for (int i = 0; i < 9; ++i)
        RunLog::keepPage(QStringLiteral("big") + QString::number(i), big, QStringLiteral("<table>"));
    const QFileInfoList kept =
        QDir(prefix.stateFolder() + QStringLiteral("/pages")).entryInfoList(QDir::Files, QDir::Name);
    qint64 total = 0;
    QStringList names;
    for (const QFileInfo &f : kept) {
        QCOMPARE(f.size(), qint64(8) * 1024 * 1024);
        total += f.size();
        names << f.fileName().section(QLatin1Char('-'), 0, 0);
    }
    QVERIFY(total <= qint64(64) * 1024 * 1024);
    QVERIFY2(names.contains(QStringLiteral("big8")), qPrintable(names.join(QLatin1Char(' '))));
    QVERIFY2(!names.contains(QStringLiteral("big0")), qPrintable(names.join(QLatin1Char(' '))));
}

// A pages folder that is a link to a folder of the user's: the pages go
// there, and only pages of ours are ever removed, never from below it.
void TestDataIO::keptPagesLinkedElsewhereSpareTheUsersFiles()
{
    TempPrefix prefix;
    QTemporaryDir users;
    put(users.filePath(QStringLiteral("notes.html")), "mine");
    put(users.filePath(QStringLiteral("report-2024.html")), "mine too");
    put(users.filePath(QStringLiteral("sub/old-20240101-120000.html")), "mine, below");
    QVERIFY(QDir().mkpath(prefix.stateFolder()));
    QVERIFY(QFile::link(users.path(), prefix.stateFolder() + QStringLiteral("/pages")));
    // Windows' links of this kind are shortcuts, which no file operation
    // follows.
    if (!QFileInfo(prefix.stateFolder() + QStringLiteral("/pages")).isDir())
        QSKIP("a link made here is not a folder for file operations (Windows shortcut)");
    for (int i = 0; i < 25; ++i)
        RunLog::keepPage(QStringLiteral("src"), "<html>" + QByteArray::number(i) + "</html>", QStringLiteral("<table>"));
    QCOMPARE(hostBytes(users.filePath(QStringLiteral("notes.html"))), QByteArray("mine"));
    QCOMPARE(hostBytes(users.filePath(QStringLiteral("report-2024.html"))), QByteArray("mine too"));
    QCOMPARE(hostBytes(users.filePath(QStringLiteral("sub/old-20240101-120000.html"))), QByteArray("mine, below"));
    const QStringList ours = QDir(users.path()).entryList({QStringLiteral("src-*.html")}, QDir::Files);
    QCOMPARE(ours.size(), 20);
}

QTEST_GUILESS_MAIN(TestDataIO)
#include "tst_dataio.moc"
