#include "exchange/Answer.h"

#include "exchange/Configuration.h"
#include "exchange/Constants.h"
#include "exchange/EnvelopeReader.h"
#include "exchange/Json.h"
#include "exchange/KestrovaException.h"
#include "kit/Base64.h"
#include "kit/SecKey.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

QString untrustedMessage()
{
    return QCoreApplication::translate("Answer", "Ответ от сервера ненадёжен");
}

} // namespace

Answer::Answer(const QString& failureMessage) : m_status(false), m_message(failureMessage) {}

Answer::Answer(const kit::HttpResponse& response, const QByteArray& body)
{
    parse(response, body);
}

Answer::~Answer() = default;

void Answer::parse(const kit::HttpResponse& response, const QByteArray& body)
{
    m_errorCode.reset();
    m_code.reset();
    m_timestamp.reset();
    m_responseData.reset();
    m_signature.reset();

    m_code = response.statusCode;

    // The usual flat envelope is read by a fast reader; anything else by the general parser.
    QJsonParseError parseError;
    QJsonObject envelope;
    // Payload: "data" decoded as strict base64, then required to be UTF-8; otherwise there is none.
    QByteArray payloadBytes;
    if (auto flat = EnvelopeReader::readFlat(body)) {
        envelope = std::move(flat->object);
        payloadBytes = std::move(flat->payload);
    } else {
        const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
        if (parseError.error != QJsonParseError::NoError)
            throw KestrovaException(KestrovaException::decodingProblem);
        if (!doc.isObject()) {
            m_status = false;
            m_message = QCoreApplication::translate("Answer", "Не удалось разобрать ответ сервера");
            return;
        }
        envelope = doc.object();
        const QJsonValue data = envelope.value("data"_L1);
        // One copy of the text, into the QString; the Latin-1 bytes and the decoded payload reuse its
        // buffer. Characters outside Latin-1 become '?', which strict base64 refuses.
        if (data.isString())
            payloadBytes = kit::Base64::decodeStrict(data.toString().toLatin1()).value_or(QByteArray());
    }

    m_status = json::boolean(envelope.value("status"_L1)).value_or(false);
    m_message = json::textOrEmpty(envelope, "message"_L1);
    m_timestamp = json::integerOrZero(envelope, "timestamp"_L1);
    m_errorCode = json::textOrEmpty(envelope, "error_code"_L1);

    // A payload that is not UTF-8 counts as none. Checking that costs a pass over the bytes, so it
    // is left to the paths that need it: a verified payload that parses as JSON was UTF-8 already,
    // because the JSON parser refuses malformed UTF-8.
    const auto payloadIsText = [&] { return QByteArrayView(payloadBytes).isValidUtf8(); };
    // Until a signature proves it, the payload stays text in responseData.
    const auto keepPayloadText = [&] { m_responseData = QJsonValue(QString::fromUtf8(payloadBytes)); };
    m_responseData = QJsonValue(QString());
    m_signature = json::textOrEmpty(envelope, "signature"_L1);

    if (!m_errorCode->isEmpty())
        m_message = Constants::errorCodeTable().value(*m_errorCode, Constants::unknownErrorMessage());

    if (payloadBytes.isEmpty())
        return;
    const auto key = Configuration::current().publicKey();
    const bool verified = [&] {
        if (m_signature->isEmpty() || !key)
            return false;
        const QByteArray stamp = QByteArray::number(*m_timestamp);
        const QByteArray signatureBytes = kit::Base64::decodeStrict(m_signature->toLatin1()).value_or(QByteArray());
        // The signed text is the payload, ";" and the time stamp.
        return key->verifySignature({payloadBytes, ";", stamp}, signatureBytes);
    }();
    if (!verified) {
        if (!payloadIsText())
            return; // no payload: nothing to verify, the status stays as sent
        keepPayloadText();
        m_status = false;
        m_message = untrustedMessage();
        return;
    }

    QJsonParseError payloadError;
    const QJsonDocument payload = QJsonDocument::fromJson(payloadBytes, &payloadError);
    if (payloadError.error != QJsonParseError::NoError) {
        if (!payloadIsText())
            return;
        throw KestrovaException(KestrovaException::decodingProblem);
    }
    if (payloadBytes.startsWith('{')) {
        if (!payload.isObject())
            throw KestrovaException(KestrovaException::decodingProblem);
        m_responseData = payload.object();
    } else {
        // Anything else is read as a fragment: only a list whose every element is an object will do.
        if (!payload.isArray())
            throw KestrovaException(KestrovaException::decodingProblem);
        const QJsonArray list = payload.array();
        for (auto it = list.constBegin(); it != list.constEnd(); ++it)
            if (!(*it).isObject())
                throw KestrovaException(KestrovaException::decodingProblem);
        m_responseData = list;
    }
}

std::optional<QJsonObject> Answer::payloadObject() const
{
    if (m_responseData && m_responseData->isObject())
        return m_responseData->toObject();
    return std::nullopt;
}

std::optional<QJsonArray> Answer::payloadList() const
{
    if (m_responseData && m_responseData->isArray())
        return m_responseData->toArray();
    return std::nullopt;
}
