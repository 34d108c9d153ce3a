// Harvex, the data collector: one window, from start to end.
#include "GetData.h"

#include "platform/DesktopShell.h"
#include "platform/DesktopUi.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Harvex"));
    Platform::DesktopUi ui;
    Platform::DesktopShell shell;
    Platform::setUi(&ui);
    Platform::setShell(&shell);
    int rc = 0;
    {
        TGetDataForm form(QApplication::arguments().mid(1));
        form.show();
        rc = QApplication::exec();
    }
    Platform::setShell(nullptr);
    Platform::setUi(nullptr);
    return rc;
}
