#include "kit/TlsLibrary.h"

#include <QLibrary>
#include <QtGlobal>

#include <openssl/crypto.h>
#include <openssl/opensslv.h>

namespace kit {

void TlsLibrary::keepUntilExit()
{
    // Opened, not linked, as for SecKey: a process that never uses TLS does not load libcrypto.
    static const bool kept = [] {
        QLibrary library(QStringLiteral("crypto"), OPENSSL_VERSION_MAJOR);
        const auto init = library.load()
                              ? reinterpret_cast<decltype(&OPENSSL_init_crypto)>(library.resolve("OPENSSL_init_crypto"))
                              : nullptr;
        if (!init || init(OPENSSL_INIT_NO_ATEXIT, nullptr) != 1) {
            qWarning("kit: OpenSSL could not be told to keep its state until exit");
            return false;
        }
        return true;
    }();
    Q_UNUSED(kept);
}

} // namespace kit
