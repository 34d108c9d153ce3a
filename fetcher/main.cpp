// Pelkor, the page fetcher: fetches one page into one file and ends.
#include "getWebMain.h"

#include "RunLog.h"
#include "platform/DesktopUi.h"

#include <QApplication>
#include <QCoreApplication>

#include <exception>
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
    RunLog::setProgram(QStringLiteral("Pelkor"));

    Platform::DesktopUi desktop;
    Platform::setUi(&desktop);
    // Whatever goes wrong is told, never left to end the process unseen:
    // the caller is waiting for the output file.
    try {
        Pelkor::run(Pelkor::parseArguments(QCoreApplication::arguments().mid(1)));
    } catch (const std::exception &e) {
        Platform::showMessage(QStringLiteral("Error : Pelkor.exe\r\n") + Pelkor::whatFailed(e));
    } catch (...) {
        Platform::showMessage(QStringLiteral("Error : Pelkor.exe"));
    }
    Platform::setUi(nullptr);
    return 0;
}
