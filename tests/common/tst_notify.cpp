// The desktop notification over D-Bus. The test starts a session bus of its
// own (dbus-daemon with a configuration that activates no services), points
// this process at it before anything touches the bus, and plays the
// desktop's notification service itself on a second connection served by a
// thread of its own, so that a caller blocked on the bus is still answered.
// Cases that need a different bus, or that must not hang the test if they
// hang, run in a child copy of this program (--notify-once).
#include "platform/Notify.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

#include <csignal>
#include <sys/prctl.h>

namespace {

const char kChildSwitch[] = "--notify-once";
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kFakeConnection = QStringLiteral("fake-notifications");
// The function promises to give up after about two seconds.
constexpr qint64 kBoundMs = 3000;

// A session bus that nobody else uses: no service directories, so asking
// for a missing service fails at once instead of starting a real one.
const char kBusConfig[] =
    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
    "<busconfig>\n"
    "  <type>session</type>\n"
    "  <listen>unix:path=%1</listen>\n"
    "  <auth>EXTERNAL</auth>\n"
    "  <policy context=\"default\">\n"
    "    <allow send_destination=\"*\"/>\n"
    "    <allow receive_sender=\"*\"/>\n"
    "    <allow own=\"*\"/>\n"
    "  </policy>\n"
    "</busconfig>\n";

struct NotifyCall
{
    QString appName;
    uint replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int expireTimeout = 0;
};

enum class Behaviour { Answer, Refuse, Silent };

// The notification service as the desktop provides it, recording every call.
class FakeNotifications : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    std::atomic<Behaviour> behaviour{Behaviour::Answer};

    QList<NotifyCall> calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_calls.clear();
    }

public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int expireTimeout)
    {
        {
            QMutexLocker lock(&m_mutex);
            m_calls.append({appName, replacesId, appIcon, summary, body, actions, hints,
                            expireTimeout});
        }
        switch (behaviour.load()) {
        case Behaviour::Answer:
            break;
        case Behaviour::Refuse:
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("notifications are off"));
            break;
        case Behaviour::Silent:
            // The reply is promised and never sent: a service that hangs.
            setDelayedReply(true);
            break;
        }
        return 7;
    }

private:
    mutable QMutex m_mutex;
    QList<NotifyCall> m_calls;
};

// The child's whole work: one notification, then "shown" or "refused" and
// the milliseconds the call took.
int notifyOnce(const QString &title, const QString &body)
{
    QElapsedTimer timer;
    timer.start();
    const bool shown = Platform::notifyDesktop(title, body);
    const qint64 ms = timer.elapsed();
    QTextStream(stdout) << (shown ? "shown " : "refused ") << ms << Qt::endl;
    return 0;
}

} // namespace

Q_DECLARE_METATYPE(Behaviour)

class TestNotify : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void delivers_data();
    void delivers();
    void givesUp_data();
    void givesUp();

private:
    QTemporaryDir m_dir;
    QString m_address;
    std::unique_ptr<QProcess> m_daemon;
    std::unique_ptr<QThread> m_serviceThread;
    std::unique_ptr<FakeNotifications> m_fake;
};

void TestNotify::initTestCase()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        QSKIP("dbus-daemon is not installed (Debian package dbus-daemon)");
    QVERIFY(m_dir.isValid());

    const QString configPath = m_dir.filePath(QStringLiteral("session.conf"));
    QFile config(configPath);
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(QString::fromLatin1(kBusConfig).arg(m_dir.filePath(QStringLiteral("bus"))).toUtf8());
    config.close();

    m_daemon = std::make_unique<QProcess>();
    // Its complaints go to a file of the test's own, not to the test's
    // output, which it would otherwise hold open.
    m_daemon->setStandardErrorFile(m_dir.filePath(QStringLiteral("dbus-daemon.log")));
    // The bus goes with the test even when the test is killed.
    m_daemon->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_daemon->start(daemon, {QStringLiteral("--config-file=") + configPath,
                             QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    QVERIFY2(m_daemon->waitForStarted(5000), qPrintable(m_daemon->errorString()));
    // The address is printed once the bus takes connections.
    QByteArray printed;
    QDeadlineTimer deadline(10000);
    while (!printed.contains('\n') && !deadline.hasExpired()
           && m_daemon->state() == QProcess::Running) {
        m_daemon->waitForReadyRead(200);
        printed += m_daemon->readAllStandardOutput();
    }
    m_address = QString::fromUtf8(printed).trimmed();
    if (m_address.isEmpty()) {
        QFile log(m_dir.filePath(QStringLiteral("dbus-daemon.log")));
        log.open(QIODevice::ReadOnly);
        QFAIL(qPrintable(QStringLiteral("dbus-daemon printed no address: ")
                         + QString::fromLocal8Bit(log.readAll())));
    }

    // Before the first use of the session bus, which Qt keeps for good.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());

    m_fake = std::make_unique<FakeNotifications>();
    m_serviceThread = std::make_unique<QThread>();
    m_fake->moveToThread(m_serviceThread.get());
    m_serviceThread->start();
    QDBusConnection fake = QDBusConnection::connectToBus(m_address, kFakeConnection);
    QVERIFY2(fake.isConnected(), qPrintable(fake.lastError().message()));
    QVERIFY(fake.registerObject(kPath, m_fake.get(), QDBusConnection::ExportAllSlots));
}

void TestNotify::init()
{
    if (!m_fake)
        return;
    m_fake->clear();
    m_fake->behaviour = Behaviour::Answer;
    QDBusConnection fake(kFakeConnection);
    QVERIFY(fake.registerService(kService));
}

void TestNotify::cleanupTestCase()
{
    if (m_fake) {
        QDBusConnection(kFakeConnection).unregisterObject(kPath);
        QDBusConnection::disconnectFromBus(kFakeConnection);
    }
    if (m_serviceThread) {
        m_serviceThread->quit();
        m_serviceThread->wait(5000);
    }
    m_fake.reset();
    if (m_daemon && m_daemon->state() != QProcess::NotRunning) {
        m_daemon->terminate();
        if (!m_daemon->waitForFinished(5000)) {
            m_daemon->kill();
            m_daemon->waitForFinished(5000);
        }
    }
}

void TestNotify::delivers_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("fromWorker");

    QTest::newRow("plain") << QStringLiteral("Harvex")
                           << QStringLiteral("Text data: 3712 written, 2 failed") << false;
    QTest::newRow("japanese") << QStringLiteral("テキストデータ取得終了")
                              << QStringLiteral("取得 3712 件、失敗 2 件") << false;
    // Text that looks like placeholders or escapes arrives as written.
    QTest::newRow("placeholders") << QStringLiteral("%1 run ended")
                                  << QStringLiteral("100%5E, %1 and %2 stay") << false;
    QTest::newRow("from a run's worker thread")
        << QStringLiteral("株価データ") << QStringLiteral("終了\n取得 12 件") << true;
}

void TestNotify::delivers()
{
    QFETCH(QString, title);
    QFETCH(QString, body);
    QFETCH(bool, fromWorker);

    bool shown = false;
    if (fromWorker) {
        std::unique_ptr<QThread> worker(
            QThread::create([&] { shown = Platform::notifyDesktop(title, body); }));
        worker->start();
        QVERIFY(worker->wait(10000));
    } else {
        shown = Platform::notifyDesktop(title, body);
    }
    QVERIFY(shown);

    // One notification per call, with the text given.
    const QList<NotifyCall> calls = m_fake->calls();
    QStringList summaries;
    for (const NotifyCall &c : calls)
        summaries << c.summary;
    QCOMPARE(summaries, QStringList{title});
    const NotifyCall &call = calls.first();
    QCOMPARE(call.summary, title);
    QCOMPARE(call.body, body);
    QCOMPARE(call.appName, QStringLiteral("Harvex"));
    QCOMPARE(call.replacesId, 0u);
    QCOMPARE(call.appIcon, QStringLiteral("io.github.harvex.Harvex"));
    QCOMPARE(call.actions, QStringList());
    QCOMPARE(call.hints.value(QStringLiteral("desktop-entry")).toString(),
             QStringLiteral("io.github.harvex.Harvex"));
    QCOMPARE(call.expireTimeout, -1);
}

void TestNotify::givesUp_data()
{
    QTest::addColumn<bool>("busExists");
    QTest::addColumn<bool>("serviceRegistered");
    QTest::addColumn<Behaviour>("behaviour");

    QTest::newRow("no notification service") << true << false << Behaviour::Answer;
    QTest::newRow("service refuses") << true << true << Behaviour::Refuse;
    QTest::newRow("service never answers") << true << true << Behaviour::Silent;
    QTest::newRow("no session bus") << false << false << Behaviour::Answer;
}

void TestNotify::givesUp()
{
    QFETCH(bool, busExists);
    QFETCH(bool, serviceRegistered);
    QFETCH(Behaviour, behaviour);

    m_fake->behaviour = behaviour;
    if (!serviceRegistered)
        QVERIFY(QDBusConnection(kFakeConnection).unregisterService(kService));

    // A child, so that a call that hangs fails the case instead of the test,
    // and so that it can have a bus of its own choosing.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               busExists ? m_address
                         : QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("none")));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kChildSwitch), QStringLiteral("Harvex"),
                 QStringLiteral("Done")});
    QVERIFY(child.waitForStarted(5000));
    if (!child.waitForFinished(20000)) {
        child.kill();
        child.waitForFinished(5000);
        QFAIL("the notification call hung");
    }
    const QStringList answer =
        QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    QVERIFY2(answer.size() == 2, qPrintable(answer.join(QLatin1Char(' '))));
    QCOMPARE(answer.at(0), QStringLiteral("refused"));
    const qint64 ms = answer.at(1).toLongLong();
    QVERIFY2(ms <= kBoundMs, qPrintable(QStringLiteral("the call took %1 ms").arg(ms)));
    // The service cases must really have reached the service.
    if (serviceRegistered)
        QVERIFY(!m_fake->calls().isEmpty());
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], kChildSwitch) == 0)
        return notifyOnce(QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]));
    TestNotify test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_notify.moc"
