// Harvex, the data collector: one window, from start to end.
#include "GetData.h"

#include "platform/DesktopShell.h"
#include "platform/DesktopUi.h"

#include <QApplication>

#include <exception>
#include <new>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Harvex"));
    Platform::DesktopUi ui;
    Platform::DesktopShell shell;
    Platform::setUi(&ui);
    Platform::setShell(&shell);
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
