// Any payload, validly signed, read into the answer class of every question class of the question ->
// answer table: the first byte picks the class and the envelope's status; the rest is the payload text.
// The parse may refuse with the application's own error, as the connector expects, and nothing else.
#include "TestCrypto.h"
#include "core/AnswerTable.h"
#include "exchange/Answer.h"
#include "exchange/Configuration.h"
#include "exchange/Connector.h"
#include "exchange/KestrovaException.h"

#include <algorithm>
#include <cstring>
#include <typeindex>
#include <vector>

namespace {

struct Setup {
    // A small key: signing each input must not be what the fuzzer spends its time on.
    TestSigningKey key{1024};
    std::vector<std::type_index> classes;

    Setup()
    {
        Configuration::current().setPublicKeyPEM(key.publicKeyPEM());
        installAnswerTable(Connector::shared());
        classes = Connector::shared().questionClasses();
        std::sort(classes.begin(), classes.end(), [](const std::type_index& a, const std::type_index& b) {
            return std::strcmp(a.name(), b.name()) < 0;
        });
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size < 1 || setup.classes.empty())
        return 0;
    const std::type_index& questionClass = setup.classes[(data[0] & 0x7f) % setup.classes.size()];
    const bool status = (data[0] & 0x80) == 0;
    const QByteArray payload(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    const QByteArray body = Envelope::signedBody(setup.key, payload, 1700000000, status, QStringLiteral("сообщение"));
    try {
        const std::shared_ptr<Answer> answer = Connector::shared().parseAs(questionClass, {200, {}, {}}, body);
        (void)answer->status();
        (void)answer->message();
    } catch (const KestrovaException&) {
    }
    return 0;
}
