// Whether a test may end every process named like the fetcher: only where
// each process it can see is its own. tests/support/own-pids.sh runs such a
// test in a PID namespace of its own; the test still looks for itself, since
// it may have been started some other way, or the namespace may not be what
// it seems.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtTest>

#ifdef Q_OS_LINUX
#include <QDir>

#include <algorithm>
#include <unistd.h>
#endif

namespace ProcessNamespace {

// Whether own-pids.sh says it made a namespace; then a test that sees other
// processes all the same is a fault of the set-up, not a reason to skip.
inline bool promised()
{
    return qgetenv("HARVEX_PID_NAMESPACE") == "private";
}

#ifdef Q_OS_LINUX

struct ProcessState {
    qint64 parent = 0;
    QString command;
};

// Live processes in /proc by number. One that ends while being read, and a
// zombie, is left out: neither runs a program any more, nor can be ended.
inline QHash<qint64, ProcessState> liveProcesses()
{
    QHash<qint64, ProcessState> table;
    const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        bool isNumber = false;
        const qint64 pid = name.toLongLong(&isNumber);
        if (!isNumber || pid < 1)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (command) state parent ...": the command may hold spaces and
        // parentheses of its own, so the fields are counted from its end.
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 2 || fields.at(0) == "Z" || fields.at(0) == "X")
            continue;
        table.insert(pid, {fields.at(1).toLongLong(), QString::fromLocal8Bit(line.mid(open + 1, close - open - 1))});
    }
    return table;
}

#endif

// Empty when every live process this test can see is the test itself, one
// of its descendants or one of its ancestors (in a namespace of its own, the
// shell that waits for it); otherwise what else it sees.
inline QString strangers()
{
#if defined(Q_OS_WIN)
    // Each Wine prefix has a server and processes of its own; the one made
    // for the tests holds nothing of the user's.
    if (qgetenv("HARVEX_TEST_SCRATCH_C") == "1")
        return QString();
    return QStringLiteral("this Windows is not a Wine prefix made for the tests");
#elif !defined(Q_OS_LINUX)
    return QStringLiteral("this system has no private process namespaces");
#else
    // /proc has to belong to this process's own namespace. Without a /proc
    // of its own, a namespace shows the machine's processes, under numbers
    // that here mean other processes or none.
    char link[32];
    const ssize_t n = ::readlink("/proc/self", link, sizeof link - 1);
    const qint64 self = ::getpid();
    if (n <= 0 || QByteArray(link, n).toLongLong() != self)
        return QStringLiteral("/proc does not show this process as %1").arg(self);

    const QHash<qint64, ProcessState> table = liveProcesses();
    QSet<qint64> ancestors;
    for (qint64 pid = self; table.contains(pid) && !ancestors.contains(pid); pid = table.value(pid).parent)
        ancestors.insert(pid);

    QList<qint64> pids = table.keys();
    std::sort(pids.begin(), pids.end());
    QStringList found;
    for (const qint64 candidate : pids) {
        if (ancestors.contains(candidate))
            continue;
        // Up the line of parents: ours when it reaches this process. Each
        // step is a process in the table, so the walk is never longer.
        bool descendant = false;
        qint64 pid = table.value(candidate).parent;
        for (qsizetype steps = 0; steps < table.size() && table.contains(pid); ++steps) {
            if (pid == self) {
                descendant = true;
                break;
            }
            pid = table.value(pid).parent;
        }
        if (!descendant)
            found << QStringLiteral("%1 (%2)").arg(QString::number(candidate), table.value(candidate).command);
    }
    if (found.isEmpty())
        return {};
    const qsizetype shown = 5;
    QString list = found.mid(0, shown).join(QStringLiteral(", "));
    if (found.size() > shown)
        list += QStringLiteral(" and %1 more").arg(found.size() - shown);
    return QStringLiteral("other processes visible (%1): %2").arg(found.size()).arg(list);
#endif
}

} // namespace ProcessNamespace

// For a test that ends every fetcher it finds: skipped where it could reach
// processes that are not its own, failed where own-pids.sh promised it could
// not.
#define REQUIRE_OWN_PROCESSES()                                                                    \
    do {                                                                                           \
        const QString strangers_ = ProcessNamespace::strangers();                                  \
        if (!strangers_.isEmpty()) {                                                               \
            if (ProcessNamespace::promised())                                                      \
                QFAIL(qPrintable(QStringLiteral("in a private process namespace, yet ") + strangers_)); \
            QSKIP(qPrintable(QStringLiteral("no private process namespace: this test would end "   \
                                            "other programs' fetchers (")                          \
                             + strangers_ + QLatin1Char(')')));                                    \
        }                                                                                          \
    } while (false)
