// Harvex without a window, for a build without widgets, where there is no
// Harvex to start: the part of Harvex's main() that a command line with an
// option takes, the same code as "Harvex --run KIND" and "Harvex --check".
// The tests that start Harvex as a scheduler does start this instead there.
#include "Headless.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Harvex"));
    QCoreApplication::setApplicationVersion(QStringLiteral(HARVEX_VERSION));
    try {
        return runHeadless(QCoreApplication::arguments().mid(1));
    } catch (...) {
        return ExitFailed;
    }
}
