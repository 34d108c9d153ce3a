// The 点検 buttons of the real window: the audit's list in a dialog's table,
// and each instrument's newest date in its 状態 cell's tool tip. The audit
// itself and Harvex --check are tests/collector/tst_audit.cpp.
#include "Audit.h"
#include "AuditFixtures.h"
#include "ChartDef.h"
#include "GetData.h"
#include "ScriptedUi.h"
#include "TempPrefix.h"
#include "TextGrid.h"

#include <QDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

} // namespace

class TestAuditWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void auditButtons();
};

void TestAuditWindow::initTestCase()
{
    // The special closures beside the test program, as beside Harvex.
    QVERIFY(Audit::loadClosures());
}

void TestAuditWindow::cleanupTestCase() { qunsetenv("HARVEX_TODAY"); }

// The 点検 button of each page: the same list in a dialog's table, and each
// instrument's newest date in its 状態 cell's tool tip.
void TestAuditWindow::auditButtons()
{
    TempPrefix prefix;
    ScriptedUi ui;
    qputenv("HARVEX_TODAY", "2025-01-16");
    makeAuditHome(prefix, kTextFiles, kUsaFiles, {"AAPL", "MSFT", "NVDA", "GOOG"});
    Para = ParameterType();
    TGetDataForm form({});
    ui.shown.clear();

    const struct {
        const char *button;
        const char *grid;
        int row;
        QStringList table;
        QString tip;
    } pages[] = {
        {"TextAuditBtn", "AddTextGrid", 2, {u8("マザーズ指数.csv|欠損|250108|1 営業日")}, u8("最新日 日経先物.csv 250115")},
        {"UsaAuditBtn", "MeigaraListGrid", 4,
         {u8("MSFT.csv|不正な行|250113|高値が安値より低い"), u8("GOOG.csv|古い|250110|3 営業日分なし")},
         u8("最新日 GOOG.csv 250110")},
    };
    for (const auto &page : pages) {
        auto *button = form.findChild<QPushButton *>(QString::fromLatin1(page.button));
        QVERIFY(button);
        button->click();
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = form.findChild<QDialog *>(QStringLiteral("AuditDialog"))) && dialog->isVisible());
        auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("AuditTable"));
        QStringList rows;
        for (int r = 0; r < table->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columnCount(); ++c)
                cells << table->item(r, c)->text();
            rows << cells.join(QLatin1Char('|'));
        }
        QCOMPARE(rows, page.table);
        // The keyboard leaves the list by Tab, as it leaves the window's grids.
        QVERIFY(!table->tabKeyNavigation());
        auto *grid = form.findChild<StringGrid *>(QString::fromLatin1(page.grid));
        QCOMPARE(grid->item(page.row, stateColumn(QString::fromLatin1(page.grid)))->toolTip(), page.tip);
        QVERIFY(button->isEnabled());
        dialog->close();
        QTRY_VERIFY(!form.findChild<QDialog *>(QStringLiteral("AuditDialog")));
    }
    QVERIFY2(ui.shown.isEmpty(), qPrintable(ui.texts().join(QLatin1Char('|'))));
}

QTEST_MAIN(TestAuditWindow)
#include "tst_audit_window.moc"
