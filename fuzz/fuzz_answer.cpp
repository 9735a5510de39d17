// Any body bytes: the envelope parse either returns an answer or throws the decoding case, and the
// fast envelope reader never disagrees with the general JSON parser.
#include "exchange/Answer.h"
#include "exchange/EnvelopeReader.h"
#include "exchange/KestrovaException.h"
#include "kit/Base64.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const Answer answer(kit::HttpResponse{200, {}, {}}, body);
        (void)answer.status();
    } catch (const KestrovaException& e) {
        if (e.kind() != KestrovaException::decodingProblem)
            std::abort();
    }
    if (const auto flat = EnvelopeReader::readFlat(body)) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            std::abort();
        QJsonObject general = doc.object();
        const QByteArray payload =
            general.value(QStringLiteral("data")).isString()
                ? kit::Base64::decodeStrict(general.value(QStringLiteral("data")).toString().toLatin1())
                      .value_or(QByteArray("\x01"))
                : QByteArray();
        general.remove(QStringLiteral("data"));
        if (general != flat->object || payload != flat->payload)
            std::abort();
    }
    return 0;
}
