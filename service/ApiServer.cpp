#include "ApiServer.h"

#include "Api.h"
#include "Credentials.h"
#include "Store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QString basePath = u"/api/mobileVisitorApp/v1.0/"_s;
constexpr int idleTimeoutMs = 120 * 1000;
constexpr int rejectedIdleMs = 5 * 1000;
constexpr qint64 drainLimit = 64LL * 1024 * 1024;

// Counts the bytes of the request being received on one socket. A request whose headers announce a
// body over the limit, or that grows past it, is taken from the HTTP layer before it is buffered:
// the announced body is read and dropped, then the service answers 413 and closes the connection.
class RequestGuard : public QObject {
public:
    RequestGuard(QTcpSocket* socket, qint64 limit, std::function<QByteArray()> tooLarge)
        : QObject(socket), m_socket(socket), m_limit(limit), m_tooLarge(std::move(tooLarge)) {
        m_idle.setSingleShot(true);
        m_idle.setInterval(idleTimeoutMs);
        connect(&m_idle, &QTimer::timeout, this, [this] {
            m_socket->abort();
            m_socket->deleteLater();
        });
        m_idle.start();
        // Connected before the HTTP layer connects its own reader, so this runs first on each read.
        connect(socket, &QTcpSocket::readyRead, this, &RequestGuard::onReadyRead);
    }

    void reset() {
        m_received = 0;
        m_head.clear();
        m_headDone = false;
        m_expected = -1;
    }

private:
    void onReadyRead() {
        m_idle.start();
        if (m_state != State::Reading) {
            const qint64 n = m_socket->readAll().size();
            if (m_state == State::Draining) {
                m_drainLeft -= n;
                if (m_drainLeft <= 0)
                    answer(true);
            } else if ((m_drained += n) > drainLimit) {
                m_socket->abort();
            }
            return;
        }
        const qint64 available = m_socket->bytesAvailable();
        bool expectsContinue = false;
        if (!m_headDone) {
            m_head += m_socket->peek(std::min<qint64>(available, headLimit - m_head.size()));
            const qsizetype end = m_head.indexOf("\r\n\r\n");
            if (end >= 0) {
                m_headDone = true;
                const QByteArray head = m_head.left(end).toLower();
                static const QRegularExpression length(
                    u"\r\ncontent-length:[ \t]*([0-9]{1,15})[ \t]*(\r|$)"_s);
                const QRegularExpressionMatch m = length.match(QString::fromLatin1(head));
                if (m.hasMatch())
                    m_expected = end + 4 + m.captured(1).toLongLong();
                expectsContinue = head.contains("\r\nexpect:") && head.contains("100-continue");
            } else if (m_head.size() >= headLimit) {
                m_expected = std::numeric_limits<qint64>::max(); // the headers alone are too long
            }
        }
        m_received += available;
        if (m_expected <= m_limit && m_received <= m_limit)
            return;
        reject(expectsContinue);
    }

    void reject(bool expectsContinue) {
        // Take the socket away from the HTTP layer and drop what it has buffered of this request.
        QObject::disconnect(m_socket, &QTcpSocket::readyRead, nullptr, nullptr);
        connect(m_socket, &QTcpSocket::readyRead, this, &RequestGuard::onReadyRead);
        if (m_socket->isTransactionStarted())
            m_socket->rollbackTransaction();
        m_socket->readAll();
        const qint64 left = m_expected > 0 ? m_expected - m_received : -1;
        if (!expectsContinue && left >= 0 && left <= drainLimit) {
            // Read the announced body through, so the client is listening when the answer comes.
            m_state = State::Draining;
            m_drainLeft = left;
            if (m_drainLeft <= 0)
                answer(true);
            return;
        }
        // Length unknown, too long to read through, or the client waits for leave to send: answer now
        // and let the connection end when the client closes it or falls silent.
        m_state = State::Closing;
        answer(false);
        m_idle.setInterval(rejectedIdleMs);
        m_idle.start();
    }

    void answer(bool closeWhenWritten) {
        m_state = State::Closing;
        const QByteArray body = m_tooLarge();
        const QByteArray head = "HTTP/1.1 413 Payload Too Large\r\nContent-Type: application/json\r\n"
                                "Connection: close\r\nContent-Length: " +
                                QByteArray::number(body.size()) + "\r\n\r\n";
        if (closeWhenWritten) {
            connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
                if (m_socket->bytesToWrite() == 0)
                    m_socket->disconnectFromHost();
            });
        }
        m_socket->write(head + body);
    }

    static constexpr qint64 headLimit = 64 * 1024;

    QTcpSocket* m_socket;
    qint64 m_limit;
    std::function<QByteArray()> m_tooLarge;
    QByteArray m_head;
    bool m_headDone = false;
    qint64 m_expected = -1;
    qint64 m_received = 0;
    enum class State { Reading, Draining, Closing } m_state = State::Reading;
    qint64 m_drainLeft = 0;
    qint64 m_drained = 0;
    QTimer m_idle;
};

QString methodName(QHttpServerRequest::Method m) {
    switch (m) {
    case QHttpServerRequest::Method::Get:
        return u"GET"_s;
    case QHttpServerRequest::Method::Put:
        return u"PUT"_s;
    case QHttpServerRequest::Method::Delete:
        return u"DELETE"_s;
    case QHttpServerRequest::Method::Post:
        return u"POST"_s;
    case QHttpServerRequest::Method::Head:
        return u"HEAD"_s;
    case QHttpServerRequest::Method::Options:
        return u"OPTIONS"_s;
    case QHttpServerRequest::Method::Patch:
        return u"PATCH"_s;
    default:
        return u"OTHER"_s;
    }
}

} // namespace

BoundedSslServer::BoundedSslServer(qint64 requestLimit, std::function<QByteArray()> tooLargeAnswer,
                                   QObject* parent)
    : QSslServer(parent), m_limit(requestLimit), m_tooLargeAnswer(std::move(tooLargeAnswer)) {}

QTcpSocket* BoundedSslServer::nextPendingConnection() {
    QTcpSocket* socket = QSslServer::nextPendingConnection();
    if (socket)
        new RequestGuard(socket, m_limit, m_tooLargeAnswer);
    return socket;
}

void BoundedSslServer::requestDone(QTcpSocket* socket) {
    // The guard has no meta-object of its own, so it is found by its C++ type.
    for (QObject* child : socket->children())
        if (auto* guard = dynamic_cast<RequestGuard*>(child))
            guard->reset();
}

ApiServer::ApiServer(Api& api, Store& store, const Credentials& credentials, QString photoDir,
                     QObject* parent)
    : QAbstractHttpServer(parent), m_api(api), m_store(store), m_credentials(credentials),
      m_photoDir(std::move(photoDir)) {}

quint16 ApiServer::start(const QHostAddress& address, quint16 port, QString* error) {
    auto* server = new BoundedSslServer(
        requestLimit, [this] { return envelope(Api::tooLarge()); }, this);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(m_credentials.serverCertificate());
    tls.setLocalCertificateChain({m_credentials.serverCertificate(), m_credentials.caCertificate()});
    tls.setPrivateKey(m_credentials.serverKey());
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone); // clients are not asked for certificates
    server->setSslConfiguration(tls);
    if (!server->listen(address, port)) {
        if (error)
            *error = server->errorString();
        delete server;
        return 0;
    }
    bind(server);
    return server->serverPort();
}

QByteArray ApiServer::envelope(const Reply& reply) const {
    const qint64 timestamp = QDateTime::currentSecsSinceEpoch();
    QJsonObject e{{u"status"_s, reply.status}, {u"message"_s, reply.message}, {u"timestamp"_s, timestamp}};
    if (!reply.errorCode.isEmpty())
        e.insert(u"error_code"_s, reply.errorCode);
    if (reply.payload) {
        const QJsonDocument doc = reply.payload->isArray() ? QJsonDocument(reply.payload->toArray())
                                                           : QJsonDocument(reply.payload->toObject());
        const QByteArray text = doc.toJson(QJsonDocument::Compact);
        const QByteArray signature = m_credentials.sign(text + ';' + QByteArray::number(timestamp));
        e.insert(u"data"_s, QString::fromLatin1(text.toBase64()));
        e.insert(u"signature"_s, QString::fromLatin1(signature.toBase64()));
    }
    return QJsonDocument(e).toJson(QJsonDocument::Compact);
}

void ApiServer::answer(const QHttpServerRequest& request, QTcpSocket* socket, const Reply& reply) {
    QByteArray body;
    try {
        body = envelope(reply);
    } catch (const std::exception& e) {
        qWarning("kestrova-service: cannot sign an answer: %s", e.what());
        Reply failure;
        failure.http = 500;
        failure.message = QCoreApplication::translate("kestrova-service", "Сервис временно недоступен");
        failure.errorCode = u"TEMPORARY_UNAVAILABLE"_s;
        body = envelope(failure);
    }
    makeResponder(request, socket)
        .write(body, {{"Content-Type", "application/json"}, {"Cache-Control", "no-store"}},
               static_cast<QHttpServerResponder::StatusCode>(reply.http));
}

bool ApiServer::servePhoto(const QHttpServerRequest& request, QTcpSocket* socket, const QString& path) {
    static const QRegularExpression photoPath(u"^/photos/([0-9a-f]{32}\\.jpg)$"_s);
    const QRegularExpressionMatch m = photoPath.match(path);
    if (!m.hasMatch())
        return false;
    // The name is checked against its pattern and against the database before it touches the disk.
    const QString name = m.captured(1);
    QFile file(QDir(m_photoDir).filePath(name));
    if (!m_store.photoKnown(name) || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    makeResponder(request, socket)
        .write(data, {{"Content-Type", "image/jpeg"}, {"Cache-Control", "private, max-age=86400"}},
               QHttpServerResponder::StatusCode::Ok);
    return true;
}

bool ApiServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    BoundedSslServer::requestDone(socket);
    const QString path = request.url().path(QUrl::FullyEncoded);
    const QString method = methodName(request.method());

    if (path.startsWith(basePath)) {
        const QStringList way = path.mid(basePath.size()).split(u'/');
        Reply reply;
        try {
            reply = m_api.handle(method, way, request.body());
        } catch (const StoreError& e) {
            qWarning("kestrova-service: database failure: %s", e.what());
            reply.http = 503;
            reply.message = QCoreApplication::translate("kestrova-service", "Сервис временно недоступен");
            reply.errorCode = u"TEMPORARY_UNAVAILABLE"_s;
        }
        answer(request, socket, reply);
        return true;
    }
    try {
        if (method == u"GET"_s && servePhoto(request, socket, path))
            return true;
    } catch (const StoreError& e) {
        qWarning("kestrova-service: database failure: %s", e.what());
    }
    makeResponder(request, socket)
        .write(QByteArray("Not found\n"), {{"Content-Type", "text/plain"}},
               QHttpServerResponder::StatusCode::NotFound);
    return true;
}

void ApiServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    answer(request, socket, Api::unknownWay());
}
