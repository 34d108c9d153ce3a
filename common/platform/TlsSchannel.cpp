// Schannel verifies against the system's certificate store, or, once given
// a certificate file, against that file alone. To trust both, a fetch tries
// the system's store first and the extra file only when the peer's
// certificate failed there.
#include "platform/Tls.h"

#include <QByteArray>

#include <curl/curl.h>

namespace Platform {

int trustStages() { return qEnvironmentVariableIsEmpty("HARVEX_CA_BUNDLE") ? 1 : 2; }

void applyTrust(void *curlHandle, int stage)
{
    CURL *h = static_cast<CURL *>(curlHandle);
    // A revocation list that cannot be reached (no network to the
    // certificate authority, a private certificate without one) does not
    // fail the fetch; a certificate known to be revoked still does.
    curl_easy_setopt(h, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
    if (stage < 1)
        return;
    const QByteArray extra = qgetenv("HARVEX_CA_BUNDLE");
    curl_easy_setopt(h, CURLOPT_CAINFO, extra.constData());
}

} // namespace Platform
