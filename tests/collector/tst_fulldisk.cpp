// Files written on a drive that is all but full: whatever the writer, the
// file is afterwards either the old one or the new one, never cut short or
// empty, and the failure is told. Drive C is a tiny tmpfs with a given
// number of free 4 KiB blocks; the test runs in a user and mount namespace
// of its own (unshare), so it mounts nothing anywhere else. Where no such
// namespace can be made, the cases are skipped with the reason.
#include "CollectorForm.h"
#include "ChartDef.h"
#include "FakeForm.h"
#include "Fixtures.h"
#include "GetData.h"
#include "Outcome.h"
#include "ScriptedUi.h"
#include "TempPrefix.h"
#include "TestServer.h"
#include "Text.h"
#include "Zaimu.h"
#include "ZaimuFixtures.h"
#include "DataIO.h"
#include "platform/Ansi.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <memory>

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

const char *const kInNamespace = "HARVEX_TEST_MOUNT_NAMESPACE";

// Drive C of `prefix` made a tmpfs of `kib` KiB, unmounted when it goes.
class SmallDrive
{
public:
    SmallDrive(const TempPrefix &prefix, int kib)
        : m_dir(prefix.driveC())
    {
        const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0755";
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDrive()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir).constData(), MNT_DETACH);
    }
    bool isMounted() const { return m_mounted; }

    qint64 freeBlocks() const
    {
        struct statvfs st{};
        return ::statvfs(QFile::encodeName(m_dir).constData(), &st) == 0 ? qint64(st.f_bavail) : -1;
    }

    // A file that takes every free block but `left`.
    bool fillLeaving(qint64 left)
    {
        const qint64 blocks = freeBlocks() - left;
        if (blocks < 0)
            return false;
        QFile filler(m_dir + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly))
            return false;
        const QByteArray block(4096, 'x');
        for (qint64 i = 0; i < blocks; ++i)
            if (filler.write(block) != block.size())
                return false;
        filler.close();
        return freeBlocks() == left;
    }

    // The files on the drive, but the filler, with their bytes.
    QMap<QString, QByteArray> files() const
    {
        QMap<QString, QByteArray> found;
        QDirIterator it(m_dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.endsWith(QStringLiteral("/filler")))
                found.insert(QDir(m_dir).relativeFilePath(path), hostBytes(path));
        }
        return found;
    }

private:
    QString m_dir;
    bool m_mounted = false;
};

// A text data file of 12,987 bytes: four blocks, its last row cut off by a
// fourth block that only half arrives.
QByteArray oldTextDataFile()
{
    QByteArray bytes = Platform::toAnsi(u8("マザーズ指数.csv")) + "\r\nF:DSHLE\r\n";
    QDate day(2000, 1, 3);
    while (bytes.size() < 12987 - 40) {
        bytes += day.toString(QStringLiteral("yyMMdd")).toLatin1() + ",670.00,676.40,668.80,675.50,123456\r\n";
        day = day.addDays(1);
    }
    return bytes;
}

QString skipReason()
{
    if (qEnvironmentVariableIsSet(kInNamespace))
        return QString();
    return QStringLiteral("no user and mount namespace could be made here (unshare -Urm)");
}

} // namespace

class TestFullDisk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void textDataFile_data();
    void textDataFile();
    void settingsThroughTheCloseButton_data();
    void settingsThroughTheCloseButton();
    void fetcherOutput_data();
    void fetcherOutput();
    void resultsFile_data();
    void resultsFile();

private:
    void freeBlocksColumn(int upTo);
    // Runs the results run over 1301 and 1332 on drive C of `prefix`; the
    // output's bytes.
    QByteArray resultsRun(const TempPrefix &prefix, FakeForm &form);
    TestServer m_server;
    std::unique_ptr<ZaimuSites> m_zaimu;
};

void TestFullDisk::initTestCase()
{
    const QString reason = skipReason();
    if (!reason.isEmpty())
        QSKIP(qPrintable(reason));
    QVERIFY(m_server.isRunning());
    m_zaimu = std::make_unique<ZaimuSites>();
    QVERIFY(m_zaimu->isReady());
    qputenv("HARVEX_TODAY", "2024-03-02");
}

void TestFullDisk::freeBlocksColumn(int upTo)
{
    QTest::addColumn<int>("freeBlocks");
    for (int n = 0; n <= upTo; ++n)
        QTest::addRow("%d free blocks", n) << n;
}

void TestFullDisk::textDataFile_data() { freeBlocksColumn(8); }

// A row placed into a text data file: the file takes four blocks beside the
// old one, so it is replaced from four free blocks on, and stays as it was
// below that, its row's item failing with the file named.
void TestFullDisk::textDataFile()
{
    QFETCH(int, freeBlocks);
    TempPrefix prefix;
    SmallDrive drive(prefix, 128);
    QVERIFY(drive.isMounted());
    const QByteArray old = oldTextDataFile();
    put(prefix.onC(u8("tavrel/textdata/マザーズ指数.csv")), old);
    QVERIFY(drive.fillLeaving(freeBlocks));

    FakeForm form;
    form.beginRun();
    {
        const Outcome::ItemScope item(u8("マザーズ指数(株短）"));
        AddToTextData(QStringLiteral("c:\\tavrel\\textdata"), u8("マザーズ指数.csv"), QStringLiteral("250115,680.12,690.50,675.00,688.30,1"));
    }
    const QByteArray now = hostBytes(prefix.onC(u8("tavrel/textdata/マザーズ指数.csv")));
    const QByteArray fresh = old + "250115,680.12,690.50,675.00,688.30,1\r\n";
    QVERIFY2(now == old || now == fresh, qPrintable(QString::number(now.size())));
    const Outcome::Item &item = form.report().items().first();
    if (now == fresh) {
        QCOMPARE(item.state(), u8("更新 1行"));
    } else {
        QCOMPARE(item.state(), u8("失敗: ファイルに書けません c:\\tavrel\\textdata\\マザーズ指数.csv"));
        QVERIFY(freeBlocks < 4);
    }
    // No scratch file is left behind either way.
    QCOMPARE(drive.files().keys(), QStringList{u8("tavrel/textdata/マザーズ指数.csv")});
}

void TestFullDisk::settingsThroughTheCloseButton_data() { freeBlocksColumn(2); }

// 終り saves the settings: on a full drive the old file stays whole, a box
// names it, and the window stays open so that nothing typed is lost.
void TestFullDisk::settingsThroughTheCloseButton()
{
    QFETCH(int, freeBlocks);
    TempPrefix prefix;
    ScriptedUi ui;
    SmallDrive drive(prefix, 64);
    QVERIFY(drive.isMounted());
    const QByteArray old = Platform::joinLinesCrLf({QStringLiteral("[directory]"), QStringLiteral("home=c:\\tavrel"),
                                                    QStringLiteral("text=c:\\tavrel\\textdata"), QStringLiteral("[data]"),
                                                    QStringLiteral("sakkyudate=3")});
    put(prefix.onC(QStringLiteral("tavrel/tavrel.ini")), old);
    QDir().mkpath(prefix.onC(QStringLiteral("tavrel/textdata")));
    QVERIFY(drive.fillLeaving(freeBlocks));

    TGetDataForm form({});
    form.show();
    ui.clear();
    form.findChild<QLineEdit *>(QStringLiteral("SakkyuDate"))->setText(QStringLiteral("7"));
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("CloseBtn")), Qt::LeftButton);

    const QByteArray now = hostBytes(prefix.onC(QStringLiteral("tavrel/tavrel.ini")));
    if (now == old) {
        QCOMPARE(freeBlocks, 0);
        QCOMPARE(ui.texts(), QStringList{u8("設定ファイル c:\\tavrel\\Tavrel.ini に保存できません（ディスクの空きなど）。ウィンドウは閉じません。")});
        QVERIFY(form.isVisible());
    } else {
        QVERIFY2(now.contains("sakkyudate=7\r\n"), now.constData());
        QVERIFY(ui.shown.isEmpty());
        QVERIFY(!form.isVisible());
    }
    QCOMPARE(drive.files().keys(), QStringList{QStringLiteral("tavrel/tavrel.ini")});
}

void TestFullDisk::fetcherOutput_data() { freeBlocksColumn(3); }

// The fetcher's output file: a 5,000-byte page (two blocks) is written whole
// or not at all, and a write that fails is told.
void TestFullDisk::fetcherOutput()
{
    QFETCH(int, freeBlocks);
    QByteArray page(5000, 'a');
    m_server.serve(QStringLiteral("/page"), page, "text/html");
    TempPrefix prefix;
    SmallDrive drive(prefix, 64);
    QVERIFY(drive.isMounted());
    const QByteArray old("the page of the day before\r\n");
    put(prefix.onC(QStringLiteral("tavrel/line.txt")), old);
    QVERIFY(drive.fillLeaving(freeBlocks));

    QProcess p;
    QProcessEnvironment env = prefix.environment();
    env.insert(QStringLiteral("HARVEX_DIALOGS"), QStringLiteral("stderr"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PELKOR_PATH), {m_server.url(QStringLiteral("/page")), QStringLiteral("c:\\tavrel\\line.txt")});
    QVERIFY(p.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());

    const QByteArray now = hostBytes(prefix.onC(QStringLiteral("tavrel/line.txt")));
    const QByteArray fresh = page + "\r\n";
    if (now == fresh) {
        QVERIFY2(!err.contains(u8("出力エラー")), qPrintable(err));
    } else {
        // The old file is deleted before the fetch, as callers expect; what
        // is never there is a part of the new page.
        QVERIFY2(now == QByteArray("<missing>") || now == old, now.left(40).constData());
        QVERIFY2(err.contains(u8("c:\\tavrel\\line.txt") + u8("へのLine出力エラー")), qPrintable(err));
        QVERIFY(freeBlocks < 2);
    }
}

QByteArray TestFullDisk::resultsRun(const TempPrefix &prefix, FakeForm &form)
{
    Para = ParameterType();
    Para.GyosekiDrive = QStringLiteral("c:\\tavrel\\gyoseki");
    AllocateMeigaraTables();
    ReadDpacMeigaraList(QStringLiteral("c:\\tavrel"));
    form.texts[QStringLiteral("TextFolder")] = QStringLiteral("c:\\tavrel\\textdata");
    form.texts[QStringLiteral("GyosekiFolder")] = QStringLiteral("c:\\tavrel\\gyoseki");
    form.texts[QStringLiteral("KessanoutFile")] = QStringLiteral("k.kak");
    form.texts[QStringLiteral("KessanSourceBox")] = kessanSourceItems().value(0);
    form.texts[QStringLiteral("TeiseiCode1")] = QStringLiteral("1301");
    form.texts[QStringLiteral("TeiseiCode2")] = QStringLiteral("1332");
    form.beginRun();
    {
        const Outcome::RunScope run(form);
        GetKessanZaimuData();
    }
    return hostBytes(prefix.onC(QStringLiteral("tavrel/gyoseki/k.kak")));
}

void TestFullDisk::resultsFile_data() { freeBlocksColumn(6); }

// The results file on a drive that fills up as the run goes: it is the old
// file, or what the run collected in whole lines, and a run that could not
// write all it fetched says it failed.
void TestFullDisk::resultsFile()
{
    QFETCH(int, freeBlocks);
    ScriptedUi ui;
    QByteArray complete;
    {
        TempPrefix roomy;
        makeZaimuHome(roomy);
        FakeForm form;
        complete = resultsRun(roomy, form);
    }
    QVERIFY(complete.startsWith("1301,tokushoku:"));

    TempPrefix prefix;
    SmallDrive drive(prefix, 128);
    QVERIFY(drive.isMounted());
    makeZaimuHome(prefix);
    const QByteArray old("1301,tokushoku:an earlier run\r\n");
    put(prefix.onC(QStringLiteral("tavrel/gyoseki/k.kak")), old);
    QVERIFY(drive.fillLeaving(freeBlocks));
    FakeForm form;
    const QByteArray now = resultsRun(prefix, form);

    QVERIFY2(now == old || complete.startsWith(now), now.left(80).constData());
    QVERIFY(now.isEmpty() || now.endsWith("\r\n"));
    if (now != complete)
        QVERIFY(form.report().anyFailed());
}

int main(int argc, char *argv[])
{
    // Into a user and mount namespace of its own, where mounting a tmpfs
    // over a temporary folder touches nothing outside the test.
    if (!qEnvironmentVariableIsSet(kInNamespace) && QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-Urm"), QStringLiteral("true")}) == 0) {
        qputenv(kInNamespace, "1");
        std::vector<char *> args{const_cast<char *>("unshare"), const_cast<char *>("-Urm"), const_cast<char *>("--")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        ::execvp("unshare", args.data());
        qunsetenv(kInNamespace);
    }
    QApplication app(argc, argv);
    TestFullDisk test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fulldisk.moc"
