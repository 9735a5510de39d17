// Any configuration file: it is used or refused with a reason, and the key it names loads or does not.
#include "exchange/Configuration.h"

#include <QString>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Configuration& configuration = Configuration::current();
    configuration.reset();
    QString error;
    const bool used = configuration.loadContent(content, QStringLiteral("fuzz.json"), &error);
    if (used == !error.isEmpty())
        std::abort();
    if (used) {
        (void)configuration.publicKey();
        (void)configuration.baseUrl();
    }
    return 0;
}
