#include "platform/DesktopUi.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace Platform {

bool DesktopUi::canShow() const
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) && !dialogsHeadless();
}

MsgAnswer DesktopUi::messageBox(const QString &text, const QString &title, MsgIcon icon,
                                MsgButtons buttons)
{
    if (!canShow())
        return m_console.messageBox(text, title, icon, buttons);

    QMessageBox box;
    // A reason may name a page's marker ("<br>", "<th ..."): the text is
    // shown as written, never guessed to be rich text and drawn as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setWindowTitle(title.isEmpty() ? QApplication::applicationDisplayName() : title);
    switch (icon) {
    case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    }
    switch (buttons) {
    case MsgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case MsgButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MsgButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MsgButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Cancel: return MsgAnswer::Cancel;
    case QMessageBox::Yes: return MsgAnswer::Yes;
    case QMessageBox::No: return MsgAnswer::No;
    default: return MsgAnswer::Ok;
    }
}

std::optional<QString> DesktopUi::inputBox(const QString &title, const QString &prompt,
                                           const QString &proposed)
{
    if (!canShow())
        return m_console.inputBox(title, prompt, proposed);
    bool ok = false;
    const QString answer = QInputDialog::getText(nullptr, title, prompt, QLineEdit::Normal, proposed, &ok);
    if (!ok)
        return std::nullopt;
    return answer;
}

void DesktopUi::beep()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}

} // namespace Platform

namespace Platform {

std::optional<QString> DesktopUi::pickFolder(const QString &title, const QString &startDir)
{
    if (!canShow())
        return m_console.pickFolder(title, startDir);
    const QString dir = QFileDialog::getExistingDirectory(nullptr, title, startDir, QFileDialog::ShowDirsOnly);
    if (dir.isEmpty())
        return std::nullopt;
    return dir;
}

std::optional<QString> DesktopUi::pickOpenFile(const QString &title, const QString &filter, const QString &initialDir,
                                              const QString &fileName)
{
    if (!canShow())
        return m_console.pickOpenFile(title, filter, initialDir, fileName);
    // "説明(*.a,*.b)|*.a;*.b" becomes Qt's "説明(*.a,*.b) (*.a *.b)".
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList qtFilters;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        qtFilters << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '))
                + QLatin1Char(')');
    // A file name after the folder is the one the dialog proposes.
    const QString start = fileName.isEmpty() ? initialDir : initialDir + QLatin1Char('/') + fileName;
    const QString file = QFileDialog::getOpenFileName(nullptr, title, start, qtFilters.join(QStringLiteral(";;")));
    if (file.isEmpty())
        return std::nullopt;
    return file;
}

} // namespace Platform
