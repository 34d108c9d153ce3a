// Pelkor, the page fetcher: fetches one page into one file and ends.
#include "getWebMain.h"

#include "platform/DesktopUi.h"

#include <QApplication>
#include <QCoreApplication>

#include <memory>

int main(int argc, char *argv[])
{
    // Without a display there is nobody to show a box to; the plain core
    // application then suffices and message texts go to standard error.
    std::unique_ptr<QCoreApplication> app;
    if (Platform::dialogsHeadless())
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Pelkor"));

    Platform::DesktopUi desktop;
    Platform::setUi(&desktop);
    Pelkor::run(Pelkor::parseArguments(QCoreApplication::arguments().mid(1)));
    Platform::setUi(nullptr);
    return 0;
}
