// The platform layer: Windows paths through the Wine prefix, the code page,
// text decoding, the clock, the site addresses, and the work a run's thread
// hands to the application's thread.
#include "ScriptedUi.h"
#include "Sites.h"
#include "Fixtures.h"
#include "TempPrefix.h"
#include "platform/Ansi.h"
#include "platform/AppThread.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Processes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QtTest>

#include <atomic>
#include <stdexcept>
#include <thread>

class TestPlatform : public QObject
{
    Q_OBJECT

private slots:
    void ansiRoundTrip_data();
    void ansiRoundTrip();
    void ansiLostCharacters_data();
    void ansiLostCharacters();
    void ansiUndefinedBytes_data();
    void ansiUndefinedBytes();
    void privilegesOfOwnToken();
    void shortStringCutsBytes();
    void pathsResolveWithoutCase();
    void missingDriveHasNoFiles();
    void pathsStayOnTheirDrive_data();
    void pathsStayOnTheirDrive();
    void ansiDecoderInPieces();
    void windowsFormOfHostFolders_data();
    void windowsFormOfHostFolders();
    void hostPathsAsShown_data();
    void hostPathsAsShown();
    void folderPart_data();
    void folderPart();
    void windowsDeviceNames_data();
    void windowsDeviceNames();
    void textDecodingByMark_data();
    void textDecodingByMark();
    void splitLinesAnyEnding();
    void clockFixedDay();
    void sitesFromFileAndDefaults();
    void workFromAnotherThread();
};

void TestPlatform::ansiRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("backslash stays 0x5C") << "c:\\tavrel" << QByteArray("c:\\tavrel");
    QTest::newRow("fullwidth tilde is 0x8160") << QString(QChar(0xFF5E)) << QByteArray("\x81\x60");
    QTest::newRow("fullwidth hyphen-minus is 0x817C") << QString(QChar(0xFF0D)) << QByteArray("\x81\x7C");
    QTest::newRow("trail byte 0x5C") << QString::fromUtf8("表示") << QByteArray("\x95\x5C\x8E\xA6");
    QTest::newRow("trail byte 0x5C between ASCII")
        << QString::fromUtf8("a表\\ソb") << QByteArray("a\x95\x5C\\\x83\x5C" "b");
    QTest::newRow("half-width katakana") << QString::fromUtf8("ｼﾞｬｽ") << QByteArray("\xBC\xDE\xAC\xBD");
    QTest::newRow("NEC circled digit") << QString(QChar(0x2460)) << QByteArray("\x87\x40");
}

void TestPlatform::ansiRoundTrip()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(Platform::toAnsi(text), bytes);
    QCOMPARE(Platform::fromAnsi(bytes), text);
}

void TestPlatform::ansiLostCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("accented letter") << QString::fromUtf8("Café") << QByteArray("Caf?");
    QTest::newRow("emoji is one character") << QString::fromUtf8("a\U0001F600b") << QByteArray("a?b");
    QTest::newRow("mixed") << QString::fromUtf8("株€") << QByteArray("\x8A\x94?");
    QTest::newRow("lone surrogate before a kanji")
        << (QString(QChar(0xD83D)) + QString::fromUtf8("株")) << QByteArray("?\x8A\x94");
    // Written with the code of a look-alike; reading gives the look-alike.
    QTest::newRow("yen sign is 0x5C") << QString(QChar(0x00A5)) << QByteArray("\\");
    QTest::newRow("overline is 0x7E") << QString(QChar(0x203E)) << QByteArray("~");
    QTest::newRow("wave dash is 0x8160") << QString(QChar(0x301C)) << QByteArray("\x81\x60");
    QTest::newRow("minus sign is 0x817C") << QString(QChar(0x2212)) << QByteArray("\x81\x7C");
    QTest::newRow("em dash is 0x815C") << QString(QChar(0x2014)) << QByteArray("\x81\x5C");
    QTest::newRow("double vertical line is 0x8161") << QString(QChar(0x2016)) << QByteArray("\x81\x61");
    QTest::newRow("cent, pound and not signs")
        << QString::fromUtf16(u"\u00A2\u00A3\u00AC") << QByteArray("\x81\x91\x81\x92\x81\xCA");
    // No best-fit guesses, and none of the codes Windows alone gives.
    QTest::newRow("no best fit") << QString::fromUtf16(u"\u00E9\u0101\u2122") << QByteArray("???");
    QTest::newRow("private-use characters of single bytes")
        << QString::fromUtf16(u"\u0080\uF8F0\uF8F1\uF8F3") << QByteArray("????");
}

void TestPlatform::ansiLostCharacters()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(Platform::toAnsi(text), bytes);
}

void TestPlatform::ansiUndefinedBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("single bytes 0x80, 0xA0, 0xFD to 0xFF") << QByteArray("\x80\xA0\xFD\xFE\xFF") << "?????";
    QTest::newRow("undefined row takes one byte") << QByteArray("\x85\x40") << "?@";
    QTest::newRow("lead byte at the end") << QByteArray("a\x82") << "a?";
    QTest::newRow("lead byte before a line end") << QByteArray("\x82\r\n") << "?\r\n";
    QTest::newRow("user-defined area") << QByteArray("\xF0\x40") << QString(QChar(0xE000));
    QTest::newRow("IBM extension") << QByteArray("\xFA\x40\xED\x40")
                                   << QString::fromUtf16(u"\u2170\u7E8A");
}

// Where the code page defines nothing, every system gives "?" and goes on
// with the next byte, so one bad byte costs one character.
void TestPlatform::ansiUndefinedBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(Platform::fromAnsi(bytes), text);
}

void TestPlatform::shortStringCutsBytes()
{
    // Twelve bytes keep five full-width characters and half of the sixth.
    const AnsiStr<12> name(QString::fromUtf8("日本電信電話株式"));
    QCOMPARE(name.length(), 12);
    QCOMPARE(name.bytes(), Platform::toAnsi(QString::fromUtf8("日本電信電話")));
    const AnsiStr<11> cut(name);
    QCOMPARE(cut.bytes(), Platform::toAnsi(QString::fromUtf8("日本電信電話")).left(11));
}

void TestPlatform::pathsResolveWithoutCase()
{
#ifdef Q_OS_WIN
    QSKIP("paths are the system's own on Windows");
#endif
    TempPrefix prefix;
    QVERIFY(prefix.isValid());
    QDir().mkpath(prefix.onC(QStringLiteral("Tavrel/TextData")));
    QFile f(prefix.onC(QStringLiteral("Tavrel/Usa.Lst")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();

    const QString c = prefix.prefix() + QStringLiteral("/dosdevices/c:/");
    QCOMPARE(Platform::hostPath(QStringLiteral("c:\\tavrel\\USA.lst")), c + QStringLiteral("Tavrel/Usa.Lst"));
    QCOMPARE(Platform::hostPath(QStringLiteral("C:/TAVREL/textdata/")), c + QStringLiteral("Tavrel/TextData"));
    // A new file keeps its name as written, in the folder as it exists.
    QCOMPARE(Platform::hostPath(QStringLiteral("c:\\TAVREL\\New\\One.txt")), c + QStringLiteral("Tavrel/New/One.txt"));
    QVERIFY(Platform::fileExists(QStringLiteral("c:\\tavrel\\usa.lst")));
    QVERIFY(Platform::folderExists(QStringLiteral("c:\\tavrel\\textdata")));
    // A host path is used as it is.
    QCOMPARE(Platform::hostPath(QStringLiteral("/tmp/x")), QStringLiteral("/tmp/x"));
}

void TestPlatform::missingDriveHasNoFiles()
{
#ifdef Q_OS_WIN
    QSKIP("paths are the system's own on Windows");
#endif
    TempPrefix prefix;
    QVERIFY(!Platform::driveExists(QStringLiteral("d:\\data")));
    QVERIFY(!Platform::makeFolders(QStringLiteral("d:\\data\\deep")));
    QVERIFY(!Platform::writeFile(QStringLiteral("d:\\x.txt"), "x"));
    QVERIFY(!QFileInfo::exists(prefix.prefix() + QStringLiteral("/dosdevices/d:")));
    QVERIFY(Platform::makeFolders(QStringLiteral("c:\\a\\b\\c")));
    QVERIFY(QFileInfo(prefix.onC(QStringLiteral("a/b/c"))).isDir());
}

void TestPlatform::pathsStayOnTheirDrive_data()
{
    QTest::addColumn<QString>("winPath");
    QTest::addColumn<QString>("onDrive"); // the host path below the drive's folder
    QTest::newRow("climbing past the root") << "c:\\tavrel\\..\\..\\..\\x.txt" << "x.txt";
    QTest::newRow("back into the drive") << "c:\\tavrel\\..\\..\\x.txt" << "x.txt";
    QTest::newRow("one level up") << "c:\\tavrel\\textdata\\..\\line.txt" << "Tavrel/line.txt";
    QTest::newRow("dots stay in place") << "c:\\.\\tavrel\\.\\x.txt" << "Tavrel/x.txt";
    QTest::newRow("forward slashes") << "c:/tavrel/../../../etc/x" << "etc/x";
    QTest::newRow("no separator after the drive") << "c:..\\..\\x.txt" << "x.txt";
    QTest::newRow("rooted without a drive") << "\\..\\..\\x.txt" << "x.txt";
    QTest::newRow("a folder to be created") << "c:\\..\\..\\new\\deep\\" << "new/deep";
    QTest::newRow("three dots are a name") << "c:\\...\\x.txt" << ".../x.txt";
}

// Under Wine ".." at a drive's root stays at the root: a path on a drive
// never reaches the prefix or the rest of the host's files.
void TestPlatform::pathsStayOnTheirDrive()
{
    QFETCH(QString, winPath);
    QFETCH(QString, onDrive);
    TempPrefix prefix;
    if (!prefix.isValid())
        QSKIP("drive C is not the tests' own here");
    QDir().mkpath(prefix.onC(QStringLiteral("Tavrel/TextData")));
#ifdef Q_OS_WIN
    // Windows resolves the path itself; a rooted path is on the current drive.
    if (!winPath.startsWith(QLatin1String("c:"), Qt::CaseInsensitive))
        QSKIP("not on drive C");
    // and takes the dots off the end of a name.
    if (winPath.contains(QLatin1String("...")))
        QSKIP("a name of dots is no name");
#else
    const QString c = prefix.prefix() + QStringLiteral("/dosdevices/c:/");
    QCOMPARE(Platform::hostPath(winPath), c + onDrive);
#endif
    if (winPath.endsWith(QLatin1Char('\\'))) {
        QVERIFY(Platform::makeFolders(winPath));
        QVERIFY(QFileInfo(prefix.onC(onDrive)).isDir());
    } else {
        QVERIFY(Platform::makeFolders(Platform::folderPart(winPath)));
        QVERIFY(Platform::writeFile(winPath, "x"));
        QCOMPARE(hostBytes(prefix.onC(onDrive)), QByteArray("x"));
    }
#ifndef Q_OS_WIN
    // Nothing appeared beside the drive's folder.
    QCOMPARE(QDir(prefix.prefix()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("dosdevices"), QStringLiteral("drive_c")}));
#endif
}

// Only Windows has privileges; its shutdown privilege is what switching
// off after a run needs.
void TestPlatform::privilegesOfOwnToken()
{
#ifdef Q_OS_WIN
    QVERIFY(Platform::enablePrivilege(QStringLiteral("SeShutdownPrivilege"), true));
    QVERIFY(Platform::enablePrivilege(QStringLiteral("SeShutdownPrivilege"), false));
#else
    QVERIFY(!Platform::enablePrivilege(QStringLiteral("SeShutdownPrivilege"), true));
#endif
    QVERIFY(!Platform::enablePrivilege(QStringLiteral("SeNoSuchPrivilege"), true));
}

// A page arrives in pieces cut anywhere; the text is that of the whole.
void TestPlatform::ansiDecoderInPieces()
{
    const QByteArray bytes = Platform::toAnsi(QString::fromUtf8("日経平均 ３８，７５０円 ｼﾞｬｽ 表示 \\ "))
        + QByteArray("\x82\xa0\x82 lone\x82\x0a\xa0\xdf\x85\x40 x \xfd\xfe \x81\x81\x81") + QByteArray(300, '\x82');
    const QString whole = Platform::fromAnsi(bytes);
    for (int piece = 1; piece <= 7; ++piece) {
        Platform::AnsiDecoder decoder;
        QString text;
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            decoder.decode(bytes.constData() + at, std::min<qsizetype>(piece, bytes.size() - at), text);
        decoder.finish(text);
        QVERIFY2(text == whole, qPrintable(QStringLiteral("pieces of %1 bytes").arg(piece)));
    }
}

void TestPlatform::windowsFormOfHostFolders_data()
{
    QTest::addColumn<bool>("rootDrive"); // the prefix has Z: for the whole file system
    QTest::addColumn<QString>("where");  // "c": a folder on drive C; "elsewhere": a folder outside the prefix; "/"
    QTest::addColumn<QString>("form");   // the Windows form; "z:": Z: and the host path; "host": the host path itself
    QTest::newRow("on drive C, with Z:") << true << "c" << "c:\\tavrel\\textdata";
    QTest::newRow("on drive C, without Z:") << false << "c" << "c:\\tavrel\\textdata";
    QTest::newRow("elsewhere, with Z:") << true << "elsewhere" << "z:";
    QTest::newRow("the root, with Z:") << true << "/" << "z:\\";
    // No drive maps it back: the host path is a path the system takes as
    // it is, where a Z: form would name a drive that is not there.
    QTest::newRow("elsewhere, without Z:") << false << "elsewhere" << "host";
}

// A folder picked anywhere gets a Windows form that maps back to it: the
// system finds, reads and writes the same folder through it.
void TestPlatform::windowsFormOfHostFolders()
{
#ifdef Q_OS_WIN
    QSKIP("paths are the system's own on Windows");
#endif
    QFETCH(bool, rootDrive);
    QFETCH(QString, where);
    QFETCH(QString, form);
    TempPrefix prefix;
    if (rootDrive)
        prefix.addRootDrive();
    QTemporaryDir elsewhere;
    QString host = QStringLiteral("/");
    if (where == QLatin1String("c")) {
        host = prefix.onC(QStringLiteral("tavrel/textdata"));
        QVERIFY(QDir().mkpath(host));
    } else if (where == QLatin1String("elsewhere")) {
        host = elsewhere.path();
    }
    const QString canonical = QFileInfo(host).canonicalFilePath();
    const QString winPath = Platform::windowsPath(host);
    if (form == QLatin1String("z:"))
        QCOMPARE(winPath, QStringLiteral("z:") + QString(canonical).replace('/', '\\'));
    else if (form == QLatin1String("host"))
        QCOMPARE(winPath, canonical);
    else
        QCOMPARE(winPath, form);

    QVERIFY(Platform::folderExists(winPath));
    QCOMPARE(QFileInfo(Platform::hostPath(winPath)).canonicalFilePath(), canonical);
    QCOMPARE(Platform::shownHostPath(winPath), canonical);
    if (where != QLatin1String("/")) {
        // A Windows form in any letter case, as a Windows user writes it;
        // a host path is the host's own, letter case and all.
        const QString written = form == QLatin1String("host") ? winPath : winPath.toUpper();
        QVERIFY(Platform::writeFile(written + QStringLiteral("\\Picked.txt"), "x"));
        QCOMPARE(hostBytes(host + QStringLiteral("/Picked.txt")), QByteArray("x"));
    }
}

void TestPlatform::hostPathsAsShown_data()
{
    QTest::addColumn<QString>("winPath");
    QTest::addColumn<QString>("shown"); // "C/" stands for drive C's folder, "P/" for the prefix
    QTest::newRow("a folder on drive C") << "c:\\tavrel\\textdata" << "C/tavrel/textdata";
    QTest::newRow("a file still to be made") << "C:\\TAVREL\\New\\x.txt" << "C/tavrel/New/x.txt";
    QTest::newRow("a drive the prefix lacks") << "d:\\data" << "P/dosdevices/d:/data";
    QTest::newRow("a host path") << "" << "";
}

// Where a person finds a Windows path on the host: drive C is the prefix's
// drive_c folder, not the link to it; what is not there yet is as written.
void TestPlatform::hostPathsAsShown()
{
#ifdef Q_OS_WIN
    QSKIP("paths are the system's own on Windows");
#endif
    QFETCH(QString, winPath);
    QFETCH(QString, shown);
    TempPrefix prefix;
    QVERIFY(QDir().mkpath(prefix.onC(QStringLiteral("tavrel/textdata"))));
    const QString driveC = QFileInfo(prefix.driveC()).canonicalFilePath();
    const QString root = QFileInfo(prefix.prefix()).canonicalFilePath();
    if (winPath.isEmpty()) {
        // A host path is shown as it is, and named once.
        winPath = driveC + QStringLiteral("/tavrel");
        shown = winPath;
        QCOMPARE(Platform::shownPath(winPath), winPath);
    } else {
        shown.replace(QStringLiteral("C/"), driveC + QLatin1Char('/')).replace(QStringLiteral("P/"), root + QLatin1Char('/'));
        QCOMPARE(Platform::shownPath(winPath), winPath + QStringLiteral("（") + shown + QStringLiteral("）"));
    }
    QCOMPARE(Platform::shownHostPath(winPath), shown);
}

void TestPlatform::folderPart_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::newRow("full path") << "c:\\out\\p.txt" << "c:\\out\\";
    QTest::newRow("forward slashes") << "c:/out/p.txt" << "c:/out/";
    QTest::newRow("drive only") << "c:p.txt" << "c:";
    QTest::newRow("bare name") << "p.txt" << "";
}

void TestPlatform::folderPart()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QCOMPARE(Platform::folderPart(path), folder);
}

void TestPlatform::windowsDeviceNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("device");
    QTest::newRow("CON") << "CON" << true;
    QTest::newRow("PRN") << "PRN" << true;
    QTest::newRow("AUX") << "AUX" << true;
    QTest::newRow("NUL") << "NUL" << true;
    QTest::newRow("COM1") << "COM1" << true;
    QTest::newRow("COM9") << "COM9" << true;
    QTest::newRow("LPT1") << "LPT1" << true;
    QTest::newRow("LPT9") << "LPT9" << true;
    QTest::newRow("superscript digit") << QStringLiteral("COM") + QChar(0x00B9) << true;
    QTest::newRow("lower case") << "con" << true;
    QTest::newRow("mixed case") << "Lpt3" << true;
    QTest::newRow("with an extension") << "CON.csv" << true;
    QTest::newRow("lower case with an extension") << "nul.txt" << true;
    QTest::newRow("with two extensions") << "aux.tar.gz" << true;
    QTest::newRow("blank before the extension") << "PRN .csv" << true;
    QTest::newRow("trailing dot") << "CON." << true;
    QTest::newRow("a longer name") << "CONN" << false;
    QTest::newRow("a name that starts as one") << "CONSOLE.csv" << false;
    QTest::newRow("a device name later in the name") << "X.CON" << false;
    QTest::newRow("COM without a digit") << "COM" << false;
    QTest::newRow("COM10") << "COM10" << false;
    QTest::newRow("ordinary ticker") << "AAPL.csv" << false;
    QTest::newRow("empty") << "" << false;
}

// Names Windows takes for devices; a file of such a name cannot be kept.
void TestPlatform::windowsDeviceNames()
{
    QFETCH(QString, name);
    QFETCH(bool, device);
    QCOMPARE(Platform::isWindowsDeviceName(name), device);
}

void TestPlatform::textDecodingByMark_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("fallback");
    QTest::addColumn<QString>("text");
    const QString t = QString::fromUtf8("株価\r\n");
    QTest::newRow("no mark, ANSI") << Platform::toAnsi(t) << int(Platform::TextEncoding::Ansi) << t;
    QTest::newRow("no mark, UTF-8") << t.toUtf8() << int(Platform::TextEncoding::Utf8) << t;
    QTest::newRow("UTF-8 mark wins over ANSI") << QByteArray("\xEF\xBB\xBF") + t.toUtf8()
                                               << int(Platform::TextEncoding::Ansi) << t;
    QTest::newRow("UTF-16 LE mark") << Platform::encodeText(t, Platform::TextEncoding::Utf16LE, true)
                                    << int(Platform::TextEncoding::Utf8) << t;
    QTest::newRow("UTF-16 BE mark") << Platform::encodeText(t, Platform::TextEncoding::Utf16BE, true)
                                    << int(Platform::TextEncoding::Ansi) << t;
}

void TestPlatform::textDecodingByMark()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, fallback);
    QFETCH(QString, text);
    QCOMPARE(Platform::decodeText(bytes, Platform::TextEncoding(fallback)), text);
}

void TestPlatform::splitLinesAnyEnding()
{
    QCOMPARE(Platform::splitLines(QStringLiteral("a\r\nb\nc\rd\r\n")),
             (QStringList{"a", "b", "c", "d"}));
    QCOMPARE(Platform::splitLines(QStringLiteral("a\n\nb")), (QStringList{"a", "", "b"}));
    QCOMPARE(Platform::joinLinesCrLf({QStringLiteral("x"), QString::fromUtf8("株")}),
             QByteArray("x\r\n\x8A\x94\r\n"));
}

void TestPlatform::clockFixedDay()
{
    qputenv("HARVEX_TODAY", "2025-01-15");
    QCOMPARE(Platform::Clock::today(), QDate(2025, 1, 15));
    qunsetenv("HARVEX_TODAY");
    QCOMPARE(Platform::Clock::today(), QDate::currentDate());
}

void TestPlatform::sitesFromFileAndDefaults()
{
    QTemporaryFile ini;
    QVERIFY(ini.open());
    ini.write("[sites]\nKabutan=http://127.0.0.1:8080/\n");
    ini.close();
    qputenv("HARVEX_SITES", ini.fileName().toLocal8Bit());
    Sites::reload();
    QCOMPARE(Sites::url(QStringLiteral("Kabutan"), QStringLiteral("/stock/kabuka?code=0012")),
             QStringLiteral("http://127.0.0.1:8080/stock/kabuka?code=0012"));
    // A site the file does not name keeps its built-in address.
    QCOMPARE(Sites::base(QStringLiteral("Minkabu")), QStringLiteral("https://minkabu.jp"));
    qunsetenv("HARVEX_SITES");
    Sites::reload();
}

// A box asked for by another thread is shown on the application's thread
// while that thread waits for the answer; results and errors of work done
// there come back to the thread that asked.
void TestPlatform::workFromAnotherThread()
{
    struct ThreadRecordingUi : ScriptedUi {
        Platform::MsgAnswer messageBox(const QString &text, const QString &title, Platform::MsgIcon icon,
                                       Platform::MsgButtons buttons) override
        {
            thread = QThread::currentThread();
            return ScriptedUi::messageBox(text, title, icon, buttons);
        }
        QThread *thread = nullptr;
    };
    ThreadRecordingUi ui;
    ui.answers << Platform::MsgAnswer::Cancel;
    Platform::MsgAnswer answer = Platform::MsgAnswer::Ok;
    QThread *workedOn = nullptr;
    int value = 0;
    QString error;
    std::atomic<bool> done{false};
    std::thread asker([&] {
        answer = Platform::ui().messageBox(QStringLiteral("続けますか？"), QString(), Platform::MsgIcon::Question,
                                           Platform::MsgButtons::OkCancel);
        value = Platform::callOnAppThread([&] {
            workedOn = QThread::currentThread();
            return 42;
        });
        try {
            Platform::callOnAppThread([]() -> int { throw std::runtime_error("no room"); });
        } catch (const std::runtime_error &e) {
            error = QString::fromUtf8(e.what());
        }
        done = true;
    });
    const bool finished = QTest::qWaitFor([&] { return done.load(); }, 10000);
    asker.join();
    QVERIFY(finished);
    QCOMPARE(answer, Platform::MsgAnswer::Cancel);
    QCOMPARE(ui.texts(), QStringList{QStringLiteral("続けますか？")});
    QCOMPARE(ui.thread, QThread::currentThread());
    QCOMPARE(workedOn, QThread::currentThread());
    QCOMPARE(value, 42);
    QCOMPARE(error, QStringLiteral("no room"));
}

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
