// Pelkor, the page fetcher: fetches one page into one file and ends.
#include "getWebMain.h"

#include "RunLog.h"
#include "platform/BoxProgram.h"
#include "platform/Ui.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

int main(int argc, char *argv[])
{
    // Asked for its version, Pelkor answers before any application object
    // exists: no display, no window system and no fetch are needed for it.
    if (argc == 2 && QByteArrayView(argv[1]) == QByteArrayView("--version")) {
        std::fputs("Pelkor " HARVEX_VERSION "\n", stdout);
        return 0;
    }

    Platform::BoxProgram program(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Pelkor"));
    RunLog::setProgram(QStringLiteral("Pelkor"));

    // Whatever goes wrong is told, never left to end the process unseen:
    // the caller is waiting for the output file.
    try {
        Pelkor::run(Pelkor::parseArguments(QCoreApplication::arguments().mid(1)));
    } catch (const std::exception &e) {
        Platform::showMessage(QStringLiteral("Error : Pelkor.exe\r\n") + Pelkor::whatFailed(e));
    } catch (...) {
        Platform::showMessage(QStringLiteral("Error : Pelkor.exe"));
    }
    return 0;
}
