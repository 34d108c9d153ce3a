// The window from the keyboard and through the accessibility tree, offscreen:
// Tab goes through every control and out of the grids again, Space inverts
// a row's mark, F5 or Ctrl+R presses the page's run button, the on/off
// toggles are checkable buttons whose cleared caption takes the palette's
// colour (a dark one too), and the input boxes show their question inside.
#include "ChartDef.h"
#include "Fixtures.h"
#include "GetData.h"
#include "RecordingShell.h"
#include "ScriptedUi.h"
#include "TempPrefix.h"
#include "TextGrid.h"
#include "platform/Ansi.h"
#include "platform/DesktopUi.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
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

    // The window on a home whose settings name `page`, shown and active, as
    // keys need it.
    explicit Session(const QStringList &args = {QStringLiteral("newtest")}, int page = 0)
    {
        put(prefix.onC(QStringLiteral("tavrel/tavrel.ini")),
            Platform::toAnsi(QStringLiteral("[directory]\r\ntext=c:\\tavrel\\textdata\r\nusa=c:\\tavrel\\usa\r\n"
                                            "[data]\r\npageindex=%1\r\naddtext=0\r\n")
                                 .arg(page)));
        put(prefix.onC(QStringLiteral("tavrel/Usa.Lst")), "AAPL,Apple\r\nMSFT,Microsoft\r\n");
        Para = ParameterType();
        form = std::make_unique<TGetDataForm>(args);
        ui.clear();
        form->show();
        form->activateWindow();
    }
    template <typename T = QWidget>
    T *widget(const char *name) const
    {
        return form->findChild<T *>(QString::fromLatin1(name));
    }
    TextInstrumentGrid *grid() const { return widget<TextInstrumentGrid>("AddTextGrid"); }
    QTabWidget *pages() const { return widget<QTabWidget>("PageControl1"); }
};

QWidget *focused() { return QApplication::focusWidget(); }

// Where a key goes: the control with the focus, else the active window.
QWidget *keyTarget() { return focused() ? focused() : QApplication::activeWindow(); }

void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = focused();
    QVERIFY(target);
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

QAccessible::State accessibleState(QObject *object)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->state() : QAccessible::State();
}

// The check box cell of a data row, as assistive technology reads it.
QAccessible::State rowMarkState(StringGrid *grid, int row)
{
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(grid);
    if (!table || !table->tableInterface())
        return QAccessible::State();
    QAccessibleInterface *cell = table->tableInterface()->cellAt(row, 0);
    return cell ? cell->state() : QAccessible::State();
}

} // namespace

class TestKeys : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tabGoesThroughAndOutOfTheTextGrid();
    void shiftTabLeavesTheGrids_data();
    void shiftTabLeavesTheGrids();
    void spaceInvertsTheCurrentRowsMark();
    void f5PressesThePagesRunButton();
    void togglesAreCheckableButtons_data();
    void togglesAreCheckableButtons();
    void clearedToggleFollowsADarkPalette();
    void inputBoxShowsItsQuestion_data();
    void inputBoxShowsItsQuestion();
    void inputBoxAnswers();
};

void TestKeys::init() { qputenv("HARVEX_TODAY", "2024-03-02"); }

void TestKeys::cleanup()
{
    qunsetenv("HARVEX_TODAY");
    QApplication::setPalette(QPalette());
}

void TestKeys::tabGoesThroughAndOutOfTheTextGrid()
{
    Session s;
    QVERIFY(QTest::qWaitForWindowActive(s.form.get()));
    QWidget *start = s.widget("CloseBtn");
    start->setFocus(Qt::TabFocusReason);
    QCOMPARE(focused(), start);
    // Tab goes round every control of the window and back to the first,
    // through the grid once, not cell by cell.
    QList<QWidget *> visited;
    for (int presses = 0; presses < 60; ++presses) {
        press(Qt::Key_Tab);
        if (focused() == start)
            break;
        visited << focused();
    }
    QCOMPARE(focused(), start);
    QCOMPARE(visited.count(s.grid()), 1);
    for (const char *name : {"DoGetTextData", "HomeFolder", "TextStartDate", "CheckAllBtn", "TextAuditBtn"})
        QVERIFY2(visited.contains(s.widget(name)), name);
    // Reached by Tab, the grid stands on its first data row.
    QCOMPARE(s.grid()->currentRow(), 1);
}

void TestKeys::shiftTabLeavesTheGrids_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("grid");
    QTest::newRow("text instrument table") << 0 << "AddTextGrid";
    QTest::newRow("US list") << 1 << "MeigaraListGrid";
}

void TestKeys::shiftTabLeavesTheGrids()
{
    QFETCH(int, page);
    QFETCH(QString, grid);
    Session s({QStringLiteral("newtest")}, page);
    QVERIFY(QTest::qWaitForWindowActive(s.form.get()));
    auto *g = s.form->findChild<StringGrid *>(grid);
    g->setFocus(Qt::TabFocusReason);
    QCOMPARE(focused(), g);
    press(Qt::Key_Tab, Qt::ShiftModifier);
    QVERIFY(focused() && focused() != g);
    QWidget *before = focused();
    press(Qt::Key_Tab);
    QCOMPARE(focused(), g);
    press(Qt::Key_Tab);
    QVERIFY(focused() && focused() != g && focused() != before);
}

void TestKeys::spaceInvertsTheCurrentRowsMark()
{
    Session s;
    QVERIFY(QTest::qWaitForWindowActive(s.form.get()));
    TextInstrumentGrid *g = s.grid();
    g->setFocus(Qt::TabFocusReason);
    QCOMPARE(g->currentRow(), 1);
    QVERIFY(rowMarkState(g, 1).checkable);
    QVERIFY(!rowMarkState(g, 1).checked);

    press(Qt::Key_Space);
    QVERIFY(g->isChecked(1));
    QVERIFY(rowMarkState(g, 1).checked);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Space);
    QVERIFY(s.form->isTextRowChecked(3));
    press(Qt::Key_Space);
    QVERIFY(!s.form->isTextRowChecked(3));
    QVERIFY(!rowMarkState(g, 3).checked);
    press(Qt::Key_Space);
    QVERIFY(s.form->isTextRowChecked(3));
    QStringList checked;
    for (int row = 1; row <= 10; ++row)
        if (g->isChecked(row))
            checked << QString::number(row);
    QCOMPARE(checked, (QStringList{"1", "3"}));
    // The header row has no mark.
    QVERIFY(!rowMarkState(g, 0).checkable);

    // While a run reads the marks, Space leaves them.
    g->setChecksLocked(true);
    press(Qt::Key_Space);
    QVERIFY(g->isChecked(3));
    g->setChecksLocked(false);
}

// The key presses the button itself; what the buttons do is the business of
// their own tests, so their commands are taken off here.
void TestKeys::f5PressesThePagesRunButton()
{
    Session s;
    QVERIFY(QTest::qWaitForWindowActive(s.form.get()));
    const char *const runButtons[] = {"DoGetTextData", "DoGetUsaData", "DoGetKakuteiKessanDataBtn", "DoSinyoBtn",
                                      "DoCheckSinyoDataBtn", "DoIPOBtn", "DoETFBtn"};
    QMap<QString, std::shared_ptr<QSignalSpy>> spies;
    for (const char *name : runButtons) {
        auto *b = s.widget<QPushButton>(name);
        QObject::disconnect(b, &QPushButton::clicked, s.form.get(), nullptr);
        spies[QString::fromLatin1(name)] = std::make_shared<QSignalSpy>(b, &QPushButton::clicked);
    }
    const auto clicks = [&] {
        QStringList names;
        for (auto it = spies.cbegin(); it != spies.cend(); ++it)
            for (qsizetype i = 0; i < it.value()->count(); ++i)
                names << it.key();
        for (auto &spy : spies)
            spy->clear();
        return names;
    };
    // Page by page: F5, then Ctrl+R, with the focus in the page's first box.
    const QStringList expected[] = {{"DoGetTextData"}, {"DoGetUsaData"}, {"DoGetKakuteiKessanDataBtn"}, {},
                                    {"DoIPOBtn"},      {"DoETFBtn"},     {}};
    for (int page = 0; page < 7; ++page) {
        s.pages()->setCurrentIndex(page);
        s.pages()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(keyTarget(), Qt::Key_F5);
        QCOMPARE(clicks(), expected[page]);
        if (QLineEdit *box = s.pages()->currentWidget()->findChild<QLineEdit *>())
            box->setFocus(Qt::TabFocusReason);
        QTest::keyClick(keyTarget(), Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(clicks(), expected[page]);
    }
    // A disabled button (a run in progress) takes no key.
    s.pages()->setCurrentIndex(0);
    s.widget("DoGetTextData")->setEnabled(false);
    QTest::keyClick(keyTarget(), Qt::Key_F5);
    QCOMPARE(clicks(), QStringList());

    // Esc presses the stop button, which acts only while a run can stop.
    auto *stop = s.widget<QPushButton>("StopBtn");
    QSignalSpy stopped(stop, &QPushButton::clicked);
    QTest::keyClick(keyTarget(), Qt::Key_Escape);
    QCOMPARE(stopped.count(), 0);
    stop->setEnabled(true);
    s.grid()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(keyTarget(), Qt::Key_Escape);
    QCOMPARE(stopped.count(), 1);
    stop->setEnabled(false);
}

void TestKeys::togglesAreCheckableButtons_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("実行後アプリ終了") << "TerminateBtn";
    QTest::newRow("実行後シャットダウン") << "ShutDownBtn";
    QTest::newRow("Investing使用 (hidden)") << "UseInvestingBtn";
}

void TestKeys::togglesAreCheckableButtons()
{
    QFETCH(QString, name);
    Session s;
    auto *b = s.form->findChild<QPushButton *>(name);
    const auto flag = [&] {
        return name == QLatin1String("TerminateBtn") ? s.form->TerminateF
            : name == QLatin1String("ShutDownBtn")  ? s.form->ShutDownF
                                                     : s.form->UseInvestingF;
    };
    const QColor text = s.form->palette().color(QPalette::ButtonText);
    QVERIFY(accessibleState(b).checkable);
    QVERIFY(!accessibleState(b).checked);
    QCOMPARE(b->palette().color(QPalette::ButtonText), text);

    b->click();
    QVERIFY(flag());
    QVERIFY(b->isChecked());
    QVERIFY(accessibleState(b).checked);
    QCOMPARE(b->palette().color(QPalette::ButtonText), QColor(255, 0, 0));

    b->click();
    QVERIFY(!flag());
    QVERIFY(!accessibleState(b).checked);
    QCOMPARE(b->palette().color(QPalette::ButtonText), text);

    if (name == QLatin1String("UseInvestingBtn"))
        return;
    // During a run the after-run toggles only beep: flag and check stay.
    s.form->RunF = true;
    b->click();
    QVERIFY(!flag());
    QVERIFY(!b->isChecked());
    QCOMPARE(s.ui.beeps, 1);
    s.form->RunF = false;
}

// After being set and cleared, the caption is the dark palette's light text,
// not black on a dark button; and it follows a palette that changes later.
void TestKeys::clearedToggleFollowsADarkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Button, QColor(0x3c, 0x3c, 0x3c));
    dark.setColor(QPalette::ButtonText, QColor(0xf0, 0xf0, 0xf0));
    QApplication::setPalette(dark);
    Session s;
    auto *b = s.widget<QPushButton>("ShutDownBtn");
    QCOMPARE(b->palette().color(QPalette::ButtonText), QColor(0xf0, 0xf0, 0xf0));
    b->click();
    QCOMPARE(b->palette().color(QPalette::ButtonText), QColor(255, 0, 0));
    b->click();
    QCOMPARE(b->palette().color(QPalette::ButtonText), QColor(0xf0, 0xf0, 0xf0));

    dark.setColor(QPalette::ButtonText, QColor(0xdd, 0xdd, 0xff));
    QApplication::setPalette(dark);
    // The change reaches the widgets through their event queues.
    QTRY_COMPARE(b->palette().color(QPalette::ButtonText), QColor(0xdd, 0xdd, 0xff));
    // A set toggle stays red whatever the palette.
    b->click();
    QApplication::setPalette(QPalette());
    QCoreApplication::processEvents();
    QCOMPARE(b->palette().color(QPalette::ButtonText), QColor(255, 0, 0));
}

void TestKeys::inputBoxShowsItsQuestion_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("lines"); // at least
    QTest::newRow("home folder") << u8("TavrelのHomeFolder入力") << QString() << u8("TavrelのHomeFolder入力") << 1;
    QTest::newRow("company code") << u8("取得範囲をコードで指定") << QString() << u8("取得範囲をコードで指定") << 1;
    const QString longTitle =
        u8("Tavrelのホームフォルダー（tavrel.ini のあるフォルダー）を入力してください。"
           "見つからないときは、c:\\tavrel のような Windows の形で指定します。");
    QTest::newRow("a long question wraps") << longTitle << QString() << longTitle << 2;
    QTest::newRow("a prompt of its own") << u8("入力") << u8("コード") << u8("コード") << 1;
}

void TestKeys::inputBoxShowsItsQuestion()
{
    QFETCH(QString, title);
    QFETCH(QString, prompt);
    QFETCH(QString, question);
    QFETCH(int, lines);
    const std::unique_ptr<QDialog> box = Platform::makeInputBox(title, prompt, QStringLiteral("c:\\tavrel"));
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    QCOMPARE(box->windowTitle(), title);
    auto *label = box->findChild<QLabel *>(QStringLiteral("InputBoxQuestion"));
    auto *field = box->findChild<QLineEdit *>(QStringLiteral("InputBoxText"));
    QVERIFY(label && field);
    QCOMPARE(label->text(), question);
    QVERIFY(label->wordWrap());
    QCOMPARE(label->buddy(), field);
    QCOMPARE(field->text(), QStringLiteral("c:\\tavrel"));
    // The whole question shows: inside the box, and as tall as its lines
    // need at the width it has.
    QVERIFY(box->rect().contains(label->geometry()));
    QVERIFY2(label->height() >= label->heightForWidth(label->width()),
             qPrintable(QStringLiteral("%1 < %2").arg(label->height()).arg(label->heightForWidth(label->width()))));
    const int lineHeight = label->fontMetrics().lineSpacing();
    QVERIFY(label->height() >= lines * lineHeight);
    if (lines > 1)
        QVERIFY(label->width() < label->fontMetrics().horizontalAdvance(question));
    else
        QVERIFY(label->height() < 2 * lineHeight);
    QVERIFY(box->width() <= box->maximumWidth());
}

void TestKeys::inputBoxAnswers()
{
    const std::unique_ptr<QDialog> box = Platform::makeInputBox(u8("取得範囲をコードで指定"), QString(), QString());
    auto *field = box->findChild<QLineEdit *>(QStringLiteral("InputBoxText"));
    QTimer::singleShot(0, box.get(), [&] {
        QTest::keyClicks(field, QStringLiteral("7203"));
        QTest::keyClick(field, Qt::Key_Return);
    });
    QCOMPARE(box->exec(), int(QDialog::Accepted));
    QCOMPARE(field->text(), QStringLiteral("7203"));

    QTimer::singleShot(0, box.get(), [&] { QTest::keyClick(field, Qt::Key_Escape); });
    QCOMPARE(box->exec(), int(QDialog::Rejected));
}

QTEST_MAIN(TestKeys)
#include "tst_keys.moc"
