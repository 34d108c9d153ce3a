/*
 * Shows Qt Widgets dialogs for the Ui calls when a widget application is running and dialogs are
 * not headless. Otherwise each call is handed to the embedded ConsoleUi, so nothing waits for a
 * person who cannot answer. Every public dialog method checks canShow() first. makeInputBox builds
 * the input box, and inputBox finds its line edit again by object name to read the answer. A
 * cancelled input, choice, folder or file comes back as std::nullopt.
 */
#include "platform/DesktopUi.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace Platform {

bool DesktopUi::canShow() const
{
    // Both conditions are needed: a QApplication rather than a bare core application, since
    // widgets cannot exist without one, and dialogs that are not switched off.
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
    // An empty title shows the application's display name instead.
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
    // exec() blocks in a local event loop until a button is pressed; any answer other than Cancel,
    // Yes or No, such as Ok, maps to Ok.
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
    const std::unique_ptr<QDialog> box = makeInputBox(title, prompt, proposed);
    // Cancel, Escape or closing the window rejects the dialog, which gives std::nullopt instead of
    // the edited text.
    if (box->exec() != QDialog::Accepted)
        return std::nullopt;
    // The field is looked up by the object name that makeInputBox gives it, so both places must
    // use the same name.
    return box->findChild<QLineEdit *>(QStringLiteral("InputBoxText"))->text();
}

std::unique_ptr<QDialog> makeInputBox(const QString &title, const QString &prompt, const QString &proposed)
{
    auto box = std::make_unique<QDialog>();
    box->setWindowTitle(title);
    auto *question = new QLabel(prompt.isEmpty() ? title : prompt, box.get());
    question->setObjectName(QStringLiteral("InputBoxQuestion"));
    question->setTextFormat(Qt::PlainText);
    question->setWordWrap(true);
    auto *field = new QLineEdit(proposed, box.get());
    field->setObjectName(QStringLiteral("InputBoxText"));
    // The proposal is selected so that typing replaces it outright.
    field->selectAll();
    question->setBuddy(field);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, box.get());
    QObject::connect(buttons, &QDialogButtonBox::accepted, box.get(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, box.get(), &QDialog::reject);
    auto *layout = new QVBoxLayout(box.get());
    layout->addWidget(question);
    layout->addWidget(field);
    layout->addWidget(buttons);
    // Wide enough for a path in the field and a short question on one
    // line; a longer question wraps instead of widening the box.
    box->setMinimumWidth(360);
    box->setMaximumWidth(560);
    return box;
}

std::optional<int> DesktopUi::choose(const QString &text, const QString &title, const QStringList &choices)
{
    if (!canShow())
        return m_console.choose(text, title, choices);
    QMessageBox box;
    // Paths with "<" or "&" in them are shown as written.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(title.isEmpty() ? QApplication::applicationDisplayName() : title);
    QList<QAbstractButton *> buttons;
    for (const QString &c : choices)
        buttons << box.addButton(c, QMessageBox::ActionRole);
    // The first choice is the default for Enter and the last is the escape button, so Escape or
    // closing the box counts as choosing the last one.
    if (!buttons.isEmpty()) {
        box.setDefaultButton(qobject_cast<QPushButton *>(buttons.first()));
        box.setEscapeButton(buttons.last());
    }
    box.exec();
    const qsizetype index = buttons.indexOf(box.clickedButton());
    // This is reached when the clicked button is none of the choices, as with an empty list.
    if (index < 0)
        return std::nullopt;
    return static_cast<int>(index);
}

void DesktopUi::beep()
{
    // A core application has no widget beep, so nothing sounds in that case.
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
    // The dialog returns an empty string when cancelled, and that becomes std::nullopt.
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
    // Parts are taken two by two as description and patterns: "Text(*.txt)|*.txt;*.log|All|*.*"
    // gives "Text(*.txt) (*.txt *.log)" and "All (*.*)", joined by ";;", and a lone trailing part
    // is dropped.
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
