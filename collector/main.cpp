// Harvex, the data collector: one window, from start to end, or one run
// without a window when an option asks for it.
#include "AppIdentity.h"
#include "FirstStart.h"
#include "GetData.h"
#include "Headless.h"

#include "platform/DesktopShell.h"
#include "platform/DesktopUi.h"
#include "platform/Ui.h"

#include <QApplication>

#include <exception>
#include <new>

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // A run for the scheduler needs no display: a core application loads no
    // GUI plug-in at all.
    if (wantsHeadless(args))
        return headlessMain(argc, argv, HeadlessProgram::Harvex, QStringLiteral(HARVEX_VERSION));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Harvex"));
    QApplication::setApplicationVersion(QStringLiteral(HARVEX_VERSION));
    setUpAppIdentity();
    // The desktop entry it was started from, for the window's icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.harvex.Harvex"));
    Platform::DesktopUi ui;
    Platform::DesktopShell shell;
    Platform::setUi(&ui);
    Platform::setShell(&shell);
    // A user without Wine gets the sample home; with no Tavrel home to open,
    // the user says which one to use (or quits) before the window shows
    // anything.
    if (!settleTavrelHome()) {
        Platform::setShell(nullptr);
        Platform::setUi(nullptr);
        // A user who quits has done what they meant to; with nobody to
        // answer, the start could not begin, as a run without a window.
        return Platform::dialogsHeadless() ? 2 : 0;
    }
    int rc = 0;
    // Commands guard themselves; this catches what escapes start-up or the
    // end, so that the user reads what went wrong instead of a crash.
    try {
        TGetDataForm form(QApplication::arguments().mid(1));
        form.show();
        rc = QApplication::exec();
    } catch (const std::bad_alloc &) {
        Platform::showMessage(QStringLiteral("メモリが足りません。"));
        rc = 1;
    } catch (const std::exception &e) {
        Platform::showMessage(QString::fromLocal8Bit(e.what()));
        rc = 1;
    }
    Platform::setShell(nullptr);
    Platform::setUi(nullptr);
    return rc;
}
