#include "RequestHandler.h"

#include "Api.h"
#include "Store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <openssl/evp.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Unknown";
    }
}

// Sets no payload, so envelope can build it without a signing key. The fallback paths depend on
// that.
Reply unavailableReply(int http)
{
    Reply r;
    r.http = http;
    r.message = QCoreApplication::translate("kestrova-service", "Сервис временно недоступен");
    r.errorCode = u"TEMPORARY_UNAVAILABLE"_s;
    return r;
}

QByteArray jsonHead(int status, qint64 length)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) +
           "\r\nContent-Type: application/json\r\nCache-Control: no-store\r\nContent-Length: " +
           QByteArray::number(length) + "\r\n\r\n";
}

QByteArray jsonResponse(int status, const QByteArray& body)
{
    return jsonHead(status, body.size()) + body;
}

// A JSON string of `text`, with its quotes.
QByteArray jsonString(const QString& text)
{
    const QByteArray list = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return list.mid(1, list.size() - 2);
}

qint64 base64Size(qint64 n)
{
    return (n + 2) / 3 * 4;
}

// Writes the base64 of `bytes` at `to`, which has room for it and a terminating zero.
void base64Into(char* to, const QByteArray& bytes)
{
    // In slices, so each count fits the library's int.
    constexpr qsizetype slice = 3 * 1024 * 1024;
    for (qsizetype at = 0; at < bytes.size(); at += slice) {
        const qsizetype n = std::min(slice, bytes.size() - at);
        to += EVP_EncodeBlock(reinterpret_cast<unsigned char*>(to),
                              reinterpret_cast<const unsigned char*>(bytes.constData() + at), int(n));
    }
}

} // namespace

const QString RequestHandler::basePath = u"/api/mobileVisitorApp/v1.0/"_s;

RequestHandler::RequestHandler(Store& store, Api& api, QString photoDir, Sign sign)
    : m_store(store),
      m_api(api),
      m_photoDir(std::move(photoDir)),
      m_sign(std::move(sign))
{
}

QByteArray RequestHandler::respond(const Request& request)
{
    if (request.path.startsWith(basePath))
        return apiAnswer(request);
    if (std::optional<QByteArray> picture = photo(request))
        return *picture;
    return httpResponse(404, {{"Content-Type", "text/plain"}}, "Not found\n");
}

// Decides from the path and method alone, without touching the store. The rest of the path must
// match exactly: "profile" counts with PATCH but not with GET.
bool RequestHandler::hashesPassword(const Request& request)
{
    if (!request.path.startsWith(basePath))
        return false;
    const QString way = request.path.mid(basePath.size());
    return way == u"authorization"_s || way == u"resetPassword"_s ||
           (way == u"profile"_s && request.method == u"PATCH"_s);
}

QByteArray RequestHandler::unavailable()
{
    return jsonResponse(503, envelope(unavailableReply(503), {}));
}

QByteArray RequestHandler::apiAnswer(const Request& request)
{
    Reply reply;
    try {
        reply =
            m_api.handle(request.method, request.path.mid(basePath.size()).split(u'/'), request.body, request.client);
    } catch (const StoreError& e) {
        qWarning("kestrova-service: database failure: %s", e.what());
        reply = unavailableReply(503);
    }
    try {
        return apiResponse(reply, m_sign);
    } catch (const std::exception& e) {
        qWarning("kestrova-service: cannot sign an answer: %s", e.what());
        return jsonResponse(500, envelope(unavailableReply(500), {}));
    }
}

QByteArray RequestHandler::apiResponse(const Reply& reply, const Sign& sign)
{
    return build(reply, sign, true);
}

// A wrong method, a malformed name, an unknown name, a missing file and a database failure all
// give nullopt, which respond answers with the same 404.
std::optional<QByteArray> RequestHandler::photo(const Request& request)
{
    // Matches the names seedDemo makes: 16 random bytes as 32 lower-case hex digits plus ".jpg".
    // The captured name cannot contain a path separator.
    static const QRegularExpression photoPath(u"^/photos/([0-9a-f]{32}\\.jpg)$"_s);
    const QRegularExpressionMatch m = photoPath.match(request.path);
    if (request.method != u"GET"_s || !m.hasMatch())
        return std::nullopt;
    // The name is checked against its pattern and against the database before it touches the disk.
    const QString name = m.captured(1);
    QFile file(QDir(m_photoDir).filePath(name));
    try {
        // The store is asked first, so a file that no record knows is not opened even if it lies
        // in the folder.
        if (!m_store.photoKnown(name) || !file.open(QIODevice::ReadOnly))
            return std::nullopt;
    } catch (const StoreError& e) {
        qWarning("kestrova-service: database failure: %s", e.what());
        return std::nullopt;
    }
    return httpResponse(200, {{"Content-Type", "image/jpeg"}, {"Cache-Control", "private, max-age=86400"}},
                        file.readAll());
}

QByteArray RequestHandler::envelope(const Reply& reply, const Sign& sign)
{
    return build(reply, sign, false);
}

QByteArray RequestHandler::build(const Reply& reply, const Sign& sign, bool withHead)
{
    // The envelope's keys in the order a JSON object writer puts them; the payload's text is made once,
    // and its base64 is written straight into the answer, which is allocated once at its full size.
    const qint64 timestamp = QDateTime::currentSecsSinceEpoch();
    QByteArray text;
    QByteArray signature;
    if (reply.payload) {
        if (!sign)
            throw std::runtime_error("no signing key for a payload");
        text = reply.payload->isArray() ? QJsonDocument(reply.payload->toArray()).toJson(QJsonDocument::Compact)
                                        : QJsonDocument(reply.payload->toObject()).toJson(QJsonDocument::Compact);
    }
    const QByteArray rest =
        (reply.errorCode.isEmpty() ? QByteArray() : ",\"error_code\":" + jsonString(reply.errorCode)) +
        ",\"message\":" + jsonString(reply.message);
    const QByteArray tail = QByteArray(",\"status\":") + (reply.status ? "true" : "false") +
                            ",\"timestamp\":" + QByteArray::number(timestamp) + '}';
    if (!reply.payload) {
        const QByteArray body = '{' + rest.mid(1) + tail;
        return withHead ? jsonResponse(reply.http, body) : body;
    }
    // No answer larger than the app takes in.
    const qint64 length = 10 + base64Size(text.size()) + rest.size() + 16 + 344 + tail.size();
    if (length > answerLimit) {
        qWarning("kestrova-service: an answer of %lld bytes is refused", length);
        Reply tooLarge = unavailableReply(503);
        return build(tooLarge, {}, withHead);
    }
    // Signed over the text and its time stamp, appended for the moment rather than copied.
    const qsizetype textSize = text.size();
    text += ';' + QByteArray::number(timestamp);
    signature = sign(text).toBase64();
    text.truncate(textSize);
    const QByteArray signatureText = ",\"signature\":\"" + signature + '"';
    const qint64 bodySize = 9 + base64Size(text.size()) + 1 + rest.size() + signatureText.size() + tail.size();
    const QByteArray head = withHead ? jsonHead(reply.http, bodySize) : QByteArray();
    QByteArray out;
    out.reserve(head.size() + bodySize + 1);
    out += head;
    out += "{\"data\":\"";
    const qsizetype at = out.size();
    out.resize(at + base64Size(text.size()) + 1); // room for the encoder's terminating zero
    base64Into(out.data() + at, text);
    out.resize(at + base64Size(text.size()));
    out += '"';
    out += rest;
    out += signatureText;
    out += tail;
    return out;
}

// Content-Length is added here from the body's size in bytes, so callers leave it out of
// `headers`. "Not found\n" gives 10.
QByteArray RequestHandler::httpResponse(int status, const QList<std::pair<QByteArray, QByteArray>>& headers,
                                        const QByteArray& body)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto& [name, value] : headers)
        out += name + ": " + value + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    out += body;
    return out;
}
