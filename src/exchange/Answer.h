#pragma once

#include "kit/UrlSession.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <optional>

// The base of every response: the envelope's outcome, the user's message, the error code, the
// HTTP status, the time stamp, the payload (trusted only after its signature verified) and the
// signature.
class Answer {
public:
    // A failure answer made when there is nothing to parse.
    explicit Answer(const QString& failureMessage);
    // Parses the envelope; throws KestrovaException::decodingProblem for a body that is not JSON and
    // for a verified payload of the wrong shape.
    Answer(const kit::HttpResponse& response, const QByteArray& body);
    virtual ~Answer();

    bool status() const { return m_status; }
    std::optional<QString> errorCode() const { return m_errorCode; }
    std::optional<qint64> code() const { return m_code; }
    QString message() const { return m_message; }
    std::optional<qint64> timestamp() const { return m_timestamp; }
    // A JSON object or a list of objects once verified; otherwise the payload text (a JSON string).
    std::optional<QJsonValue> responseData() const { return m_responseData; }
    std::optional<QString> signature() const { return m_signature; }

    // The time stamp, 0 when absent; the HTTP status, 400 when there was no response.
    qint64 getTimestamp() const { return m_timestamp.value_or(0); }
    qint64 getCode() const { return m_code.value_or(400); }

    // The verified payload as an object, or none when it is not one.
    std::optional<QJsonObject> payloadObject() const;
    // The verified payload as a list of objects, or none.
    std::optional<QJsonArray> payloadList() const;

private:
    void parse(const kit::HttpResponse& response, const QByteArray& body);

    bool m_status = false;
    std::optional<QString> m_errorCode;
    std::optional<qint64> m_code;
    QString m_message;
    std::optional<qint64> m_timestamp;
    std::optional<QJsonValue> m_responseData;
    std::optional<QString> m_signature;
};
