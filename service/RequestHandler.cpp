/*
 * Turns a parsed request into the complete bytes of an HTTP response. Paths under the API prefix
 * go to Api, whose Reply is wrapped in a JSON envelope with a signed payload; other paths are
 * tried as a photograph and end in a 404. Database and signing failures become ready-made error
 * replies, so the client still receives a well-formed envelope.
 */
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

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// A status without a case still gives a valid status line, with "Unknown" as its phrase; add new
// codes here.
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

QByteArray jsonResponse(int status, const QByteArray& body)
{
    return RequestHandler::httpResponse(status, {{"Content-Type", "application/json"}, {"Cache-Control", "no-store"}},
                                        body);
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
        // The path after the prefix is split into segments, so "a/5" becomes "a" and "5"; the bare
        // prefix gives a single empty segment.
        reply =
            m_api.handle(request.method, request.path.mid(basePath.size()).split(u'/'), request.body, request.client);
    } catch (const StoreError& e) {
        qWarning("kestrova-service: database failure: %s", e.what());
        reply = unavailableReply(503);
    }
    QByteArray body;
    try {
        body = envelope(reply, m_sign);
    } catch (const std::exception& e) {
        qWarning("kestrova-service: cannot sign an answer: %s", e.what());
        // The whole reply is replaced, not just its body, so that the HTTP status sent below is
        // 500 as well. The empty signer is enough because this reply has no payload.
        reply = unavailableReply(500);
        body = envelope(reply, {});
    }
    return jsonResponse(reply.http, body);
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
    // Read once, because the same value goes into the envelope and into the signed text.
    const qint64 timestamp = QDateTime::currentSecsSinceEpoch();
    QJsonObject e{{u"status"_s, reply.status}, {u"message"_s, reply.message}, {u"timestamp"_s, timestamp}};
    if (!reply.errorCode.isEmpty())
        e.insert(u"error_code"_s, reply.errorCode);
    if (reply.payload) {
        if (!sign)
            throw std::runtime_error("no signing key for a payload");
        // QJsonDocument holds either an array or an object at the top; a payload of another kind,
        // such as a plain number, would be sent as an empty object.
        const QJsonDocument doc = reply.payload->isArray() ? QJsonDocument(reply.payload->toArray())
                                                           : QJsonDocument(reply.payload->toObject());
        const QByteArray text = doc.toJson(QJsonDocument::Compact);
        // The signature covers the exact bytes that go into "data", then a semicolon and the
        // timestamp, as in {"a":1};1700000000. A client must check it over the decoded bytes, not
        // over JSON it has serialised again.
        const QByteArray signature = sign(text + ';' + QByteArray::number(timestamp));
        e.insert(u"data"_s, QString::fromLatin1(text.toBase64()));
        e.insert(u"signature"_s, QString::fromLatin1(signature.toBase64()));
    }
    return QJsonDocument(e).toJson(QJsonDocument::Compact);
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
