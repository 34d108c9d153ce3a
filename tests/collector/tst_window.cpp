// The real window, offscreen, with scripted dialogs and a recording desktop:
// where the settings come from, what a save leaves in Tavrel's file, the run
// modes, the lists shown, and the commands.
#include "ChartDef.h"
#include "Fixtures.h"
#include "GetData.h"
#include "ProcessNamespace.h"
#include "RecordingShell.h"
#include "ScriptedUi.h"
#include "Sites.h"
#include "TempPrefix.h"
#include "TextGrid.h"
#include "TextRun.h"
#include "platform/Ansi.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Turns a UTF-8 literal into a QString, so the Japanese texts the window shows can be compared as
// Unicode and not as bytes.
QString u8(const char *s) { return QString::fromUtf8(s); }

// A settings file as Tavrel keeps it: Shift-JIS, CR LF, with keys and
// sections of its own around ours.
QByteArray settings(const QStringList &dataLines, const QString &text = QStringLiteral("c:\\data\\text"))
{
    // Builds the [directory] section with keys and a comment line that the window does not own
    // (font, the leading remark) so that a save can be checked for keeping them; home is c:\old so
    // that a rewritten home is easy to see.
    QStringList lines{u8("; Tavrel 設定"), QStringLiteral("[directory]"), QStringLiteral("home=c:\\old"),
                      QStringLiteral("text=") + text, QStringLiteral("usa=c:\\data\\usa"),
                      QStringLiteral("gyoseki=c:\\data\\gyoseki"), u8("font=ＭＳ ゴシック"), QString(),
                      QStringLiteral("[data]")};
    // The caller's lines go under [data] only; an empty list leaves [data] with just the blank
    // line. The [chart] section after it must come through every save unchanged.
    lines << dataLines << QString() << QStringLiteral("[chart]") << QStringLiteral("color=12");
    // Every line, the last included, ends in CR LF before conversion, so saveKeepsTavrelsOwnLines
    // can build its expected bytes the same way and compare whole files.
    return Platform::toAnsi(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

void registryRoot(const TempPrefix &prefix, const QString &root)
{
    // The root is copied before escaping so the caller's string stays as given.
    QString escaped = root;
    escaped.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    put(prefix.prefix() + QStringLiteral("/user.reg"),
        ("WINE REGISTRY Version 2\n\n[Software\\\\Tavrel\\\\directory] 1700000000\n\"root\"=\"" + escaped + "\"\n")
            .toUtf8());
}

// One window with its own prefix, scripted dialogs and recording shell. The members are destroyed
// in reverse order, so the form goes first, before the dialogs and shell it ran with.
struct Session {
    TempPrefix prefix;
    ScriptedUi ui;
    RecordingShell shell;
    std::unique_ptr<TGetDataForm> form;

    // Opens the window; what start-up itself showed is forgotten, so that a
    // test sees only what its commands do (start-up's own messages have a
    // test of their own).
    TGetDataForm &open(const QStringList &args = {})
    {
        // Any earlier form is replaced. The arguments are the run mode from the command line, as
        // runModes exercises with "newtest", "USA" and "Text".
        form = std::make_unique<TGetDataForm>(args);
        // Cleared after the window is built, so start-up's boxes and beeps do not count in a
        // test's totals.
        ui.shown.clear();
        ui.beeps = 0;
        return *form;
    }
    // Defaults to QWidget so visibility can be checked by name without a cast. findChild gives
    // null when no child has that name and type.
    template <typename T = QWidget>
    T *widget(const char *name) const
    {
        // Object names are plain ASCII, so Latin-1 conversion keeps them exactly.
        return form->findChild<T *>(QString::fromLatin1(name));
    }
    // Reads a box through the form's own text accessor by object name, so the tests never depend
    // on the box's widget type.
    QString text(const char *name) const { return form->text(QString::fromLatin1(name)); }
    // The window's pages: 0 and 1 are always shown, and 2 to 5 only in the full mode.
    QTabWidget *pages() const { return widget<QTabWidget>("PageControl1"); }
    // The grid of text instruments with a check mark per row; rows 1 to 10 carry marks and row 0
    // is the header.
    TextInstrumentGrid *grid() const { return widget<TextInstrumentGrid>("AddTextGrid"); }
    // Clicks and waits for a run the click began to end.
    void click(const char *name) const
    {
        // Every click waits, including clicks on buttons that start no run (CheckAllBtn,
        // CloseBtn), so waitForRun must succeed for those as well.
        QTest::mouseClick(widget<QPushButton>(name), Qt::LeftButton);
        QVERIFY(form->waitForRun());
    }
};

} // namespace

// Each test builds its own Session, so the prefix, the settings file and the window are new each
// time; init resets the global Para and pins the date.
class TestWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void settingsThroughRegistry();
    void fixedLocationWinsForFolders();
    void noSettingsAsksForHome();
    void settingsKeys_data();
    void settingsKeys();
    void saveKeepsTavrelsOwnLines();
    void closeBoxDoesNotSave();
    void runModes_data();
    void runModes();
    void usaListGrid();
    void startDates();
    void checkMarksByMouse();
    void investingLabelsAndSavedMarks();
    void afterRunToggles();
    void resultsFileNameOnAFixedDay();
    void codeRangeFromStockList();
    void oneCompanyCode();
    void stopFetcherProcesses();
    void jumpList();
    void textRunPreconditions();
    void folderPickers();
    void folderDialogOpensAtTheBoxFolder_data();
    void folderDialogOpensAtTheBoxFolder();
    void marginPage();
    void promptLine();
    void marginRunEndsProgramWhenAsked();
    void startupWithoutStockList();
    void escapingErrorIsShown();
};

void TestWindow::init()
{
    // Para is global and the window writes folders and counts into it (TextDataDrive,
    // MaxUSAmeigaraNum); without the reset, one test's values would reach the next.
    Para = ParameterType();
    // A fixed day, 2 March 2024. The results file names 20240302.kak and 20240302.yos below follow
    // from it.
    qputenv("HARVEX_TODAY", "2024-03-02");
}

// Pairs with init, so the pinned day ends with each test.
void TestWindow::cleanup() { qunsetenv("HARVEX_TODAY"); }

// The registry root points at a folder holding Tavrel.INI. Its [directory] keys fill the folder
// boxes, while the missing sinyo key falls back to c:\tavrel\sinyo.
void TestWindow::settingsThroughRegistry()
{
    Session s;
    // With its final backslash the root joins to c:\myhome\Tavrel.INI; the next test drops it.
    registryRoot(s.prefix, QStringLiteral("c:\\myhome\\"));
    // Named Tavrel.INI in mixed case here; pageindex=1 being honoured shows that the file was
    // read.
    put(s.prefix.onC(QStringLiteral("myhome/Tavrel.INI")),
        settings({QStringLiteral("pageindex=1"), QStringLiteral("sakkyudate=5"), QStringLiteral("addtext=11")}));
    s.open();
    // The home box shows the root without its final backslash.
    QCOMPARE(s.text("HomeFolder"), QStringLiteral("c:\\myhome"));
    QCOMPARE(s.text("TextFolder"), QStringLiteral("c:\\data\\text"));
    QCOMPARE(Para.TextDataDrive.toString(), QStringLiteral("c:\\data\\text"));
    QCOMPARE(s.text("UsaFolder"), QStringLiteral("c:\\data\\usa"));
    QCOMPARE(s.text("GyosekiFolder"), QStringLiteral("c:\\data\\gyoseki"));
    QCOMPARE(s.text("SinyoFolder"), QStringLiteral("c:\\tavrel\\sinyo"));
    QCOMPARE(s.text("SakkyuDate"), QStringLiteral("5"));
    QCOMPARE(s.pages()->currentIndex(), 1);
    // addtext=11: the first character marks row 1 and the second marks row 2; the rows past the
    // string stay unmarked.
    QVERIFY(s.grid()->isChecked(1) && s.grid()->isChecked(2) && !s.grid()->isChecked(3));
    // A settings file was found, so no box asks for the home folder.
    QVERIFY(s.ui.inputBoxes.isEmpty());
}

void TestWindow::fixedLocationWinsForFolders()
{
    Session s;
    // Without its final backslash the registry names c:\myhometavrel.ini.
    registryRoot(s.prefix, QStringLiteral("c:\\myhome"));
    put(s.prefix.onC(QStringLiteral("myhome/tavrel.ini")), settings({QStringLiteral("addtext=1")}));
    // The fixed location c:\tavrel\tavrel.ini; its addtext=01 marks only row 2.
    put(s.prefix.onC(QStringLiteral("tavrel/tavrel.ini")), settings({QStringLiteral("addtext=01")}));
    s.open();
    // Once the fixed file decides, home is c:\tavrel, and the text and usa folders are the ones
    // under it, not the file's text= and usa= values.
    QCOMPARE(s.text("HomeFolder"), QStringLiteral("c:\\tavrel"));
    QCOMPARE(s.text("TextFolder"), QStringLiteral("c:\\tavrel\\textdata"));
    QCOMPARE(s.text("UsaFolder"), QStringLiteral("c:\\tavrel\\usa"));
    QCOMPARE(Para.UsaDrive.toString(), QStringLiteral("c:\\tavrel\\usa"));
    // Only the fixed file was read here, so its marks apply: row 1 unmarked and row 2 marked.
    QVERIFY(!s.grid()->isChecked(1) && s.grid()->isChecked(2));

    // Both files: the registry's is read, but the fixed one decides the
    // folders and receives the next save.
    Session both;
    registryRoot(both.prefix, QStringLiteral("c:\\myhome\\"));
    put(both.prefix.onC(QStringLiteral("myhome/tavrel.ini")), settings({QStringLiteral("addtext=1")}));
    put(both.prefix.onC(QStringLiteral("tavrel/tavrel.ini")), settings({QStringLiteral("addtext=01")}));
    both.open();
    QCOMPARE(both.text("HomeFolder"), QStringLiteral("c:\\tavrel"));
    QCOMPARE(both.text("TextFolder"), QStringLiteral("c:\\tavrel\\textdata"));
    // The gyoseki folder still comes from the file's own gyoseki= key.
    QCOMPARE(both.text("GyosekiFolder"), QStringLiteral("c:\\data\\gyoseki"));
    // The marks come from the registry's file (addtext=1), while the folders come from the fixed
    // location.
    QVERIFY(both.grid()->isChecked(1) && !both.grid()->isChecked(2));
}

void TestWindow::noSettingsAsksForHome()
{
    Session s;
    // The scripted answer to the single input box start-up shows when no settings file exists.
    s.ui.inputs << QStringLiteral("c:\\elsewhere");
    s.open();
    QCOMPARE(s.ui.inputBoxes.size(), 1);
    // The box is recorded as title, prompt and proposed value; the proposal is c:\tavrel.
    QCOMPARE(s.ui.inputBoxes[0], (QStringList{u8("TavrelのHomeFolder入力"), QString(), QStringLiteral("c:\\tavrel")}));
    QCOMPARE(s.text("HomeFolder"), QStringLiteral("c:\\elsewhere"));
    // The defaults without settings: day count 3, code range 1301 to 9999, page 1 and no marks.
    QCOMPARE(s.text("SakkyuDate"), QStringLiteral("3"));
    QCOMPARE(s.text("SinyoFolder"), QStringLiteral("c:\\tavrel\\sinyo"));
    QCOMPARE(s.text("TeiseiCode1"), QStringLiteral("1301"));
    QCOMPARE(s.text("TeiseiCode2"), QStringLiteral("9999"));
    QCOMPARE(s.pages()->currentIndex(), 1);
    for (int row = 1; row <= 10; ++row)
        QVERIFY(!s.grid()->isChecked(row));

    // Cancelled: the proposal is taken.
    Session cancelled;
    // nullopt plays the Cancel button of the input box.
    cancelled.ui.inputs << std::nullopt;
    cancelled.open();
    QCOMPARE(cancelled.text("HomeFolder"), QStringLiteral("c:\\tavrel"));
}

// Columns: one line placed under [data], the day count expected, the page expected, and the marked
// rows as a comma list.
void TestWindow::settingsKeys_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("sakkyu");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("checked");
    // Day counts of 1, empty or letters all fall back to 3, while 10 is kept.
    QTest::newRow("day count 1") << "sakkyudate=1" << "3" << 0 << "";
    QTest::newRow("day count empty") << "sakkyudate=" << "3" << 0 << "";
    QTest::newRow("day count letters") << "sakkyudate=abc" << "3" << 0 << "";
    QTest::newRow("day count 10") << "sakkyudate=10" << "10" << 0 << "";
    // With a settings file but no usable pageindex the page is 0, whereas with no file at all it
    // is 1 (noSettingsAsksForHome).
    QTest::newRow("page 5 is not restored") << "pageindex=5" << "3" << 0 << "";
    QTest::newRow("page 1") << "pageindex=1" << "3" << 1 << "";
    // The character at position i marks row i, so 0100000001 marks rows 2 and 10.
    QTest::newRow("marks 0100000001") << "addtext=0100000001" << "3" << 0 << "2,10";
    // Thirteen zeros: nothing is marked, and only rows 1 to 10 are examined.
    QTest::newRow("default marks") << "addtext=0000000000000" << "3" << 0 << "";
}

void TestWindow::settingsKeys()
{
    QFETCH(QString, line);
    QFETCH(QString, sakkyu);
    QFETCH(int, page);
    QFETCH(QString, checked);
    Session s;
    // Only the fixed location is used, and the window opens with no mode, so the page comes from
    // the file alone.
    put(s.prefix.onC(QStringLiteral("tavrel/tavrel.ini")), settings({line}));
    s.open();
    QCOMPARE(s.text("SakkyuDate"), sakkyu);
    QCOMPARE(s.pages()->currentIndex(), page);
    QStringList rows;
    for (int row = 1; row <= 10; ++row)
        if (s.grid()->isChecked(row))
            rows << QString::number(row);
    // Joined as "2,10" so the empty case compares equal to "".
    QCOMPARE(rows.join(QLatin1Char(',')), checked);
}

void TestWindow::saveKeepsTavrelsOwnLines()
{
    Session s;
    put(s.prefix.onC(QStringLiteral("tavrel/tavrel.ini")),
        settings({QStringLiteral("PageIndex=0"), QStringLiteral("sakkyudate=3"), u8("memo=日本語のメモ")}));
    s.open(QStringList{QStringLiteral("newtest")});
    // Marks all ten rows, which the save writes as addtext=1111111111.
    s.click("CheckAllBtn");
    s.widget<QLineEdit>("SakkyuDate")->setText(QStringLiteral("7"));
    s.widget<QLineEdit>("KessanoutFile")->setText(QStringLiteral("20240302.kak"));
    s.pages()->setCurrentIndex(1);
    // CloseBtn is the path that saves.
    s.click("CloseBtn");

    // In the expected file, [directory] keeps the comment and font lines, rewrites home, text and
    // usa, and appends chokan, sinyo and kessanoutfile after the existing keys. [data] keeps
    // PageIndex with its own letter case and place, keeps memo, and appends the new keys. [chart]
    // is untouched.
    const QStringList expected{
        u8("; Tavrel 設定"), QStringLiteral("[directory]"), QStringLiteral("home=c:\\tavrel"),
        QStringLiteral("text=c:\\tavrel\\textdata"), QStringLiteral("usa=c:\\tavrel\\usa"),
        QStringLiteral("gyoseki=c:\\data\\gyoseki"), u8("font=ＭＳ ゴシック"), QStringLiteral("chokan="),
        QStringLiteral("sinyo=c:\\tavrel\\sinyo"), QStringLiteral("kessanoutfile=20240302.kak"), QString(),
        QStringLiteral("[data]"), QStringLiteral("PageIndex=1"), QStringLiteral("sakkyudate=7"), u8("memo=日本語のメモ"),
        QStringLiteral("useinvestingf=0"), QStringLiteral("kessansourcebox=0"), QStringLiteral("kessanteiseicode1=1301"),
        QStringLiteral("kessanteiseicode2=9999"), QStringLiteral("addtext=1111111111"), QString(),
        QStringLiteral("[chart]"), QStringLiteral("color=12")};
    QCOMPARE(QString::fromUtf8(hostBytes(s.prefix.onC(QStringLiteral("tavrel/tavrel.ini")))),
             QString::fromUtf8(Platform::toAnsi(expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))));
    // ShutDownF was never set, so closing does not switch the machine off.
    QCOMPARE(s.shell.shutdowns, 0);
}

void TestWindow::closeBoxDoesNotSave()
{
    Session s;
    // Kept so the file can be compared byte for byte after the window is gone.
    const QByteArray original = settings({QStringLiteral("sakkyudate=3")});
    put(s.prefix.onC(QStringLiteral("tavrel/tavrel.ini")), original);
    s.open();
    s.widget<QLineEdit>("SakkyuDate")->setText(QStringLiteral("9"));
    // The window's own close, not CloseBtn: the changed day count must not be written.
    s.form->close();
    // Destroying the window must not save either.
    s.form.reset();
    QCOMPARE(hostBytes(s.prefix.onC(QStringLiteral("tavrel/tavrel.ini"))), original);
}

// Columns: the argument, whether the full mode shows pages 2 to 5 and the test buttons, the page
// shown, and whether TerminateF is set.
void TestWindow::runModes_data()
{
    QTest::addColumn<QString>("arg");
    QTest::addColumn<bool>("full");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("terminate");
    QTest::newRow("none") << "" << false << 1 << false;
    QTest::newRow("newtest") << "newtest" << true << 1 << false;
    // Only the exact "newtest" gives the full mode.
    QTest::newRow("NewTest: letter case counts") << "NewTest" << false << 1 << false;
    QTest::newRow("USA") << "USA" << false << 1 << true;
    // "Text" opens page 0, overriding the file's pageindex=1; "USA" keeps page 1. Both set
    // TerminateF.
    QTest::newRow("text") << "Text" << false << 0 << true;
}

void TestWindow::runModes()
{
    QFETCH(QString, arg);
    QFETCH(bool, full);
    QFETCH(int, page);
    QFETCH(bool, terminate);
    Session s;
    put(s.prefix.onC(QStringLiteral("tavrel/tavrel.ini")), settings({QStringLiteral("pageindex=1")}));
    s.open(arg.isEmpty() ? QStringList() : QStringList{arg});
    QCOMPARE(s.pages()->currentIndex(), page);
    QCOMPARE(s.form->TerminateF, terminate);
    for (int i = 2; i <= 5; ++i)
        QCOMPARE(s.pages()->isTabVisible(i), full);
    for (const char *name : {"TestBtn", "TerminateBtn", "ShutDownBtn"})
        QCOMPARE(!s.widget(name)->isHidden(), full);
    // UseInvestingBtn is hidden in every mode.
    QVERIFY(s.widget("UseInvestingBtn")->isHidden());
}

void TestWindow::usaListGrid()
{
    Session s;
    put(s.prefix.onC(QStringLiteral("tavrel/tavrel.ini")), settings({}));
    // Three lines, the middle one without a comma.
    put(s.prefix.onC(QStringLiteral("tavrel/usa.lst")),
        Platform::toAnsi(u8("AAPL,Apple\r\nNOCOMMA\r\n^DJI,ダウ平均\r\n")));
    s.open();
    // The line without a comma still counts: both the list and MaxUSAmeigaraNum are 3.
    QCOMPARE(s.form->UsaMeigaraList.size(), 3);
    QCOMPARE(Para.MaxUSAmeigaraNum, 3);
    const QStringList header{QStringLiteral(" No."), QStringLiteral("  Symbol"), u8("  　　　　　　　　銘　柄　名"),
                             u8("  終値"), u8(" 前差"), u8("前比(%)")};
    for (int c = 0; c < header.size(); ++c)
        QCOMPARE(s.form->cell(QStringLiteral("MeigaraListGrid"), c, 0), header[c]);
    const QString g = QStringLiteral("MeigaraListGrid");
    // Numbers are right-aligned in three places.
    QCOMPARE(s.form->cell(g, 0, 1), QStringLiteral("  1"));
    QCOMPARE(s.form->cell(g, 1, 1), QStringLiteral("AAPL"));
    QCOMPARE(s.form->cell(g, 2, 1), QStringLiteral("Apple"));
    // The row without a comma shows neither number nor symbol, and the next row is still numbered
    // 3, so numbering follows list position.
    QCOMPARE(s.form->cell(g, 0, 2), QString());
    QCOMPARE(s.form->cell(g, 1, 2), QString());
    QCOMPARE(s.form->cell(g, 0, 3), QStringLiteral("  3"));
    QCOMPARE(s.form->cell(g, 2, 3), u8("ダウ平均"));
    // The text instrument table gets its header with the US list.
    QCOMPARE(s.form->cell(QStringLiteral("AddTextGrid"), 1, 0), QStringLiteral("   Text銘柄名"));
    QCOMPARE(s.form->cell(QStringLiteral("AddTextGrid"), 4, 0), u8("前比(%)"));

    // Without the list both header rows stay empty.
    Session none;
    put(none.prefix.onC(QStringLiteral("tavrel/tavrel.ini")), settings({}));
    none.open();
    QCOMPARE(none.form->cell(QStringLiteral("AddTextGrid"), 1, 0), QString());
    QCOMPARE(none.form->cell(g, 0, 0), QString());
}

void TestWindow::startDates()
{
    Session s;
    put(s.prefix.onC(QStringLiteral("tavrel/tavrel.ini")), settings({}));
    // The last row, 240115, gives the US start date 20240115 even though it has one field fewer
    // than the row before it; the two header lines are not dates.
    put(s.prefix.onC(QStringLiteral("tavrel/usa/^DJI.csv")), "^DJI.csv\r\nF:DSHLE\r\n240112,1,2,3,4,5\r\n240115,1,2,3,4\r\n");
    // The text start date is read from this file in the text folder.
    put(s.prefix.onC(QStringLiteral("tavrel/textdata/") + u8("マザーズ指数.csv")), "x\r\nF:DSHLE\r\n240110,1,2,3,4\r\n");
    s.open();
    QCOMPARE(s.text("UsaStartDate"), QStringLiteral("20240115"));
    QCOMPARE(s.text("TextStartDate"), QStringLiteral("20240110"));
}

void TestWindow::checkMarksByMouse()
{
    Session s;
    put(s.prefix.onC(QStringLiteral("tavrel/tavrel.ini")), settings({QStringLiteral("addtext=0")}));
    s.open();
    // Shown so the grid is laid out, giving visualRect and checkBoxRect real positions for the
    // clicks.
    s.form->show();
    TextInstrumentGrid *g = s.grid();
    QCOMPARE(g->checkBoxRect(3).size(), QSize(16, 16));
    // In column 0 the click aims at the check box's centre; in any other column it aims at the
    // cell's centre.
    const auto press = [g](int row, int col, Qt::MouseButton button) {
        const QRect cell = g->visualRect(g->model()->index(row, col));
        const QPoint at = col == 0 ? g->checkBoxRect(row).center() : cell.center();
        QTest::mouseClick(g->viewport(), button, {}, at);
    };
    press(3, 0, Qt::LeftButton);
    QVERIFY(g->isChecked(3));
    press(3, 0, Qt::LeftButton);
    QVERIFY(!g->isChecked(3));
    // A right click on the box, a left click on column 1 and a click on header row 0 must all
    // leave every mark unset.
    press(4, 0, Qt::RightButton);
    press(4, 1, Qt::LeftButton);
    press(0, 0, Qt::LeftButton);
    for (int row = 0; row <= 10; ++row)
        QVERIFY(!g->isChecked(row));

    // CheckAllBtn and DelAllCheckBTn cover rows 1 to 10.
    s.click("CheckAllBtn");
    for (int row = 1; row <= 10; ++row)
        QVERIFY(s.form->isTextRowChecked(row));
    s.click("DelAllCheckBTn");
    for (int row = 1; row <= 10; ++row)
        QVERIFY(!s.form->isTextRowChecked(row));
}

void TestWindow::investingLabelsAndSavedMarks()
{
    Session s;
    put(s.prefix.onC(QStringLiteral("tavrel/tavrel.ini")), settings({QStringLiteral("addtext=01")}));
    s.open();
    // Row 2's label names its source, which changes with the Investing switch.
    QCOMPARE(s.form->cell(QStringLiteral("AddTextGrid"), 1, 2), u8("日経225先物(Labo225)"));
    auto *jump = s.widget<QComboBox>("HPJampList");
    QCOMPARE(jump->count(), 10);
    // The jump list starts with no item chosen.
    QCOMPARE(jump->currentIndex(), -1);
    QCOMPARE(jump->itemText(9), u8("グローバル３倍３分法ファンド（１年決算型） "));

    // Unmarks row 2, which settings addtext=01 had marked.
    QTest::mouseClick(s.grid()->viewport(), Qt::LeftButton, {}, s.grid()->checkBoxRect(2).center());
    QVERIFY(!s.grid()->isChecked(2));
    // Switching sources relabels rows 2 and 7 and the jump items, and reapplies the saved marks
    // rather than the grid's current state.
    s.form->UseInvestingBtnClick();
    QVERIFY(s.form->UseInvestingF);
    QCOMPARE(s.text("UseInvestingBtn"), u8("Investing使用"));
    QCOMPARE(s.form->cell(QStringLiteral("AddTextGrid"), 1, 2), u8("日経225先物(Investing)"));
    QCOMPARE(s.form->cell(QStringLiteral("AddTextGrid"), 1, 7), u8("上海総合指数(^SSEC)"));
    QCOMPARE(jump->itemText(6), u8("上海総合指数(^SSEC,みん株)"));
    QCOMPARE(jump->itemText(7), u8("WTI(Investing)"));
    // The saved mark checks the row again.
    QVERIFY(s.grid()->isChecked(2));
    s.form->UseInvestingBtnClick();
    // A second call switches back, and the button's text follows.
    QCOMPARE(s.text("UseInvestingBtn"), u8("Investing不使用"));
}

void TestWindow::afterRunToggles()
{
    Session s;
    put(s.prefix.onC(QStringLiteral("tavrel/tavrel.ini")), settings({}));
    s.open(QStringList{QStringLiteral("newtest")});
    auto *terminate = s.widget<QPushButton>("TerminateBtn");
    s.click("TerminateBtn");
    QVERIFY(s.form->TerminateF);
    // Set: red button text.
    QCOMPARE(terminate->palette().color(QPalette::ButtonText), QColor(255, 0, 0));
    s.click("TerminateBtn");
    QVERIFY(!s.form->TerminateF);
    // Cleared: the palette's own colour, black in a light theme (tst_keys
    // has the dark one).
    QCOMPARE(terminate->palette().color(QPalette::ButtonText), s.form->palette().color(QPalette::ButtonText));

    // While a run is going, ShutDownBtn is refused with one beep.
    s.form->RunF = true;
    s.click("ShutDownBtn");
    QVERIFY(!s.form->ShutDownF);
    QCOMPARE(s.ui.beeps, 1);
    s.form->RunF = false;
    s.click("ShutDownBtn");
    QVERIFY(s.form->ShutDownF);
    QCOMPARE(s.widget<QPushButton>("ShutDownBtn")->palette().color(QPalette::ButtonText), QColor(255, 0, 0));
}

void TestWindow::resultsFileNameOnAFixedDay()
{
    Session s;
    put(s.prefix.onC(QStringLiteral("tavrel/tavrel.ini")), settings({}));
    s.open(QStringList{QStringLiteral("newtest")});
    auto *source = s.widget<QComboBox>("KessanSourceBox");
    // Source index 1 gives .yos, while 0 and 2 give .kak; the date part is the pinned day.
    const struct {
        int index;
        const char *file;
    } cases[] = {{2, "20240302.kak"}, {1, "20240302.yos"}, {0, "20240302.kak"}};
    for (const auto &c : cases) {
        source->setCurrentIndex(c.index);
        // setCurrentIndex emits only currentIndexChanged, so the handler tied to activated is
        // triggered by hand, as a user's choice would trigger it.
        emit source->activated(c.index);
        QCOMPARE(s.text("KessanoutFile"), QString::fromLatin1(c.file));
    }
    // The Rakuten item speaks of confirmed data too.
    s.widget<QLineEdit>("KessanoutFile")->setText(QStringLiteral("mine.yos"));
    // Index 3 replaces even a typed name with the .kak proposal.
    source->setCurrentIndex(3);
    emit source->activated(3);
    QCOMPARE(s.text("KessanoutFile"), QStringLiteral("20240302.kak"));

    // Showing the results page proposes the name and sets NowDate to today.
    source->setCurrentIndex(1);
    // Choosing a source without activated leaves NowDate at the value start-up gave it.
    QCOMPARE(s.form->NowDate, QStringLiteral("20240301"));
    s.pages()->setCurrentIndex(2);
    QCOMPARE(s.text("KessanoutFile"), QStringLiteral("20240302.yos"));
    QCOMPARE(s.form->NowDate, QStringLiteral("20240302"));
}

void TestWindow::codeRangeFromStockList()
{
    Session s;
    put(s.prefix.onC(QStringLiteral("tavrel/tavrel.ini")), settings({}));
    // The list runs from 1001 to 9997.
    put(s.prefix.onC(QStringLiteral("tavrel/Kabu.lst")), "1001,a,0\r\n7203,b,0\r\n9997,c,0\r\n");
    s.open(QStringList{QStringLiteral("newtest")});
    QCOMPARE(Para.MaxDpacMeigaraNum, 3);
    s.widget<QLineEdit>("TeiseiCode1")->setText(QStringLiteral("5"));
    // Button2 sets the lower bound to 1301 although the list starts at 1001, and the upper bound
    // to the list's last code, 9997.
    s.click("Button2");
    QCOMPARE(s.text("TeiseiCode1"), QStringLiteral("1301"));
    QCOMPARE(s.text("TeiseiCode2"), QStringLiteral("9997"));

    // An empty stock list leaves the boxes alone.
    ClearMeigaraTables();
    s.widget<QLineEdit>("TeiseiCode1")->setText(QStringLiteral("2000"));
    s.click("Button2");
    QCOMPARE(s.text("TeiseiCode1"), QStringLiteral("2000"));
}

void TestWindow::oneCompanyCode()
{
    Session s;
    put(s.prefix.onC(QStringLiteral("tavrel/tavrel.ini")), settings({}));
    put(s.prefix.onC(QStringLiteral("tavrel/Kabu.lst")), "1301,a,0\r\n7203,b,0\r\n9984,c,0\r\n");
    s.open(QStringList{QStringLiteral("newtest")});
    // 1234 is not in the list, so a message is shown and the box is asked again; 7203 is then
    // taken for both bounds.
    s.ui.inputs << QStringLiteral("1234") << QStringLiteral("7203");
    s.click("setNECBtn");
    QCOMPARE(s.ui.texts(), QStringList{u8("その銘柄はありません。")});
    QCOMPARE(s.ui.inputBoxes.size(), 2);
    // The first box has a title, with an empty prompt and an empty proposed value.
    QCOMPARE(s.ui.inputBoxes[0], (QStringList{u8("取得範囲をコードで指定"), QString(), QString()}));
    QCOMPARE(s.text("TeiseiCode1"), QStringLiteral("7203"));
    QCOMPARE(s.text("TeiseiCode2"), QStringLiteral("7203"));

    // A market number in front: the whole list's range.
    s.ui.inputs << QStringLiteral("07203");
    s.click("setNECBtn");
    QCOMPARE(s.text("TeiseiCode1"), QStringLiteral("1301"));
    QCOMPARE(s.text("TeiseiCode2"), QStringLiteral("9984"));

    // Cancelling ends the command with the boxes as they were.
    s.ui.clear();
    // One unknown code, then Cancel.
    s.ui.inputs << QStringLiteral("1111") << std::nullopt;
    s.click("setNECBtn");
    QCOMPARE(s.ui.inputBoxes.size(), 2);
    QCOMPARE(s.text("TeiseiCode1"), QStringLiteral("1301"));
}

void TestWindow::stopFetcherProcesses()
{
    // The command ends every fetcher on the machine, not only these two.
    REQUIRE_OWN_PROCESSES();
    QTemporaryDir dir;
    const QString fetcher = dir.filePath(QStringLiteral("Pelkor"));
    // A copy of sleep under the fetcher's name stands as a running fetcher.
    QVERIFY(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), fetcher));
    // Made executable for its owner so QProcess can start it.
    QFile::setPermissions(fetcher, QFile::permissions(fetcher) | QFileDevice::ExeOwner);
    QProcess a;
    QProcess b;
    a.start(fetcher, {QStringLiteral("600")});
    b.start(fetcher, {QStringLiteral("600")});
    QVERIFY(a.waitForStarted() && b.waitForStarted());

    Session s;
    put(s.prefix.onC(QStringLiteral("tavrel/tavrel.ini")), settings({}));
    s.open(QStringList{QStringLiteral("newtest")});
    s.click("Button1");
    // Both must have ended within five seconds of the click, and the message reports the count, 2.
    QVERIFY(a.waitForFinished(5000) && b.waitForFinished(5000));
    QCOMPARE(s.ui.texts(), QStringList{u8("2個のPelkor.exeプロセスを停止しました。")});
}

void TestWindow::jumpList()
{
    QTemporaryFile sites;
    QVERIFY(sites.open());
    // Base addresses for four sites, so the opened links can be compared exactly.
    sites.write("[sites]\nKabutan=http://k.test\nInvesting=https://i.test\nLabo225=http://l.test\nTFX=https://t.test\n");
    sites.close();
    qputenv("HARVEX_SITES", sites.fileName().toLocal8Bit());
    // Reloaded so the window's links use the file just named.
    Sites::reload();
    Session s;
    put(s.prefix.onC(QStringLiteral("tavrel/tavrel.ini")), settings({}));
    s.open();
    auto *jump = s.widget<QComboBox>("HPJampList");
    for (int index : {0, 1, 4, 7}) {
        jump->setCurrentIndex(index);
        emit jump->activated(index);
    }
    s.form->UseInvestingF = true;
    // The same items with UseInvestingF set, which changes their targets.
    for (int index : {1, 4, 7}) {
        jump->setCurrentIndex(index);
        emit jump->activated(index);
    }
    // Without Investing, item 7 opens an empty address; with it, items 1, 4 and 7 all open pages
    // on the Investing base.
    QCOMPARE(s.shell.opened,
             (QStringList{"http://k.test/stock/kabuka?code=0012", "http://l.test/data/", "https://t.test/historical/fx/", "",
                          "https://i.test/indices/japan-225-futures-historical-data",
                          "https://i.test/currencies/usd-jpy-historical-data",
                          "https://i.test/commodities/crude-oil-historical-data"}));
    // An index outside the list has no target.
    QCOMPARE(s.form->jumpTarget(-1), QString());
    // Reset so other tests see the default sites.
    qunsetenv("HARVEX_SITES");
    Sites::reload();
}

void TestWindow::textRunPreconditions()
{
    Session s;
    // An empty answer to the home box leaves the home folder empty.
    s.ui.inputs << QString();
    s.open();
    s.click("DoGetTextData");
    QCOMPARE(s.ui.texts(), QStringList{u8("ホームフォルダーの設定がありません。")});

    s.ui.clear();
    s.widget<QLineEdit>("HomeFolder")->setText(QStringLiteral("c:\\tavrel"));
    s.widget<QLineEdit>("TextFolder")->setText(QStringLiteral("c:\\missing"));
    // Home is set, but the text folder does not exist.
    s.click("DoGetTextData");
    // The message names the folder it looked for, also where it is on the host.
    QCOMPARE(s.ui.texts(), QStringList{u8("テキストフォルダーがありません。")
                                       + s.prefix.shownOnC(QStringLiteral("c:\\missing"), QStringLiteral("missing"))});

    s.ui.clear();
    QDir().mkpath(s.prefix.onC(QStringLiteral("tavrel/textdata")));
    // The folder exists in lower case and the box names it in another case; it is accepted, and
    // the refusal moves on to the empty marks.
    s.widget<QLineEdit>("TextFolder")->setText(QStringLiteral("c:\\TAVREL\\TextData"));
    // No row checked: nothing to do, so the run does not start.
    s.click("DoGetTextData");
    QCOMPARE(s.ui.texts(), QStringList{u8("取得する項目がありません。")});
    // A refused run does not start: no run flag, no sound, and an empty prompt line.
    QVERIFY(!s.form->RunF);
    QVERIFY(s.shell.sounds.isEmpty());
    QCOMPARE(s.text("Prompt"), QString());
}

void TestWindow::folderPickers()
{
    Session s;
    put(s.prefix.onC(QStringLiteral("tavrel/tavrel.ini")), settings({}));
    s.open(QStringList{QStringLiteral("newtest")});
    // The home box tells where c:\tavrel is on this machine.
#ifdef Q_OS_WIN
    QCOMPARE(s.widget<QLineEdit>("HomeFolder")->toolTip(), QString());
#else
    // Elsewhere the tooltip gives the canonical host path of c:\tavrel.
    QCOMPARE(s.widget<QLineEdit>("HomeFolder")->toolTip(), QFileInfo(s.prefix.driveC()).canonicalFilePath() + QStringLiteral("/tavrel"));
#endif
    QDir().mkpath(s.prefix.onC(QStringLiteral("market/text")));
    // The pick is a host path; the box shows it on drive C, and Para follows.
    s.ui.picks << s.prefix.onC(QStringLiteral("market/text"));
    s.click("TextSanshoBtn");
    QCOMPARE(s.ui.pickTitles(), QStringList{u8("テキストフォルダーの選択")});
    QCOMPARE(s.text("TextFolder"), QStringLiteral("c:\\market\\text"));
    QCOMPARE(Para.TextDataDrive.toString(), QStringLiteral("c:\\market\\text"));

    // Cancelled: nothing changes.
    s.click("GyosekiFolderBtn");
    QCOMPARE(s.text("GyosekiFolder"), QStringLiteral("c:\\data\\gyoseki"));

    s.ui.picks << s.prefix.onC(QStringLiteral("market"));
    s.click("SanshoSinyoBtn");
    QCOMPARE(s.ui.pickRequests.last().title, u8("信用データ出力フォルダーの選択"));
    QCOMPARE(s.text("SinyoFolder"), QStringLiteral("c:\\market"));
    QCOMPARE(Para.SinyoDrive.toString(), QStringLiteral("c:\\market"));

    // A file pick puts only the file's name in the box.
    s.ui.picks << s.prefix.onC(QStringLiteral("tavrel/gyoseki/2024.kak"));
    Para.GyosekiDrive = QStringLiteral("c:\\tavrel\\gyoseki");
    s.click("KessanOutFolderBtn");
    QCOMPARE(s.text("KessanoutFile"), QStringLiteral("2024.kak"));
    QCOMPARE(s.ui.pickRequests.last().filter, u8("決算ファイル(*.kak,*.yos)|*.kak;*.yos"));
}

void TestWindow::folderDialogOpensAtTheBoxFolder_data()
{
    QTest::addColumn<QString>("folder"); // the box's; "elsewhere" a folder outside every drive but Z:
    QTest::addColumn<QString>("start");  // "C/" stands for drive C's folder; "home" the user's home folder
    QTest::newRow("on drive C") << "c:\\TAVREL\\TextData" << "C/tavrel/textdata";
    QTest::newRow("outside the drives, on Z:") << "elsewhere" << "elsewhere";
    QTest::newRow("not there") << "c:\\tavrel\\missing" << "home";
    QTest::newRow("on a drive the prefix lacks") << "d:\\data" << "home";
    QTest::newRow("empty") << "" << "home";
}

// The folder dialog opens where the box points, so a user changes the
// folder from there; a folder that is not there opens the home folder. A
// folder picked outside every drive but Z: is one a run can use.
void TestWindow::folderDialogOpensAtTheBoxFolder()
{
    QFETCH(QString, folder);
    QFETCH(QString, start);
    Session s;
    // Run before writing settings, so that the drives the window knows include the root one.
    s.prefix.addRootDrive();
    put(s.prefix.onC(QStringLiteral("tavrel/tavrel.ini")), settings({}));
    QVERIFY(QDir().mkpath(s.prefix.onC(QStringLiteral("tavrel/textdata"))));
    // A folder outside the prefix, reached on drive Z.
    QTemporaryDir elsewhere;
    s.open(QStringList{QStringLiteral("newtest")});

    // A pick of that folder is shown on z:, and the run's refusal is the empty marks, not a
    // missing folder.
    if (folder == QLatin1String("elsewhere")) {
        s.ui.picks << elsewhere.path();
        s.click("TextSanshoBtn");
        folder = s.text("TextFolder");
        QVERIFY2(folder.startsWith(QLatin1String("z:\\")), qPrintable(folder));
        QCOMPARE(textRunRefusal(*s.form), u8("取得する項目がありません。"));
    }
    s.widget<QLineEdit>("TextFolder")->setText(folder);
    s.click("TextSanshoBtn");
    // The placeholders become the canonical host paths the dialog's request is compared against.
    if (start == QLatin1String("home"))
        start = QDir::homePath();
    else if (start == QLatin1String("elsewhere"))
        start = QFileInfo(elsewhere.path()).canonicalFilePath();
    else
        start.replace(QStringLiteral("C/"), QFileInfo(s.prefix.driveC()).canonicalFilePath() + QLatin1Char('/'));
    // The second pick finds nothing queued and so cancels, which is why the box keeps its folder.
    QCOMPARE(s.ui.pickRequests.last().folder, start);
    // Cancelled: the box keeps its folder.
    QCOMPARE(s.text("TextFolder"), folder);
}

void TestWindow::marginPage()
{
    Session s;
    put(s.prefix.onC(QStringLiteral("tavrel/tavrel.ini")), settings({}));
    s.open(QStringList{QStringLiteral("newtest")});
    // No source is chosen until page 3 is shown.
    QCOMPARE(s.widget<QComboBox>("SinyoDataSource")->currentIndex(), -1);
    s.widget<QLineEdit>("LastSinyoDate")->setText(QStringLiteral("typed"));
    // Showing the page overwrites the typed text with the page's own summary and chooses source 0.
    s.pages()->setCurrentIndex(3);
    QCOMPARE(s.text("LastSinyoDate"), QStringLiteral("s6=7 i=4 sdt=16"));
    QCOMPARE(s.widget<QComboBox>("SinyoDataSource")->currentIndex(), 0);
}

void TestWindow::promptLine()
{
    Session s;
    put(s.prefix.onC(QStringLiteral("tavrel/tavrel.ini")), settings({}));
    s.open();
    auto *prompt = s.widget<QLabel>("Prompt");
    s.form->ShowPrompt(QString(), 0, clBlack);
    // The line is placed at half of 736 less half the text's width, less 50; empty text gives 368
    // − 0 − 50 = 318.
    QCOMPARE(prompt->x(), 736 / 2 - 50);
    s.form->ShowPrompt(u8("マザーズ指数取得中"), 0, clRed);
    QCOMPARE(prompt->text(), u8("マザーズ指数取得中"));
    const int w = QFontMetrics(s.form->font()).horizontalAdvance(u8("マザーズ指数取得中"));
    // For a text 200 pixels wide this would be 368 − 100 − 50 = 218.
    QCOMPARE(prompt->x(), 736 / 2 - w / 2 - 50);
    QCOMPARE(prompt->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // Changing the page empties the line.
    s.pages()->setCurrentIndex(1);
    QCOMPARE(prompt->text(), QString());
}

void TestWindow::marginRunEndsProgramWhenAsked()
{
    Session s;
    put(s.prefix.onC(QStringLiteral("tavrel/tavrel.ini")), settings({}));
    s.open(QStringList{QStringLiteral("newtest")});
    // Neither flag: nothing happens (the event loop would not end).
    s.click("DoSinyoBtn");
    QCOMPARE(s.shell.shutdowns, 0);

    // ShutDownF is set, so the margin run must end the program.
    s.click("ShutDownBtn");
    // The click runs inside exec: QCoreApplication::exit does nothing while no event loop is
    // running.
    QTimer::singleShot(0, qApp, [&s] { s.click("DoSinyoBtn"); });
    // A fallback after five seconds: exit code 1 fails the comparison below.
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); });
    QCOMPARE(QCoreApplication::exec(), 0);
    // The settings are not saved; destroying the window switches off.
    s.form.reset();
    QCOMPARE(s.shell.shutdowns, 1);
}

void TestWindow::startupWithoutStockList()
{
    Session s;
    put(s.prefix.onC(QStringLiteral("tavrel/tavrel.ini")), settings({}));
    // Built directly, not through open, so start-up's own messages and beep are kept.
    s.form = std::make_unique<TGetDataForm>(QStringList());
    // The message adds where c:\tavrel\Kabu.lst is on the host.
    QCOMPARE(s.ui.texts(), QStringList{u8("指定のﾌｧｲﾙがありません(KABU.lst)。")
                                       + s.prefix.shownOnC(QStringLiteral("c:\\tavrel\\Kabu.lst"), QStringLiteral("tavrel/Kabu.lst"))});
    QCOMPARE(s.ui.beeps, 1);
    // No stock list means a count of 0.
    QCOMPARE(Para.MaxDpacMeigaraNum, 0);
}

void TestWindow::escapingErrorIsShown()
{
    // A shell whose openUrl always throws: bad_alloc when outOfMemory is set, otherwise
    // runtime_error.
    struct FailingShell : RecordingShell {
        bool outOfMemory = false;
        void openUrl(const QString &) override
        {
            if (outOfMemory)
                throw std::bad_alloc();
            throw std::runtime_error("ブラウザを開けません");
        }
    };
    Session s;
    put(s.prefix.onC(QStringLiteral("tavrel/tavrel.ini")), settings({}));
    s.open();
    FailingShell failing;
    auto *jump = s.widget<QComboBox>("HPJampList");
    jump->setCurrentIndex(0);
    // The first jump shows the runtime_error's text, and the second shows the fixed out-of-memory
    // message.
    emit jump->activated(0);
    failing.outOfMemory = true;
    emit jump->activated(0);
    QCOMPARE(s.ui.texts(), (QStringList{u8("ブラウザを開けません"), u8("メモリが足りません。")}));
    // The window goes on working.
    s.click("CheckAllBtn");
    // Row 10 marked after CheckAllBtn shows the window still answers its buttons.
    QVERIFY(s.form->isTextRowChecked(10));
}

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
