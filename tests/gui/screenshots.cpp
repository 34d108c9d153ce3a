// Shows Harvex's window with every page in turn and saves a picture of each,
// for a person to look at (run by tests/screenshots.sh under Xvfb).
#include "ChartDemo.h"
#include "DataPage.h"
#include "GetData.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPalette>
#include <QStyleFactory>
#include <QTabWidget>
#include <QThread>

namespace {

void settle()
{
    for (int k = 0; k < 20; ++k) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);
    // The sample's index file as a year of rows with a gap and a bad row,
    // for the data page (the prefix is a copy made for the pictures).
    const QString demoFile = QString::fromUtf8("c:\\tavrel\\textdata\\マザーズ指数.csv");
    QStringList demo{QString::fromUtf8("マザーズ指数.csv"), QStringLiteral("F:DSHLE")};
    demo << chartDemo(Platform::Clock::today()).rows;
    Platform::writeFile(demoFile, Platform::joinLinesCrLf(demo));
    TGetDataForm form({QStringLiteral("newtest")});
    form.show();
    auto *pages = form.findChild<QTabWidget *>(QStringLiteral("PageControl1"));
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        for (int k = 0; k < 20; ++k) {
            QApplication::processEvents();
            QThread::msleep(10);
        }
        form.grab().save(QStringLiteral("%1/page-%2.png").arg(out, QString::number(i)));
    }
    // The prompt line's strip as a long results run shows it: its progress
    // at the left, the stop button at the right, the text between them.
    pages->setCurrentIndex(2);
    form.showProgress(121, 4000);
    form.ShowPrompt(QString::fromUtf8("No=2345   (121/4000)  東１  7203  トヨタ自動"), 0, clWindowText);
    for (int k = 0; k < 20; ++k) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    form.grab().save(QStringLiteral("%1/running.png").arg(out));

    // The text table after a run in which one row failed: each row's 状態,
    // the failed one in red, and the run's failures beside its progress.
    pages->setCurrentIndex(0);
    const auto state = [&form](int row, Outcome::Result result, int rows, const char *reason) {
        Outcome::Item item;
        item.name = form.cell(QStringLiteral("AddTextGrid"), 1, row);
        item.grid = QStringLiteral("AddTextGrid");
        item.row = row;
        item.result = result;
        item.rows = rows;
        item.reason = QString::fromUtf8(reason);
        form.showItemState(item, false);
    };
    state(1, Outcome::Result::Failed, 0, "接続できません");
    state(2, Outcome::Result::Updated, 3, "");
    state(3, Outcome::Result::NoNewData, 0, "");
    state(4, Outcome::Result::Updated, 1, "");
    form.showProgress(5, 10);
    form.showFailureCount(1);
    form.ShowPrompt(QString::fromUtf8("マザーズ指数(株短）  失敗: 接続できません"), 0, clRed);
    for (int k = 0; k < 20; ++k) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    form.grab().save(QStringLiteral("%1/outcomes.png").arg(out));

    // The data page as a double click on the index's row opens it, in the
    // light palette and in a dark one.
    pages->setCurrentIndex(0);
    form.showDataOf(QStringLiteral("AddTextGrid"), 1);
    settle();
    form.grab().save(QStringLiteral("%1/data-page.png").arg(out));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::AlternateBase, QColor(50, 50, 50));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(60, 60, 64));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(60, 130, 220));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    const QPalette light = QApplication::palette();
    QApplication::setPalette(dark);
    settle();
    form.grab().save(QStringLiteral("%1/data-page-dark.png").arg(out));
    QApplication::setPalette(light);
    settle();

    // The list of the text page's 点検.
    form.TextAuditBtnClick();
    QWidget *audit = nullptr;
    for (int k = 0; k < 500 && !audit; ++k) {
        QApplication::processEvents();
        QThread::msleep(10);
        audit = form.findChild<QWidget *>(QStringLiteral("AuditDialog"));
    }
    if (audit) {
        for (int k = 0; k < 20; ++k) {
            QApplication::processEvents();
            QThread::msleep(10);
        }
        audit->grab().save(QStringLiteral("%1/audit.png").arg(out));
    }
    return 0;
}
