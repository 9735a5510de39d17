#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class Api;
class Store;
struct Reply;

// What a worker needs of a request; the request object itself stays with the connection thread.
struct Request {
    QString method; // in capitals
    QString path;   // the URL's path, encoded as it came
    QByteArray body;
    QString client; // the peer's address
};

// Turns one request into its complete HTTP response: the API ways under the base path, answered with
// the envelope, and the visit photographs by plain GET. Each worker thread has its own.
class RequestHandler {
public:
    using Sign = std::function<QByteArray(const QByteArray&)>;

    static const QString basePath;

    // `sign` signs an envelope's payload text; photographs are looked for in `photoDir`.
    RequestHandler(Store& store, Api& api, QString photoDir, Sign sign);

    QByteArray respond(const Request& request);

    // Whether the request hashes a password (sign-in, reset, a profile change).
    static bool hashesPassword(const Request& request);
    // The answer when a worker could not open its database.
    static QByteArray unavailable();
    // The largest answer body, as the app takes it; a larger one is answered "temporarily unavailable".
    static constexpr qint64 answerLimit = 16 * 1024 * 1024;

    // The envelope of `reply`, signed with `sign` when it carries a payload.
    static QByteArray envelope(const Reply& reply, const Sign& sign);
    // The whole HTTP response with the envelope of `reply`, built in one buffer of its final size.
    static QByteArray apiResponse(const Reply& reply, const Sign& sign);
    static QByteArray httpResponse(int status, const QList<std::pair<QByteArray, QByteArray>>& headers,
                                   const QByteArray& body);

private:
    static QByteArray build(const Reply& reply, const Sign& sign, bool withHead);
    QByteArray apiAnswer(const Request& request);
    std::optional<QByteArray> photo(const Request& request);

    Store& m_store;
    Api& m_api;
    QString m_photoDir;
    Sign m_sign;
};
