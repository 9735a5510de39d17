#include "exchange/Answer.h"

#include "exchange/Configuration.h"
#include "exchange/Constants.h"
#include "exchange/Json.h"
#include "exchange/KestrovaException.h"
#include "kit/SecKey.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

namespace {

QString untrustedMessage()
{
    return QCoreApplication::translate("Answer", "Ответ от сервера ненадёжен");
}

std::optional<QString> strictUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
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

    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw KestrovaException(KestrovaException::decodingProblem);
    if (!doc.isObject()) {
        m_status = false;
        m_message = QCoreApplication::translate("Answer", "Не удалось разобрать ответ сервера");
        return;
    }
    const QJsonObject envelope = doc.object();

    m_status = json::boolean(envelope.value(QStringLiteral("status"))).value_or(false);
    m_message = json::textOrEmpty(envelope, QStringLiteral("message"));
    m_timestamp = json::integerOrZero(envelope, QStringLiteral("timestamp"));
    m_errorCode = json::textOrEmpty(envelope, QStringLiteral("error_code"));

    QString payloadText;
    const QString data = json::textOrEmpty(envelope, QStringLiteral("data"));
    QByteArray payloadBytes;
    if (!data.isEmpty()) {
        const QByteArray ascii = data.toUtf8();
        const auto decoded = QByteArray::fromBase64Encoding(ascii, QByteArray::AbortOnBase64DecodingErrors);
        if (decoded) {
            if (const auto text = strictUtf8(decoded.decoded)) {
                payloadText = *text;
                payloadBytes = decoded.decoded;
            }
        }
    }
    m_responseData = QJsonValue(payloadText);
    m_signature = json::textOrEmpty(envelope, QStringLiteral("signature"));

    if (!m_errorCode->isEmpty())
        m_message = Constants::errorCodeTable().value(*m_errorCode, Constants::unknownErrorMessage());

    if (payloadText.isEmpty())
        return;
    if (m_signature->isEmpty()) {
        m_status = false;
        m_message = untrustedMessage();
        return;
    }

    const QByteArray signedMessage = payloadBytes + ';' + QByteArray::number(*m_timestamp);
    QByteArray signatureBytes;
    {
        const auto decoded = QByteArray::fromBase64Encoding(m_signature->toUtf8(), QByteArray::AbortOnBase64DecodingErrors);
        if (decoded)
            signatureBytes = decoded.decoded;
    }
    const auto key = Configuration::current().publicKey();
    if (!key || !key->verifySignature(signedMessage, signatureBytes)) {
        m_status = false;
        m_message = untrustedMessage();
        return;
    }

    if (payloadText.startsWith(u'{')) {
        const QJsonDocument payload = QJsonDocument::fromJson(payloadBytes, &parseError);
        if (parseError.error != QJsonParseError::NoError || !payload.isObject())
            throw KestrovaException(KestrovaException::decodingProblem);
        m_responseData = payload.object();
    } else {
        // Read as a fragment: only a list whose every element is an object is accepted.
        const QJsonDocument payload = QJsonDocument::fromJson(payloadBytes, &parseError);
        if (parseError.error != QJsonParseError::NoError || !payload.isArray())
            throw KestrovaException(KestrovaException::decodingProblem);
        const QJsonArray list = payload.array();
        for (const QJsonValue& e : list)
            if (!e.isObject())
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
