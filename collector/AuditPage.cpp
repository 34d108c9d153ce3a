/*
 * Audits a list of targets on a thread of its own, then, back on the window's thread, writes each
 * file's newest date into the tool tip of its row's state cell and opens a dialog listing every
 * problem under a summary line. start hands the thread copies of the targets and a fresh shared
 * result list. The thread's finished signal is queued to this object and calls finish, which joins
 * and drops the thread before the result is read. Only one audit runs at a time: start does
 * nothing while a thread exists.
 */
#include "AuditPage.h"

#include "CollectorForm.h"
#include "TextGrid.h"
#include "platform/Clock.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

// The line of a state cell's tool tip that carries a file's newest date;
// the audit replaces its own lines and keeps what a run wrote there.
const QString kNewestPrefix = QStringLiteral("最新日 ");

} // namespace

AuditPanel::AuditPanel(QWidget *window)
    : QObject(window)
    , m_window(window)
{
}

AuditPanel::~AuditPanel()
{
    // A QThread destroyed while still running ends the program, so a running audit is joined
    // first.
    if (m_thread)
        m_thread->wait();
}

void AuditPanel::start(const QList<Audit::Target> &targets, const QString &title)
{
    if (m_thread)
        return;
    m_targets = targets;
    m_title = title;
    // A new list for each audit, co-owned by the thread's closure, so the thread writes only into
    // memory it holds a reference to.
    m_result = std::make_shared<QList<Audit::FileAudit>>();
    const QDate today = Platform::Clock::today();
    // The closure captures the targets and today by value, so the worker touches no member of this
    // object.
    m_thread.reset(QThread::create([result = m_result, targets, today] { *result = Audit::auditAll(targets, today); }));
    m_thread->setObjectName(QStringLiteral("audit"));
    // Queued, so finish runs on this object's thread and not on the worker's.
    connect(m_thread.get(), &QThread::finished, this, &AuditPanel::finish, Qt::QueuedConnection);
    m_thread->start();
}

void AuditPanel::finish()
{
    if (!m_thread)
        return;
    // finished is emitted from the worker just before it stops; waiting ensures it has fully ended
    // before reset deletes it.
    m_thread->wait();
    m_thread.reset();
    showNewestDates();
    showDialog();
    emit shown();
}

void AuditPanel::showNewestDates()
{
    // Each row's files, in order: row 5 of the text table has several.
    QMap<QPair<QString, int>, QStringList> lines;
    for (const Audit::FileAudit &a : *m_result) {
        for (const Audit::Target &t : m_targets) {
            // Only the first target with the audit's path and a grid takes the line; break keeps a
            // file from being listed twice.
            if (t.path != a.path || t.grid.isEmpty())
                continue;
            const QString date = a.newest ? a.newest->toString(QStringLiteral("yyMMdd")) : u8("なし");
            // For example "最新日 USD_JPY.csv 250110". Row 5's several pair files gather under the
            // one key of that row.
            lines[{t.grid, t.row}] << kNewestPrefix + a.name + QLatin1Char(' ') + date;
            break;
        }
    }
    for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
        auto *grid = m_window->findChild<StringGrid *>(it.key().first);
        if (!grid)
            continue;
        QTableWidgetItem *cell = grid->item(it.key().second, stateColumn(it.key().first));
        if (!cell)
            continue;
        QStringList tip;
        // Drops the newest-date lines of an earlier audit but keeps the lines a run wrote; the new
        // lines are appended after them.
        for (const QString &line : cell->toolTip().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (!line.startsWith(kNewestPrefix))
                tip << line;
        }
        cell->setToolTip((tip + it.value()).join(QLatin1Char('\n')));
    }
}

void AuditPanel::showDialog()
{
    // A dialog left open from the last audit is closed; WA_DeleteOnClose then deletes it.
    if (m_dialog)
        m_dialog->close();
    auto *dialog = new QDialog(m_window);
    m_dialog = dialog;
    dialog->setObjectName(QStringLiteral("AuditDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(m_title);
    dialog->resize(640, 400);

    const QList<Audit::Problem> problems = Audit::problemsOf(*m_result);
    auto *summary = new QLabel(Audit::closingLine(*m_result), dialog);
    summary->setObjectName(QStringLiteral("AuditSummary"));

    auto *table = new QTableWidget(int(problems.size()), 4, dialog);
    table->setObjectName(QStringLiteral("AuditTable"));
    table->setAccessibleName(u8("点検の結果"));
    table->setHorizontalHeaderLabels({u8("ファイル"), u8("種類"), u8("日付"), u8("内容")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab goes on to the close button instead of from cell to cell.
    table->setTabKeyNavigation(false);
    table->setWordWrap(false);
    for (int r = 0; r < problems.size(); ++r) {
        const Audit::Problem &p = problems[r];
        const QString cells[] = {p.file, p.kind, p.dates, p.detail};
        for (int c = 0; c < 4; ++c)
            table->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    summary->setBuddy(table);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    buttons->button(QDialogButtonBox::Close)->setText(u8("閉じる"));
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);

    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(summary);
    layout->addWidget(table);
    layout->addWidget(buttons);
    dialog->show();
}
