// The IPO and ETF buttons of the real window, with pages saved under
// C:\ダウンロード\temp: each button builds its own list, with its question
// and its box once the build has ended, and a click on either button during
// a build starts nothing. The builds themselves, through the plain form,
// are tests/collector/tst_getipo.cpp.
#include "Fixtures.h"
#include "GetData.h"
#include "GetIPO.h"
#include "IpoFixtures.h"
#include "RecordingShell.h"
#include "ScriptedUi.h"
#include "TempPrefix.h"
#include "platform/Files.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

struct Session {
    TempPrefix prefix;
    ScriptedUi ui;
    RecordingShell shell;
    std::unique_ptr<TGetDataForm> form;

    Session()
    {
        put(prefix.onC(QStringLiteral("tavrel/tavrel.ini")), Platform::joinLinesCrLf({QStringLiteral("[directory]")}));
        QDir().mkpath(prefix.onC(QStringLiteral("tavrel/IPO")));
        form = std::make_unique<TGetDataForm>(QStringList{QStringLiteral("newtest")});
        ui.shown.clear();
        ui.beeps = 0;
    }
    void press(const QString &button) const
    {
        QTest::mouseClick(form->findChild<QPushButton *>(button), Qt::LeftButton);
    }
    // Clicks and waits for the build the click began to end.
    void click(const QString &button) const
    {
        press(button);
        QVERIFY(form->waitForRun());
    }
    QString label(const QString &name) const { return form->findChild<QLabel *>(name)->text(); }
    QByteArray list(const QString &name) const { return hostBytes(prefix.onC(QStringLiteral("tavrel/IPO/") + name)); }
};

} // namespace

class TestGetIPOWindow : public QObject
{
    Q_OBJECT

private slots:
    void init() { qputenv("HARVEX_TODAY", "2025-02-04"); }
    void cleanup() { qunsetenv("HARVEX_TODAY"); }
    void clickDuringABuildStartsNothing_data();
    void clickDuringABuildStartsNothing();
};

void TestGetIPOWindow::clickDuringABuildStartsNothing_data()
{
    QTest::addColumn<QString>("button"); // clicked first
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("built");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("other"); // the other list, never built
    QTest::newRow("IPO") << "DoIPOBtn" << "IPOPrompt" << "IPOCode.txt" << kIpoLines << "ETFCode.txt";
    QTest::newRow("ETF") << "DoETFBtn" << "ETFPrompt" << "ETFCode.txt" << kEtfLines << "IPOCode.txt";
}

// Each button builds its list. The window takes input between rows; a click
// on either button then must not start a second build into the middle of
// the first.
void TestGetIPOWindow::clickDuringABuildStartsNothing()
{
    QFETCH(QString, button);
    QFETCH(QString, label);
    QFETCH(QString, built);
    QFETCH(QStringList, lines);
    QFETCH(QString, other);
    Session s;
    put(s.prefix.onC(kIpoPage), fixture(QStringLiteral("ipo/ipo-schedule.html")));
    put(s.prefix.onC(kEtfPage), fixture(QStringLiteral("ipo/etf-list.html")));
    int clicks = 0;
    QTimer again;
    QObject::connect(&again, &QTimer::timeout, [&] {
        if (!ListBuildRunning())
            return;
        ++clicks;
        s.press(QStringLiteral("DoIPOBtn"));
        s.press(QStringLiteral("DoETFBtn"));
    });
    again.start(0);
    s.click(button);
    again.stop();
    QVERIFY(clicks > 0);
    QCOMPARE(s.list(built), Platform::joinLinesCrLf(lines));
    QCOMPARE(s.list(other), QByteArray("<missing>"));
    QCOMPARE(s.label(label), u8("終了"));
    // The build's question; the ETF page has a row without its date, which
    // is left out and named in a box once the build has ended.
    const QStringList shown = s.ui.texts();
    if (button == QLatin1String("DoIPOBtn")) {
        QCOMPARE(shown, QStringList{kIpoQuestion});
    } else {
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0], kEtfQuestion);
        QVERIFY2(shown[1].contains(u8("不正な行 2092 日付「」")), qPrintable(shown[1]));
    }
}

QTEST_MAIN(TestGetIPOWindow)
#include "tst_getipo_window.moc"
