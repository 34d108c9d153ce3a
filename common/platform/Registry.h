// Reading Tavrel's registry values. Under Wine the registry is a text file in
// the prefix (user.reg for HKEY_CURRENT_USER); on Windows it is the registry.
#pragma once

#include <QString>

namespace Platform {

// The string value `valueName` (empty: the key's default value) of `key`, a
// full path such as "HKEY_CURRENT_USER\Software\Tavrel\directory". Names
// ignore letter case. Plain and expandable strings count, unexpanded; any
// other type, a missing key or value, or an unreadable registry gives "".
QString readRegistryString(const QString &key, const QString &valueName);

} // namespace Platform
