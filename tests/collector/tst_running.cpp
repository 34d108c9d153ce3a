// The real window while a run is in progress, against a local server whose
// daily-price pages come slowly: the window keeps answering, shows the run's
// progress, refuses a second run, stops cleanly, asks before closing, and
// shows the boxes a run raises.
#include "ChartDef.h"
#include "Fixtures.h"
#include "GetData.h"
#include "RecordingShell.h"
#include "ScriptedUi.h"
#include "Sites.h"
#include "TempPrefix.h"
#include "TestServer.h"
#include "TextGrid.h"
#include "TextRunFixtures.h"
#include "platform/Ansi.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

const QString kClosingQuestion = u8("データ取得の実行中です。中止して終了しますか？");
const QString kGolden = QStringLiteral(HARVEX_FIXTURES "/textrun/normal/");
const QString kIndexFile = u8("マザーズ指数.csv");
// The slow sites give the index's page for every code, the exchange rates'
// too: against the exchange's own rows of them the rates leap, and a run
// through them asks for a look.
const QString kRatesLeap = u8("・要確認 1");

// Every text run site on a server of its own, the Kabutan daily prices
// (rows 1, 5 and 8) sent in pieces with a pause after each, so that one
// fetch lasts `pieces` times `pauseMs`.
struct SlowSites {
    TestServer server;
    QTemporaryFile file;

    SlowSites(int pieces, int pauseMs)
    {
        const QByteArray page = fixture(QStringLiteral("kabutan/kabuka-0012.html"));
        // The first route of a path wins: the slow one goes in first.
        server.trickle(QStringLiteral("/stock/kabuka"), page, static_cast<int>(page.size() / pieces + 1), pauseMs);
        serveTextRunSites(server);
        file.open();
        file.write(textRunSitesFile(server));
        file.flush();
        qputenv("HARVEX_SITES", file.fileName().toLocal8Bit());
        Sites::reload();
    }
    ~SlowSites()
    {
        qunsetenv("HARVEX_SITES");
        Sites::reload();
    }
};

// A Tavrel home for the text run and the window on it, every row checked.
struct Session {
    TempPrefix prefix;
    ScriptedUi ui;
    RecordingShell shell;
    std::unique_ptr<TGetDataForm> form;

    Session()
    {
        makeTextRunHome(prefix);
        Para = ParameterType();
        form = std::make_unique<TGetDataForm>(QStringList{QStringLiteral("newtest")});
        ui.clear();
    }
    template <typename T = QWidget>
    T *widget(const QString &name) const
    {
        return form->findChild<T *>(name);
    }
    QProgressBar *progress() const { return widget<QProgressBar>(QStringLiteral("RunProgress")); }
    QPushButton *stop() const { return widget<QPushButton>(QStringLiteral("StopBtn")); }
    void press(const QString &name) const { QTest::mouseClick(widget<QPushButton>(name), Qt::LeftButton); }
    QString textData(const QString &name) const { return prefix.onC(QStringLiteral("tavrel/textdata/") + name); }
    void checkOnly(const QList<int> &rows) const
    {
        auto *grid = widget<TextInstrumentGrid>(QStringLiteral("AddTextGrid"));
        grid->setAllChecked(false);
        for (int row : rows)
            grid->setChecked(row, true);
    }
};

// Turns of the window's event loop while a run is in progress: the longest
// time between two of them, and a step taken at each.
class LoopWatch
{
public:
    explicit LoopWatch(std::function<void()> step = {})
        : m_step(std::move(step))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_since.restart());
            if (m_step)
                m_step();
        });
        m_since.start();
        m_timer.start();
    }
    qint64 longestGapMs() const { return m_longest; }

private:
    std::function<void()> m_step;
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

// What the run's inputs are, to the user, while it is in progress.
const char *const kLockedDuringRun[] = {
    "DoGetTextData", "DoGetUsaData", "DoGetKakuteiKessanDataBtn", "DoIPOBtn", "DoETFBtn", "DoSinyoBtn",
    "DoCheckSinyoDataBtn", "TestBtn", "HomeSanshoBtn", "TextSanshoBtn", "UsaSanshoBtn", "GyosekiFolderBtn",
    "SinyoInFolderBtn", "SinyoOutFolderBtn", "SanshoSinyoBtn", "KessanOutFolderBtn", "HomeFolder", "TextFolder",
    "UsaFolder", "GyosekiFolder", "KessanoutFile", "SakkyuDate", "TextStartDate", "UsaStartDate", "meigaraname",
    "KessanSourceBox", "TeiseiCode1", "TeiseiCode2", "setNECBtn", "Button2", "CheckAllBtn", "DelAllCheckBTn",
};
const char *const kUsableDuringRun[] = {"StopBtn", "TerminateBtn", "ShutDownBtn", "CloseBtn", "HPJampList",
                                        "PageControl1", "Button1"};

} // namespace

class TestRunning : public QObject
{
    Q_OBJECT

private slots:
    void init() { qputenv("HARVEX_TODAY", "2025-01-16"); }
    void cleanup() { qunsetenv("HARVEX_TODAY"); }
    void windowAnswersThroughoutARun();
    void stopEndsTheCurrentInstrumentAtOnce();
    void closingDuringARun_data();
    void closingDuringARun();
    void boxRaisedInsideARun();
    void keysStartAndStopARun();
};

// One fetch of the run lasts about three seconds; the window's event loop
// must turn far more often than that. The bound is loose on purpose: it
// tells a window that answers from one held up by a fetch, not how fast.
void TestRunning::windowAnswersThroughoutARun()
{
    SlowSites sites(12, 250);
    Session s;
    // Row 1 is the only slow one: rows 5 and 8 would read the same slow page.
    s.checkOnly({1, 2, 3, 4, 6, 7, 9, 10});
    QStringList counts;
    connect(s.progress(), &QProgressBar::valueChanged, this, [&] { counts << s.progress()->format(); });
    QStringList stillEnabled;
    QStringList disabled;
    bool lockedSeen = false;
    bool secondRunStarted = false;
    const int usaHits = sites.server.hits(QStringLiteral("/quote/AAPL/history"));
    LoopWatch watch([&] {
        if (lockedSeen || !s.form->RunF)
            return;
        lockedSeen = true;
        for (const char *name : kLockedDuringRun)
            if (s.widget(QString::fromLatin1(name))->isEnabled())
                stillEnabled << QString::fromLatin1(name);
        for (const char *name : kUsableDuringRun)
            if (!s.widget(QString::fromLatin1(name))->isEnabled())
                disabled << QString::fromLatin1(name);
        // A click on a mark, on another run's button or on the text run's
        // own changes nothing.
        auto *grid = s.widget<TextInstrumentGrid>(QStringLiteral("AddTextGrid"));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->checkBoxRect(5).center());
        s.press(QStringLiteral("DoGetUsaData"));
        s.press(QStringLiteral("DoGetTextData"));
        secondRunStarted = grid->isChecked(5) || sites.server.hits(QStringLiteral("/quote/AAPL/history")) != usaHits;
        // The after-run toggles answer, with the beep of a run in progress.
        s.press(QStringLiteral("TerminateBtn"));
    });

    s.press(QStringLiteral("DoGetTextData"));
    QVERIFY(s.form->runInProgress());
    QVERIFY(s.form->waitForRun());
    qInfo("longest time without a turn of the event loop: %lld ms", static_cast<long long>(watch.longestGapMs()));
    QVERIFY2(watch.longestGapMs() < 1000, qPrintable(QString::number(watch.longestGapMs())));

    QVERIFY(lockedSeen);
    QCOMPARE(stillEnabled, QStringList());
    QCOMPARE(disabled, QStringList());
    QVERIFY(!secondRunStarted);
    QVERIFY(!s.form->TerminateF);
    QCOMPARE(s.ui.beeps, 2); // the toggle's, then the missing sound's
    QCOMPARE(counts, (QStringList{"1/8", "2/8", "3/8", "4/8", "5/8", "6/8", "7/8", "8/8"}));

    // Over: the bar goes, the stop button rests, the commands come back.
    QVERIFY(s.progress()->isHidden());
    QVERIFY(!s.stop()->isEnabled());
    for (const char *name : kLockedDuringRun)
        QVERIFY2(s.widget(QString::fromLatin1(name))->isEnabled(), name);
    QVERIFY(!s.form->RunF);
    QCOMPARE(s.form->text(QStringLiteral("Prompt")), u8("テキストデータ取得 終り　更新 8"));
    QCOMPARE(hostBytes(s.textData(kIndexFile)), hostBytes(kGolden + kIndexFile));
    QCOMPARE(hostBytes(s.textData(u8("日経先物.csv"))), hostBytes(kGolden + u8("日経先物.csv")));
    QVERIFY(s.ui.shown.isEmpty());
}

// Stopped while the first row's page comes in: the fetch ends at once, that
// row fails as stopped and writes nothing, no later row is fetched, and the
// run ends without its closing sound and text.
void TestRunning::stopEndsTheCurrentInstrumentAtOnce()
{
    SlowSites sites(3, 400);
    Session s;
    const QMap<QString, QByteArray> before = filesIn(s.prefix.onC(QStringLiteral("tavrel/textdata")));
    bool pressed = false;
    QElapsedTimer sincePress;
    LoopWatch watch([&] {
        if (pressed || s.progress()->isHidden() || !s.stop()->isEnabled())
            return;
        pressed = true;
        QCOMPARE(s.progress()->format(), QStringLiteral("1/10"));
        s.press(QStringLiteral("StopBtn"));
        sincePress.start();
        QVERIFY(!s.stop()->isEnabled());
    });

    s.press(QStringLiteral("DoGetTextData"));
    QVERIFY(s.form->waitForRun());

    QVERIFY(pressed);
    // The page would take more than a second yet: the stop did not wait.
    QVERIFY2(sincePress.elapsed() < 2000, qPrintable(QString::number(sincePress.elapsed())));
    QCOMPARE(s.form->text(QStringLiteral("Prompt")), u8("中止しました 1/10　失敗 1"));
    QCOMPARE(s.form->cell(QStringLiteral("AddTextGrid"), kTextGridStateColumn, 1), u8("失敗: 中止"));
    QCOMPARE(s.widget<QLabel>(QStringLiteral("Prompt"))->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QCOMPARE(filesIn(s.prefix.onC(QStringLiteral("tavrel/textdata"))), before);
    QCOMPARE(sites.server.hits(QStringLiteral("/data/")), 0);
    // The user's own stop is no news: no box.
    QVERIFY(s.ui.shown.isEmpty());
    QVERIFY(!s.form->RunF);
    QVERIFY(s.progress()->isHidden());
    QVERIFY(s.widget(QStringLiteral("DoGetTextData"))->isEnabled());
    QCOMPARE(s.ui.beeps, 0);
    QVERIFY(s.shell.sounds.isEmpty());

    // The next run starts afresh and goes to its end.
    s.press(QStringLiteral("DoGetTextData"));
    QVERIFY(s.form->waitForRun());
    QCOMPARE(s.form->text(QStringLiteral("Prompt")), u8("テキストデータ取得 終り　更新 10") + kRatesLeap);
    QCOMPARE(hostBytes(s.textData(u8("日経先物.csv"))), hostBytes(kGolden + u8("日経先物.csv")));
}

void TestRunning::closingDuringARun_data()
{
    QTest::addColumn<QString>("how");          // "box": the window's close box; else the button
    QTest::addColumn<bool>("yes");             // the answer to the question
    QTest::addColumn<QString>("prompt");       // the prompt line at the end
    QTest::addColumn<bool>("settingsSaved");
    QTest::newRow("close box, no: the run goes on") << "box" << false << u8("テキストデータ取得 終り　更新 10") + kRatesLeap << false;
    QTest::newRow("close box, yes: stopped, then closed") << "box" << true << u8("中止しました 1/10　失敗 1") << false;
    QTest::newRow("終り, no: the run goes on") << "CloseBtn" << false << u8("テキストデータ取得 終り　更新 10") + kRatesLeap << false;
    QTest::newRow("終り, yes: stopped, saved, closed") << "CloseBtn" << true << u8("中止しました 1/10　失敗 1") << true;
}

void TestRunning::closingDuringARun()
{
    QFETCH(QString, how);
    QFETCH(bool, yes);
    QFETCH(QString, prompt);
    QFETCH(bool, settingsSaved);
    SlowSites sites(3, 400);
    Session s;
    s.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.form.get()));
    const QByteArray settings = hostBytes(s.prefix.onC(QStringLiteral("tavrel/tavrel.ini")));
    const QByteArray indexBefore = hostBytes(s.textData(kIndexFile));
    s.ui.answers << (yes ? Platform::MsgAnswer::Yes : Platform::MsgAnswer::No);
    bool closed = false;
    bool visibleAfterAnswer = false;
    LoopWatch watch([&] {
        if (closed || s.progress()->isHidden())
            return;
        closed = true;
        if (how == QLatin1String("box"))
            s.form->close();
        else
            s.press(how);
        // Whatever the answer, the window stays until the run has ended.
        visibleAfterAnswer = s.form->isVisible();
    });

    s.press(QStringLiteral("DoGetTextData"));
    QVERIFY(s.form->waitForRun());

    QVERIFY(closed);
    QVERIFY(visibleAfterAnswer);
    // A run that went on ends with the box of what wants a look.
    QCOMPARE(s.ui.shown.size(), yes ? 1 : 2);
    QCOMPARE(s.ui.shown[0].text, kClosingQuestion);
    QCOMPARE(s.ui.shown[0].buttons, Platform::MsgButtons::YesNo);
    QCOMPARE(s.form->text(QStringLiteral("Prompt")), prompt);
    QCOMPARE(s.form->isVisible(), !yes);
    QCOMPARE(hostBytes(s.prefix.onC(QStringLiteral("tavrel/tavrel.ini"))) != settings, settingsSaved);
    // Stopped, the row in progress writes nothing: its file stays whole,
    // as it was.
    QCOMPARE(hostBytes(s.textData(kIndexFile)), yes ? indexBefore : hostBytes(kGolden + kIndexFile));
    QCOMPARE(QFileInfo::exists(s.textData(u8("日経先物.csv"))), !yes);
}

// A box that a run raises is shown by the window's thread; the run waits
// for the answer and goes on.
void TestRunning::boxRaisedInsideARun()
{
    struct ThreadRecordingUi : ScriptedUi {
        Platform::MsgAnswer messageBox(const QString &text, const QString &title, Platform::MsgIcon icon,
                                       Platform::MsgButtons buttons) override
        {
            threads << QThread::currentThread();
            // Answered a moment later, as a person would.
            QTest::qWait(100);
            return ScriptedUi::messageBox(text, title, icon, buttons);
        }
        QList<QThread *> threads;
    };
    SlowSites sites(1, 0);
    TempPrefix prefix;
    ThreadRecordingUi ui;
    RecordingShell shell;
    makeTextRunHome(prefix);
    QFile::remove(prefix.onC(QStringLiteral("tavrel/TextFile.lst")));
    Para = ParameterType();
    TGetDataForm form({QStringLiteral("newtest")});
    ui.clear();
    ui.threads.clear();

    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("DoGetTextData")), Qt::LeftButton);
    QVERIFY(form.waitForRun());

    QCOMPARE(ui.texts().first(), u8("指定のﾌｧｲﾙがありません(TextFile.lst)。")
                                     + prefix.shownOnC(QStringLiteral("c:\\tavrel\\TextFile.lst"), QStringLiteral("tavrel/TextFile.lst")));
    for (QThread *t : std::as_const(ui.threads))
        QCOMPARE(t, form.thread());
    QCOMPARE(form.text(QStringLiteral("Prompt")), u8("テキストデータ取得 終り　更新 10") + kRatesLeap);
    QCOMPARE(hostBytes(prefix.onC(QStringLiteral("tavrel/textdata/") + kIndexFile)), hostBytes(kGolden + kIndexFile));
}

// F5 starts the text page's run, Esc stops it as the stop button does, and
// Ctrl+R starts it again; after each run the newest date is read again from
// the index file, so the next run (the exchange rates') starts from it.
void TestRunning::keysStartAndStopARun()
{
    SlowSites sites(3, 400);
    Session s;
    s.form->show();
    s.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(s.form.get()));
    QCOMPARE(s.form->text(QStringLiteral("TextStartDate")), QStringLiteral("20250113"));
    bool stopped = false;
    LoopWatch watch([&] {
        if (stopped || s.progress()->isHidden() || !s.stop()->isEnabled())
            return;
        stopped = true;
        QTest::keyClick(s.form.get(), Qt::Key_Escape);
        QVERIFY(!s.stop()->isEnabled());
    });

    QTest::keyClick(s.form.get(), Qt::Key_F5);
    QVERIFY(s.form->runInProgress());
    QVERIFY(s.form->waitForRun());
    QVERIFY(stopped);
    QCOMPARE(s.form->text(QStringLiteral("Prompt")), u8("中止しました 1/10　失敗 1"));
    QCOMPARE(s.form->text(QStringLiteral("TextStartDate")), QStringLiteral("20250113"));

    QTest::keyClick(s.form.get(), Qt::Key_R, Qt::ControlModifier);
    QVERIFY(s.form->runInProgress());
    QVERIFY(s.form->waitForRun());
    QCOMPARE(s.form->text(QStringLiteral("Prompt")), u8("テキストデータ取得 終り　更新 10") + kRatesLeap);
    QCOMPARE(s.form->text(QStringLiteral("TextStartDate")), QStringLiteral("20250115"));
}

QTEST_MAIN(TestRunning)
#include "tst_running.moc"
