// harvex-run: Harvex's runs without a window (--run, --check) as a console
// program on Qt Core alone. On Windows, Harvex.exe is a windowed program,
// whose output a console or a scheduled task never sees; this one's it does.
#include "Headless.h"

int main(int argc, char *argv[])
{
    return headlessMain(argc, argv, HeadlessProgram::HarvexRun, QStringLiteral(HARVEX_VERSION));
}
