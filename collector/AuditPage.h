// The 点検 buttons of the text and US pages: the audit of the page's files,
// done off the window's thread so that the window goes on answering, then
// the problems in a dialog with a table, and each instrument's newest date
// in the tool tip of its 状態 cell.
#pragma once

#include "Audit.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QDialog;
class QThread;
class QWidget;

class AuditPanel : public QObject
{
    Q_OBJECT

public:
    // `window` holds the tables (found by their names) and the buttons.
    explicit AuditPanel(QWidget *window);
    // An audit still in progress is waited for: it only reads, and briefly.
    ~AuditPanel() override;

    // Audits `targets`; the dialog is titled `title`. Nothing while an audit
    // is in progress.
    void start(const QList<Audit::Target> &targets, const QString &title);
    bool busy() const { return m_thread != nullptr; }

signals:
    // The dialog is shown.
    void shown();

private:
    void finish();
    void showNewestDates();
    void showDialog();

    QWidget *m_window;
    QList<Audit::Target> m_targets;
    QString m_title;
    std::shared_ptr<QList<Audit::FileAudit>> m_result;
    std::unique_ptr<QThread> m_thread;
    QPointer<QDialog> m_dialog;
};
