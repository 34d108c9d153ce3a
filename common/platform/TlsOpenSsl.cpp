// OpenSSL takes a certificate file and a folder of certificates together,
// so one setting holds both the extra certificates and the system's.
#include "platform/Tls.h"

#include <QByteArray>
#include <QFileInfo>

#include <curl/curl.h>

namespace Platform {

int trustStages() { return 1; }

void applyTrust(void *curlHandle, int)
{
    const QByteArray extra = qgetenv("HARVEX_CA_BUNDLE");
    if (extra.isEmpty())
        return;
    CURL *h = static_cast<CURL *>(curlHandle);
    curl_easy_setopt(h, CURLOPT_CAINFO, extra.constData());
    if (QFileInfo(QStringLiteral("/etc/ssl/certs")).isDir())
        curl_easy_setopt(h, CURLOPT_CAPATH, "/etc/ssl/certs");
}

} // namespace Platform
