// The run lock against whatever a power cut, a killed run or a user leaves
// in its place, against a holder in another process, and against many
// processes taking and letting go of it at once.
#include "FolderLock.h"
#include "HarvexRun.h"
#include "RunLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

// What stands in the lock file's place before the run tries to take it.
enum Place {
    Nothing,
    EmptyFile,          // the power cut before the number was written
    Garbage,            // stray bytes, longer than any number
    DeadProcess,        // the number of a process that has ended
    LiveProcessNoLock,  // the number of a live process that holds no lock
    Folder,
    DanglingLink,
    LinkToFile,
    NoHome,
    ClosedHome,         // the home folder refuses new files
};

QByteArray ownNumber() { return QByteArray::number(QCoreApplication::applicationPid()) + '\n'; }

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Every entry under `folder`, links not followed: its name, and its link
// target, "/" for a folder or its bytes.
QStringList snapshot(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo fi(it.next());
        QString entry = fi.filePath() + QLatin1Char(' ');
        if (fi.isSymLink()) {
            entry += QLatin1String("-> ") + fi.symLinkTarget();
        } else if (fi.isDir()) {
            entry += QLatin1Char('/');
        } else {
            QFile f(fi.filePath());
            entry += f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().toHex()) : QStringLiteral("?");
        }
        entries << entry;
    }
    entries.sort();
    return entries;
}

} // namespace

class TestRunLock : public QObject
{
    Q_OBJECT

private slots:
    void leftInItsPlace_data();
    void leftInItsPlace();
    void liveHolderInAnotherProcess_data();
    void liveHolderInAnotherProcess();
    void neverTwoHoldersAtOnce();
};

void TestRunLock::leftInItsPlace_data()
{
    QTest::addColumn<int>("place");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("said"); // in the refusal

    QTest::newRow("nothing") << int(Nothing) << true << QString();
    QTest::newRow("empty file") << int(EmptyFile) << true << QString();
    QTest::newRow("garbage") << int(Garbage) << true << QString();
    QTest::newRow("number of an ended process") << int(DeadProcess) << true << QString();
    QTest::newRow("number of a live process without the lock") << int(LiveProcessNoLock) << true << QString();
    const QString noFile = u8("普通のファイルではありません。取り除いてからもう一度実行してください。");
    QTest::newRow("folder") << int(Folder) << false << noFile;
    QTest::newRow("dangling link") << int(DanglingLink) << false << noFile;
    QTest::newRow("link to a file") << int(LinkToFile) << false << noFile;
    QTest::newRow("no home folder") << int(NoHome) << false << u8("フォルダーがありません");
    QTest::newRow("home folder refuses new files") << int(ClosedHome) << false << u8("書き込みが許可されていません");
}

void TestRunLock::leftInItsPlace()
{
    QFETCH(int, place);
    QFETCH(bool, taken);
    QFETCH(QString, said);
#ifdef Q_OS_WIN
    if (place == DanglingLink || place == LinkToFile)
        QSKIP("a symbolic link on Windows needs a privilege that a test does not have");
#endif
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // A home as the system writes its paths, as a run is given it.
    const QString home = QDir::toNativeSeparators(root.filePath(QStringLiteral("tavrel")));
    const QString lockFile =
        QDir::toNativeSeparators(root.filePath(QStringLiteral("tavrel/") + RunLock::fileName()));
    const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    if (place != NoHome)
        QVERIFY(QDir().mkpath(home));
    std::unique_ptr<FolderLock> closed;

    switch (Place(place)) {
    case Nothing:
    case NoHome:
        break;
    case EmptyFile:
        writeBytes(lockFile, {});
        break;
    case Garbage:
        writeBytes(lockFile, QByteArray("\xff\xfe\0\n12x\n", 9).repeated(500));
        break;
    case DeadProcess: {
        // Without arguments the holder only says how it is used, and ends.
        QProcess ended;
        ended.start(QStringLiteral(LOCKHOLDER_PATH), {});
        QVERIFY(ended.waitForStarted());
        const qint64 pid = ended.processId();
        QVERIFY(ended.waitForFinished());
        writeBytes(lockFile, QByteArray::number(pid) + "\nHarvex\nhost\n");
        break;
    }
    case LiveProcessNoLock:
        writeBytes(lockFile, "1\n");
        break;
    case Folder:
        QVERIFY(QDir().mkpath(lockFile));
        writeBytes(lockFile + QStringLiteral("/kept.txt"), "the user's");
        break;
    case DanglingLink:
        QVERIFY(QFile::link(elsewhere + QStringLiteral("/missing.lock"), lockFile));
        break;
    case LinkToFile:
        writeBytes(elsewhere + QStringLiteral("/target.txt"), "not Harvex's");
        QVERIFY(QFile::link(elsewhere + QStringLiteral("/target.txt"), lockFile));
        break;
    case ClosedHome:
        closed = std::make_unique<FolderLock>(home);
        if (!closed->isLocked())
            QSKIP("this file system cannot close a folder");
        break;
    }
    if (QTest::currentTestFailed())
        return;
    const QStringList before = snapshot(root.path());

    {
        const RunLock lock(home);
        QCOMPARE(lock.held(), taken);
        if (!taken) {
            QVERIFY2(lock.refusal().contains(lockFile) && lock.refusal().contains(said), qPrintable(lock.refusal()));
            // Nothing removed, nothing created, nothing written through.
            QCOMPARE(snapshot(root.path()), before);
            return;
        }
        // Whatever stood there is replaced by the number of the holder,
        // which a refused run names.
        QFile f(lockFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), ownNumber());
        const RunLock second(home);
        QVERIFY(!second.held());
        const QString refusal = second.refusal();
        QVERIFY2(refusal.startsWith(u8("別のデータ取得が実行中です（プロセス %1、ロックファイル %2）")
                                        .arg(QCoreApplication::applicationPid())
                                        .arg(lockFile)),
                 qPrintable(refusal));
    }
    QVERIFY(!QFileInfo::exists(lockFile));
    QVERIFY(RunLock(home).held());
}

void TestRunLock::liveHolderInAnotherProcess_data()
{
    QTest::addColumn<bool>("killed"); // else it ends as a run ends

    QTest::newRow("holder ends") << false;
    QTest::newRow("holder killed") << true;
}

void TestRunLock::liveHolderInAnotherProcess()
{
    QFETCH(bool, killed);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString home = QDir::toNativeSeparators(folder.path());
    const QString lockFile = QDir::toNativeSeparators(folder.filePath(RunLock::fileName()));
    QProcess holder;
    holder.start(QStringLiteral(LOCKHOLDER_PATH), {QStringLiteral("hold"), home});
    QVERIFY(holder.waitForStarted());
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT(consoleText(said += holder.readAllStandardOutput()).contains(QStringLiteral("held\n")),
                             30000);

    {
        const RunLock refused(home);
        QVERIFY(!refused.held());
        QVERIFY2(refused.refusal().startsWith(u8("別のデータ取得が実行中です（プロセス %1、ロックファイル %2）")
                                                  .arg(holder.processId())
                                                  .arg(lockFile)),
                 qPrintable(refused.refusal()));
    }

    if (killed) {
        holder.kill();
    } else {
        holder.closeWriteChannel();
    }
    QVERIFY(holder.waitForFinished(30000));
    if (killed) {
        QCOMPARE(holder.exitStatus(), QProcess::CrashExit);
        QVERIFY(QFileInfo::exists(lockFile)); // left behind, the lock gone with its holder
    } else {
        QCOMPARE(holder.exitStatus(), QProcess::NormalExit);
        QCOMPARE(holder.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(lockFile));
    }
    QVERIFY(RunLock(home).held());
}

// A holder removes the lock file as it lets go: one that opened the file just
// then must not go on to hold it beside another that made the file anew.
void TestRunLock::neverTwoHoldersAtOnce()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    std::vector<std::unique_ptr<QProcess>> churners;
    for (int i = 0; i < 3; ++i) {
        churners.push_back(std::make_unique<QProcess>());
        churners.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        churners.back()->start(QStringLiteral(LOCKHOLDER_PATH),
                               {QStringLiteral("churn"), home.path(), QStringLiteral("3000")});
    }
    for (const auto &p : churners) {
        QVERIFY(p->waitForFinished(120000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
    }
}

QTEST_GUILESS_MAIN(TestRunLock)
#include "tst_runlock.moc"
