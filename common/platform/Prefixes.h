// Which Wine prefix Tavrel's drives are taken from. The prefix a start
// finds by itself is Paths' winePrefix(); a user without Tavrel there may
// choose Harvex's own prefix, or the prefix that holds the folder they
// picked, and this process then works in that one. On Windows there are no
// prefixes: the drives are the system's.
#pragma once

#include <QString>

namespace Platform {

// Whether Tavrel's drives are folders of a Wine prefix at all.
bool usesWinePrefixes();

// Harvex's own prefix, ~/.local/share/harvex; empty on Windows.
QString ownPrefix();

// The Wine prefix whose drive_c holds the host folder `folder` (the folder
// itself or one of its parents has a "dosdevices" folder beside "drive_c");
// empty when none does, and on Windows.
QString prefixHolding(const QString &folder);

// Makes `prefix` the one every Windows path of this process (and of the
// programs it starts) is translated in, as WINEPREFIX does; an empty one
// goes back to what the start found by itself. Returns the prefix named
// before, for a caller that wants to go back to it. Meant for the start,
// before any other thread looks at a path.
QString usePrefix(const QString &prefix);

// Uses a prefix for as long as it lives, then the one before.
class PrefixInUse
{
public:
    explicit PrefixInUse(const QString &prefix) : m_before(usePrefix(prefix)) {}
    ~PrefixInUse() { usePrefix(m_before); }
    PrefixInUse(const PrefixInUse &) = delete;
    PrefixInUse &operator=(const PrefixInUse &) = delete;

private:
    QString m_before;
};

} // namespace Platform
