// Which certificates a fetch trusts: the system's own, and beside them the
// extra ones named by HARVEX_CA_BUNDLE (a PEM file; tests name their local
// server's certificate there).
#pragma once

namespace Platform {

// How many trust settings a fetch may go through: a fetch whose peer
// certificate fails one setting is tried with the next.
int trustStages();

// Puts trust setting `stage` (0 first) on a libcurl easy handle.
void applyTrust(void *curlHandle, int stage);

} // namespace Platform
