// The data page in the window, offscreen: a double click or Enter on a row
// of the text or US table opens it on that instrument, its chart and rows
// show the file with its gap and its bad row, the chart zooms and pans from
// the keyboard and the wheel, a run's new rows appear when it ends, and the
// settings keep a page Tavrel knows. A picture of the page is kept for the
// README (build/screenshots), not compared.
#include "ChartDemo.h"
#include "ChartDef.h"
#include "DataPage.h"
#include "Fixtures.h"
#include "GetData.h"
#include "PriceChart.h"
#include "RecordingShell.h"
#include "ScriptedUi.h"
#include "Sites.h"
#include "TempPrefix.h"
#include "TestServer.h"
#include "TextGrid.h"
#include "platform/Ansi.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryFile>
#include <QToolTip>
#include <QtTest>

#include <memory>

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

const QDate kToday(2025, 2, 4); // a Tuesday

const QStringList kDjiOld{"250127,44000,44100,43900,44050,400000000", "250128,44713.58,44895.07,44607.44,44850.35,512330500"};

struct Session {
    TempPrefix prefix;
    ScriptedUi ui;
    RecordingShell shell;
    ChartDemo demo = chartDemo(kToday);
    std::unique_ptr<TGetDataForm> form;

    // A home whose index file is the demo year, with ^DJI and AAPL in the
    // US list (AAPL without a file), the window shown on the text page.
    Session()
    {
        put(prefix.onC(QStringLiteral("tavrel/tavrel.ini")),
            fileBytes({QStringLiteral("[directory]"), QStringLiteral("text=c:\\tavrel\\textdata"),
                       QStringLiteral("usa=c:\\tavrel\\usa"), QStringLiteral("[data]"), QStringLiteral("pageindex=0"),
                       QStringLiteral("sakkyudate=5")}));
        put(prefix.onC(u8("tavrel/textdata/マザーズ指数.csv")), fileBytes(withHeader(u8("マザーズ指数.csv"), demo.rows)));
        put(prefix.onC(QStringLiteral("tavrel/Usa.Lst")), fileBytes({u8("^DJI,ダウ平均"), QStringLiteral("AAPL,Apple Inc.")}));
        put(prefix.onC(QStringLiteral("tavrel/usa/^DJI.csv")), fileBytes(withHeader(QStringLiteral("^DJI.csv"), kDjiOld)));
        Para = ParameterType();
        form = std::make_unique<TGetDataForm>(QStringList{QStringLiteral("newtest")});
        form->show();
        form->activateWindow();
        ui.clear();
    }
    template <typename T = QWidget>
    T *widget(const char *name) const
    {
        return form->findChild<T *>(QString::fromLatin1(name));
    }
    QTabWidget *pages() const { return widget<QTabWidget>("PageControl1"); }
    PriceChart *chart() const { return widget<PriceChart>("DataChart"); }
    QString chosen() const { return form->dataPage()->chosenPath(); }
    QString summary() const { return widget<QLabel>("DataSummary")->text(); }
    // The centre of a cell of `grid`.
    QPoint cellCentre(StringGrid *grid, int row, int col) const
    {
        return grid->visualRect(grid->model()->index(row, col)).center();
    }
};

// A double click as the platform delivers it: press, release, then the
// second press followed by the double click itself, and its release.
void doubleClick(QWidget *viewport, const QPoint &pos)
{
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, pos);
}

const QString kIndexFile = u8("c:\\tavrel\\textdata\\マザーズ指数.csv");

} // namespace

class TestDataPage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensEmptyUntilShown();
    void doubleClickOpensTheRowsFile();
    void checkBoxColumnDoesNotOpen();
    void enterOpensTheUsRowsFile();
    void rowWithoutAFile();
    void chartShowsTheGapAndTheBadRow();
    void zoomAndPan();
    void runEndRereadsTheFile();
    void savedPageIndexIsOneTavrelKnows();
    void pictureForTheReadme();
};

void TestDataPage::init() { qputenv("HARVEX_TODAY", kToday.toString(Qt::ISODate).toLatin1()); }

void TestDataPage::cleanup() { qunsetenv("HARVEX_TODAY"); }

// The page is the last one, in every start mode, and reads nothing until
// it is shown.
void TestDataPage::opensEmptyUntilShown()
{
    Session s;
    QCOMPARE(s.pages()->count(), 8);
    QCOMPARE(s.pages()->tabText(7), u8("データ確認"));
    QCOMPARE(s.widget<QComboBox>("DataChoice")->count(), 0);
    s.pages()->setCurrentIndex(7);
    QCOMPARE(s.chosen(), kIndexFile);
    QVERIFY(s.widget<QComboBox>("DataChoice")->count() > 10);

    Para = ParameterType();
    TGetDataForm plain(QStringList{});
    auto *pages = plain.findChild<QTabWidget *>(QStringLiteral("PageControl1"));
    QVERIFY(pages->isTabVisible(7));
}

void TestDataPage::doubleClickOpensTheRowsFile()
{
    Session s;
    auto *grid = s.widget<TextInstrumentGrid>("AddTextGrid");
    for (int col : {1, 3}) {
        s.pages()->setCurrentIndex(0);
        const bool checked = grid->isChecked(1);
        doubleClick(grid->viewport(), s.cellCentre(grid, 1, col));
        QCOMPARE(s.pages()->currentIndex(), 7);
        QCOMPARE(s.chosen(), kIndexFile);
        QCOMPARE(grid->isChecked(1), checked);
        // Chart and rows at once.
        QVERIFY(s.chart()->series());
        QCOMPARE(s.chart()->series()->bars.size(), s.demo.rows.size());
        QCOMPARE(s.widget<QTableWidget>("DataRows")->rowCount(), 30);
        QVERIFY2(s.summary().startsWith(u8("最新日 250203・行 ")), qPrintable(s.summary()));
    }
}

// A double click on the check box column inverts the mark twice and stays.
void TestDataPage::checkBoxColumnDoesNotOpen()
{
    Session s;
    auto *grid = s.widget<TextInstrumentGrid>("AddTextGrid");
    const bool checked = grid->isChecked(2);
    doubleClick(grid->viewport(), s.cellCentre(grid, 2, 0));
    QCOMPARE(s.pages()->currentIndex(), 0);
    QCOMPARE(s.widget<QComboBox>("DataChoice")->count(), 0);
    QCOMPARE(grid->isChecked(2), checked);
}

void TestDataPage::enterOpensTheUsRowsFile()
{
    Session s;
    s.pages()->setCurrentIndex(1);
    auto *grid = s.widget<StringGrid>("MeigaraListGrid");
    grid->setFocus();
    grid->setCurrentCell(1, 1);
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(s.pages()->currentIndex(), 7);
    QCOMPARE(s.chosen(), QStringLiteral("c:\\tavrel\\usa\\^DJI.csv"));
    QVERIFY2(s.summary().startsWith(u8("最新日 250128・行 2・")), qPrintable(s.summary()));

    // AAPL is listed but has no file yet: the page says so.
    s.pages()->setCurrentIndex(1);
    doubleClick(grid->viewport(), s.cellCentre(grid, 2, 2));
    QCOMPARE(s.chosen(), QStringLiteral("c:\\tavrel\\usa\\AAPL.csv"));
    QCOMPARE(s.summary(), u8("AAPL.csv: 読めません (ファイルがありません)"));
}

void TestDataPage::rowWithoutAFile()
{
    Session s;
    auto *grid = s.widget<TextInstrumentGrid>("AddTextGrid");
    doubleClick(grid->viewport(), s.cellCentre(grid, 2, 1));
    QCOMPARE(s.pages()->currentIndex(), 7);
    QCOMPARE(s.chosen(), QString());
    QCOMPARE(s.summary(), u8("日経225先物(Labo225)（ファイルなし）: テキストフォルダーにファイルがありません"));
    QVERIFY(!s.chart()->series());
}

// The gap's sessions are shaded slots and the bad row is marked, each with
// its reason as the tool tip; the table tints and names the bad row.
void TestDataPage::chartShowsTheGapAndTheBadRow()
{
    Session s;
    s.form->showDataOf(QStringLiteral("AddTextGrid"), 1);
    PriceChart *chart = s.chart();
    const DataView::Series &series = *chart->series();
    const auto slotOf = [&](const QDate &d) {
        for (int i = 0; i < series.axis.size(); ++i)
            if (series.axis[i].date == d)
                return i;
        return -1;
    };
    for (const QDate &d : s.demo.gap) {
        const int slot = slotOf(d);
        QVERIFY(slot >= chart->first());
        QVERIFY(series.axis[slot].gap);
        QTest::mouseMove(chart, chart->slotRect(slot).center());
        QHelpEvent help(QEvent::ToolTip, chart->slotRect(slot).center(), chart->mapToGlobal(chart->slotRect(slot).center()));
        QApplication::sendEvent(chart, &help);
        QVERIFY(QToolTip::isVisible());
        QVERIFY2(QToolTip::text().contains(u8("欠損")), qPrintable(QToolTip::text()));
    }
    const int bad = slotOf(s.demo.refused);
    QCOMPARE(series.axis[bad].mark, DataView::Mark::Refused);
    QCOMPARE(chart->slotAt(chart->slotRect(bad).center()), bad);
    QHelpEvent help(QEvent::ToolTip, chart->slotRect(bad).center(), chart->mapToGlobal(chart->slotRect(bad).center()));
    QApplication::sendEvent(chart, &help);
    QVERIFY2(QToolTip::text().endsWith(u8("不正な行: 高値が安値より低い")), qPrintable(QToolTip::text()));

    auto *rows = s.widget<QTableWidget>("DataRows");
    const QString badDate = s.demo.refused.toString(QStringLiteral("yyMMdd"));
    int found = -1;
    for (int r = 0; r < rows->rowCount(); ++r)
        if (rows->item(r, 0)->text() == badDate)
            found = r;
    QVERIFY(found > 0);
    QCOMPARE(rows->item(found, rows->columnCount() - 1)->text(), u8("不正な行: 高値が安値より低い"));
    QVERIFY(rows->item(found, 1)->background().style() != Qt::NoBrush);
    QCOMPARE(rows->item(0, 0)->background().style(), Qt::NoBrush);
    QVERIFY2(s.summary().contains(u8("欠損 2 営業日")), qPrintable(s.summary()));
    QVERIFY2(s.summary().contains(u8("不正な行 1")), qPrintable(s.summary()));
}

void TestDataPage::zoomAndPan()
{
    Session s;
    s.form->showDataOf(QStringLiteral("AddTextGrid"), 1);
    PriceChart *chart = s.chart();
    const int all = int(chart->series()->axis.size());
    QCOMPARE(chart->shown(), 250);
    QCOMPARE(chart->first(), all - 250);
    chart->setFocus();
    QTest::keyClick(chart, Qt::Key_Plus);
    QCOMPARE(chart->shown(), 200);
    QCOMPARE(chart->first() + chart->shown(), all); // the newest stays in view
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(chart, Qt::Key_Plus);
    QCOMPARE(chart->shown(), 20);
    QTest::keyClick(chart, Qt::Key_Left);
    QCOMPARE(chart->first(), all - 22);
    QTest::keyClick(chart, Qt::Key_Home);
    QCOMPARE(chart->first(), 0);
    QTest::keyClick(chart, Qt::Key_End);
    QCOMPARE(chart->first(), all - 20);
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(chart, Qt::Key_Minus);
    QCOMPARE(chart->shown(), all);
    QCOMPARE(chart->first(), 0);

    // The wheel zooms about the day under the mouse.
    const QPoint middle = chart->slotRect(all / 2).center();
    const int before = chart->slotAt(middle);
    QWheelEvent wheel(middle, chart->mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart, &wheel);
    QVERIFY(chart->shown() < all);
    QVERIFY(std::abs(chart->slotAt(middle) - before) <= 1);

    // Dragging to the right goes back in time.
    const int first = chart->first();
    const QPoint from = chart->slotRect(chart->first() + chart->shown() / 2).center();
    QTest::mousePress(chart, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, from + QPoint(chart->slotRect(first + 1).width() * 10, 0),
                     chart->mapToGlobal(from), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(chart, &move);
    QTest::mouseRelease(chart, Qt::LeftButton, Qt::NoModifier, from);
    QVERIFY2(chart->first() < first, qPrintable(QString::number(first) + QLatin1Char(' ') + QString::number(chart->first())));
}

// A US run writes ^DJI's new rows; the page, shown on ^DJI, reads them as
// soon as the run ends.
void TestDataPage::runEndRereadsTheFile()
{
    TestServer server;
    QVERIFY(server.isRunning());
    QTemporaryFile sites;
    QVERIFY(useSitesFile(sites, "[sites]\nYahooFinance=" + server.url(QString()).toUtf8() + "\n"));
    server.serve(QStringLiteral("/quote/%5EDJI/history"), fixture(QStringLiteral("usa/dji-history.html")),
                 "text/html; charset=utf-8");
    server.serve(QStringLiteral("/quote/AAPL/history"), fixture(QStringLiteral("usa/aapl-history.html")),
                 "text/html; charset=utf-8");
    {
        Session s;
        s.form->showDataOf(QStringLiteral("MeigaraListGrid"), 1);
        QVERIFY2(s.summary().startsWith(u8("最新日 250128・")), qPrintable(s.summary()));
        s.form->findChild<QLineEdit *>(QStringLiteral("meigaraname"))->setText(QStringLiteral("all"));
        s.form->DoGetUsaDataClick();
        QVERIFY(s.form->waitForRun(60000));
        QVERIFY2(s.summary().startsWith(u8("最新日 250203・行 5・")), qPrintable(s.summary()));
        QCOMPARE(s.widget<QTableWidget>("DataRows")->item(0, 0)->text(), QStringLiteral("250203"));
        QCOMPARE(s.chosen(), QStringLiteral("c:\\tavrel\\usa\\^DJI.csv"));
    }
    qunsetenv("HARVEX_SITES");
    Sites::reload();
}

// Tavrel's settings know pages 0 to 6: closing on the data page saves 0.
void TestDataPage::savedPageIndexIsOneTavrelKnows()
{
    Session s;
    s.pages()->setCurrentIndex(7);
    QVERIFY(s.form->writeParameter());
    const QString ini = Platform::fromAnsi(hostBytes(s.prefix.onC(QStringLiteral("tavrel/tavrel.ini"))));
    QVERIFY2(ini.contains(QStringLiteral("pageindex=0\r\n")), qPrintable(ini));
    s.pages()->setCurrentIndex(6);
    QVERIFY(s.form->writeParameter());
    QVERIFY(Platform::fromAnsi(hostBytes(s.prefix.onC(QStringLiteral("tavrel/tavrel.ini")))).contains(QStringLiteral("pageindex=6\r\n")));
}

void TestDataPage::pictureForTheReadme()
{
    Session s;
    s.form->showDataOf(QStringLiteral("AddTextGrid"), 1);
    const QImage picture = s.form->grab().toImage();
    QVERIFY(!picture.isNull());
    QVERIFY(QDir().mkpath(QStringLiteral(HARVEX_SCREENSHOTS)));
    QVERIFY(picture.save(QStringLiteral(HARVEX_SCREENSHOTS "/data-page-offscreen.png")));
}

QTEST_MAIN(TestDataPage)
#include "tst_datapage.moc"
