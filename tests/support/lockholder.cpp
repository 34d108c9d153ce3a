// Holds Harvex's run lock of a home folder from a process of its own, as a
// run of another Harvex does:
//   lockholder hold <home>       takes the lock and says "held" on standard
//                                output, then keeps it until its standard
//                                input ends; exit 2 with the reason when it
//                                cannot take it
//   lockholder churn <home> <n>  takes the lock and lets it go n times,
//                                trying again while another process holds it;
//                                while it holds it, it makes <home>/holder
//                                and removes it again: exit 3 when that file
//                                was there, another process holding the lock
//                                at the same time
#include "RunLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

int hold(const QString &home)
{
    const RunLock lock(home);
    if (!lock.held()) {
        std::fprintf(stdout, "%s\n", lock.refusal().toUtf8().constData());
        return 2;
    }
    std::fprintf(stdout, "held\n");
    std::fflush(stdout);
    char buf[64];
    while (std::fread(buf, 1, sizeof buf, stdin) > 0) {
    }
    return 0;
}

int churn(const QString &home, int times)
{
    const QString marker = QDir(home).filePath(QStringLiteral("holder"));
    for (int held = 0; held < times;) {
        const RunLock lock(home);
        if (!lock.held())
            continue;
        QFile mine(marker);
        if (!mine.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(marker), qPrintable(mine.errorString()));
            return 3;
        }
        mine.close();
        if (!mine.remove())
            return 4;
        ++held;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args[1] == QLatin1String("hold"))
        return hold(args[2]);
    if (args.size() == 4 && args[1] == QLatin1String("churn"))
        return churn(args[2], args[3].toInt());
    std::fprintf(stderr, "usage: lockholder hold <home> | churn <home> <times>\n");
    return 2;
}
