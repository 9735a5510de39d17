#include "ApiServer.h"

#include "Api.h"
#include "ConnectionLimits.h"
#include "Credentials.h"
#include "RequestHandler.h"
#include "Store.h"
#include "Timings.h"
#include "WorkerPool.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTimer>

#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 drainLimit = 64LL * 1024 * 1024;

std::atomic<quint64> lastConnectionId{0};

QByteArray closingResponse(QByteArray status, const Reply& reply)
{
    const QByteArray body = RequestHandler::envelope(reply, {});
    return "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// One connection after its handshake. It counts the bytes of the request being received: a request
// whose head is over its limit or its deadline, or whose body is announced or grows over the limit, is
// taken from the HTTP layer before it is buffered (an announced body is read and dropped, then 413 and
// the connection closes). It also keeps the answers in request order: each request reserves a place,
// and answers leave as soon as every earlier one has.
class Connection : public QObject {
public:
    enum class After { KeepOpen, Close, IdleShort };

    Connection(QTcpSocket* socket, std::function<QByteArray()> tooLarge, ConnectionLimits& limits, WorkerPool& pool)
        : QObject(socket),
          m_socket(socket),
          m_tooLarge(std::move(tooLarge)),
          m_limits(limits),
          m_pool(pool)
    {
        m_idle.setSingleShot(true);
        m_idle.setInterval(Timings::current().idleTimeoutMs);
        connect(&m_idle, &QTimer::timeout, this, &Connection::cut);
        m_idle.start();
        // The first request's head is due within the deadline of the handshake's end.
        m_headDeadline.setSingleShot(true);
        m_headDeadline.setInterval(Timings::current().headDeadlineMs);
        connect(&m_headDeadline, &QTimer::timeout, this, &Connection::cut);
        m_headDeadline.start();
        // Connected before the HTTP layer connects its own reader, so this runs first on each read.
        connect(socket, &QTcpSocket::readyRead, this, &Connection::onReadyRead);
        // Eviction comes from whichever connection thread admits a newcomer; the closing runs here.
        m_place = m_limits.admit(socket->peerAddress().toString(),
                                 [this] { QMetaObject::invokeMethod(this, &Connection::cut, Qt::QueuedConnection); });
    }
    ~Connection() override
    {
        // Nobody waits for its password hashes any more.
        m_pool.dropOwner(m_id);
        if (m_place)
            m_limits.leave(*m_place);
    }

    quint64 id() const { return m_id; }

    // False when the caps on open connections left no room for this one.
    bool admitted() const { return m_place.has_value(); }

    static Connection* of(QTcpSocket* socket)
    {
        // No meta-object of its own, so it is found by its C++ type.
        for (QObject* child : socket->children())
            if (auto* c = dynamic_cast<Connection*>(child))
                return c;
        return nullptr;
    }

    // The HTTP layer has a complete request: the next one is counted from nothing.
    void requestDone()
    {
        m_received = 0;
        m_head.clear();
        m_headDone = false;
        m_headSize = 0;
        m_bodyAnnounced = -1;
        m_headDeadline.stop();
    }

    quint64 reserve()
    {
        m_answers.emplace_back();
        noteActivity();
        return m_firstAnswer + m_answers.size() - 1;
    }

    // Requests received whose answers have not left yet.
    int owed() const { return int(m_answers.size()); }
    bool refusing() const { return m_refusing; }

    // One request too many waits on this connection: it is refused, the answers owed before it still
    // leave, then the connection closes; nothing more is read.
    void refuseBusy()
    {
        m_refusing = true;
        m_state = State::Closing;
        m_headDeadline.stop();
        fill(reserve(), closingResponse("503 Service Unavailable", Api::tooManyRequests()), After::Close);
    }

    void fill(quint64 place, QByteArray response, After after = After::KeepOpen)
    {
        if (place < m_firstAnswer || place - m_firstAnswer >= m_answers.size())
            return;
        m_answers[place - m_firstAnswer] = Answer{std::move(response), after};
        while (!m_answers.empty() && m_answers.front()) {
            const Answer a = std::move(*m_answers.front());
            m_answers.pop_front();
            ++m_firstAnswer;
            send(a);
        }
        noteActivity();
    }

private:
    struct Answer {
        QByteArray bytes;
        After after;
    };

    void cut()
    {
        m_socket->abort();
        m_socket->deleteLater();
    }

    void noteActivity()
    {
        if (m_place)
            m_limits.activity(*m_place, owed());
    }

    void send(const Answer& a)
    {
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        if (a.after == After::Close) {
            connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
                if (m_socket->bytesToWrite() == 0)
                    m_socket->disconnectFromHost();
            });
        } else if (a.after == After::IdleShort) {
            m_idle.setInterval(Timings::current().rejectedIdleMs);
            m_idle.start();
        }
        m_socket->write(a.bytes);
    }

    void onReadyRead()
    {
        m_idle.start();
        noteActivity();
        if (m_state != State::Reading) {
            const qint64 n = m_socket->readAll().size();
            if (m_state == State::Draining) {
                m_drainLeft -= n;
                if (m_drainLeft <= 0)
                    answerTooLarge(After::Close);
            } else if ((m_drained += n) > drainLimit) {
                m_socket->abort();
            }
            return;
        }
        const qint64 available = m_socket->bytesAvailable();
        if (available <= 0)
            return;
        if (!m_headDone && !m_headDeadline.isActive())
            m_headDeadline.start();
        bool expectsContinue = false;
        bool tooLarge = false;
        if (!m_headDone) {
            m_head += m_socket->peek(std::min<qint64>(available, ApiServer::headLimit - m_head.size()));
            const qsizetype end = m_head.indexOf("\r\n\r\n");
            if (end >= 0) {
                m_headDone = true;
                m_headDeadline.stop();
                m_headSize = end + 4;
                const QByteArray head = m_head.left(end).toLower();
                static const QRegularExpression length(u"\r\ncontent-length:[ \t]*([0-9]{1,15})[ \t]*(\r|$)"_s);
                const QRegularExpressionMatch m = length.match(QString::fromLatin1(head));
                if (m.hasMatch())
                    m_bodyAnnounced = m.captured(1).toLongLong();
                expectsContinue = head.contains("\r\nexpect:") && head.contains("100-continue");
                if (!framingClear(head)) {
                    refuseFraming();
                    return;
                }
            } else if (m_head.size() >= ApiServer::headLimit) {
                tooLarge = true; // the head alone is too long
            }
        }
        m_received += available;
        if (m_headDone) {
            // Without a length (chunked), the chunks' framing counts as body.
            tooLarge = m_bodyAnnounced > ApiServer::bodyLimit ||
                       (m_bodyAnnounced < 0 && m_received - m_headSize > ApiServer::bodyLimit);
        }
        if (tooLarge)
            reject(expectsContinue);
    }

    // Whether the head tells the body's length one way only: every Content-Length the same, and none
    // beside a Transfer-Encoding (the two would let another reader see another request boundary).
    static bool framingClear(const QByteArray& lowerHead)
    {
        static const QRegularExpression length(u"\r\ncontent-length:[ \t]*([^\r]*)"_s);
        QStringList lengths;
        QRegularExpressionMatchIterator it = length.globalMatch(QString::fromLatin1(lowerHead));
        while (it.hasNext()) {
            const QString value = it.next().captured(1).trimmed();
            if (!lengths.isEmpty() && lengths.constFirst() != value)
                return false;
            lengths.append(value);
        }
        return lengths.isEmpty() || !lowerHead.contains("\r\ntransfer-encoding:");
    }

    // Ambiguous framing: 400, and the connection closes (whatever follows cannot be read as a request).
    void refuseFraming()
    {
        takeFromHttpLayer();
        m_state = State::Closing;
        fill(reserve(), closingResponse("400 Bad Request", Api::malformed()), After::Close);
    }

    void takeFromHttpLayer()
    {
        // Take the socket away from the HTTP layer and drop what it has buffered of this request.
        QObject::disconnect(m_socket, &QTcpSocket::readyRead, nullptr, nullptr);
        connect(m_socket, &QTcpSocket::readyRead, this, &Connection::onReadyRead);
        if (m_socket->isTransactionStarted())
            m_socket->rollbackTransaction();
        m_socket->readAll();
        m_headDeadline.stop();
    }

    void reject(bool expectsContinue)
    {
        takeFromHttpLayer();
        m_rejected = reserve();
        const qint64 left = m_headDone && m_bodyAnnounced >= 0 ? m_headSize + m_bodyAnnounced - m_received : -1;
        if (!expectsContinue && left >= 0 && left <= drainLimit) {
            // Read the announced body through, so the client is listening when the answer comes.
            m_state = State::Draining;
            m_drainLeft = left;
            if (m_drainLeft <= 0)
                answerTooLarge(After::Close);
            return;
        }
        // Length unknown, too long to read through, or the client waits for leave to send: answer now
        // and let the connection end when the client closes it or falls silent.
        m_state = State::Closing;
        answerTooLarge(After::IdleShort);
    }

    void answerTooLarge(After after)
    {
        m_state = State::Closing;
        const QByteArray body = m_tooLarge();
        const QByteArray head = "HTTP/1.1 413 Payload Too Large\r\nContent-Type: application/json\r\n"
                                "Connection: close\r\nContent-Length: " +
                                QByteArray::number(body.size()) + "\r\n\r\n";
        fill(m_rejected, head + body, after);
    }

    QTcpSocket* m_socket;
    std::function<QByteArray()> m_tooLarge;
    ConnectionLimits& m_limits;
    WorkerPool& m_pool;
    const quint64 m_id = ++lastConnectionId;
    std::optional<ConnectionLimits::Handle> m_place;
    bool m_refusing = false;
    QByteArray m_head;
    bool m_headDone = false;
    qint64 m_headSize = 0;
    qint64 m_bodyAnnounced = -1;
    qint64 m_received = 0;
    enum class State { Reading, Draining, Closing } m_state = State::Reading;
    qint64 m_drainLeft = 0;
    qint64 m_drained = 0;
    quint64 m_rejected = 0;
    QTimer m_idle;
    QTimer m_headDeadline;
    std::deque<std::optional<Answer>> m_answers;
    quint64 m_firstAnswer = 0;
};

QString methodName(QHttpServerRequest::Method m)
{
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

// Whose account a request that hashes a password is for: the login it names, or its session. Read on the
// connection thread, so only from a body of the size such a request has.
QString accountOf(const Request& request)
{
    if (request.body.size() > 16 * 1024)
        return {};
    const QJsonObject root = QJsonDocument::fromJson(request.body).object();
    const QString login = root.value(u"params"_s).toObject().value(u"email"_s).toString();
    if (!login.isEmpty())
        return u"login:"_s + login.toCaseFolded();
    return u"uid:"_s + root.value(u"user_uid"_s).toString();
}

// An address past its rate of requests that hash a password (`waiting` false), or holding its whole share
// of the hash queue (`waiting` true).
Reply tooManyHashes(bool waiting)
{
    Reply r;
    r.http = 429;
    r.message =
        waiting
            ? QCoreApplication::translate("kestrova-service", "Слишком много запросов с этого адреса уже ждут ответа, "
                                                              "повторите позже")
            : QCoreApplication::translate("kestrova-service", "Слишком много попыток с этого адреса, повторите позже");
    return r;
}

class Worker : public WorkerState {
public:
    Worker(const Credentials& credentials, const QString& dataDir, const QString& databasePath, Throttles& throttles)
        : store(databasePath),
          api(store, dataDir, &throttles),
          signer(credentials),
          handler(store, api, QDir(dataDir).filePath(u"photos"_s),
                  [this](const QByteArray& message) { return signer.sign(message); })
    {
    }

    Store store;
    Api api;
    Credentials::Signer signer;
    RequestHandler handler;
};

} // namespace

TlsListener::TlsListener(QSslConfiguration tls, std::function<QByteArray()> tooLargeAnswer, ConnectionLimits& limits,
                         WorkerPool& pool, QObject* parent)
    : QTcpServer(parent),
      m_tls(std::move(tls)),
      m_tooLargeAnswer(std::move(tooLargeAnswer)),
      m_limits(limits),
      m_pool(pool)
{
    // Encrypted connections are taken by the HTTP layer as soon as they are added, so this is never
    // reached in practice; connections still shaking hands are not counted here.
    setMaxPendingConnections(4096);
}

void TlsListener::incomingConnection(qintptr descriptor)
{
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // No Nagle: otherwise a small write waits for the client's delayed acknowledgement of the one before
    // (about 40 ms before the first answer to a TLS 1.3 client).
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket->setSslConfiguration(m_tls);
    m_handshaking.push_back(socket);
    if (m_handshaking.size() > size_t(maxHandshakes)) {
        QSslSocket* oldest = m_handshaking.front();
        forget(oldest);
        oldest->abort();
        oldest->deleteLater();
    }
    auto* deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this, socket] {
        forget(socket);
        socket->abort();
        socket->deleteLater();
    });
    deadline->start(Timings::current().handshakeDeadlineMs);
    connect(socket, &QSslSocket::encrypted, this, [this, socket, deadline] {
        forget(socket);
        delete deadline;
        socket->disconnect(this);
        const Connection* connection = new Connection(socket, m_tooLargeAnswer, m_limits, m_pool);
        if (!connection->admitted()) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        addPendingConnection(socket);
    });
    auto drop = [this, socket] {
        if (socket->isEncrypted())
            return;
        forget(socket);
        socket->deleteLater();
    };
    connect(socket, &QAbstractSocket::disconnected, this, drop);
    connect(socket, &QAbstractSocket::errorOccurred, this, drop);
    socket->startServerEncryption();
}

void TlsListener::forget(QSslSocket* socket)
{
    m_handshaking.remove(socket);
}

ApiServer::ApiServer(const QSslConfiguration& tls, WorkerPool& pool, ConnectionLimits& limits, Throttles& throttles,
                     QObject* parent)
    : QAbstractHttpServer(parent),
      m_tls(tls),
      m_pool(pool),
      m_limits(limits),
      m_throttles(throttles)
{
}

bool ApiServer::serve(qintptr descriptor, QString* error)
{
    auto* server = new TlsListener(
        m_tls, [] { return RequestHandler::envelope(Api::tooLarge(), {}); }, m_limits, m_pool, this);
    if (!server->setSocketDescriptor(descriptor)) {
        if (error)
            *error = server->errorString();
        delete server;
        return false;
    }
    bind(server);
    return true;
}

// One connection thread and the server living in it.
struct ServiceFront::Front {
    QThread thread;
    QObject* context = nullptr; // lives in `thread`
    ApiServer* server = nullptr;
};

namespace {

// A listening TCP socket that shares its address with the other connection threads' sockets.
int listeningSocket(const QHostAddress& address, quint16 port, QString* error)
{
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(port);
        const Q_IPV6ADDR ip = address.toIPv6Address();
        std::memcpy(&a->sin6_addr, &ip, sizeof ip);
        length = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&storage);
        a->sin_family = AF_INET;
        a->sin_port = htons(port);
        a->sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof *a;
    }
    const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd, 1024) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

quint16 portOf(int fd)
{
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
        return 0;
    if (storage.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
}

} // namespace

ServiceFront::ServiceFront(const Credentials& credentials, QString dataDir, QString databasePath, int workers,
                           ConnectionLimits::Caps caps)
    : m_credentials(credentials),
      m_dataDir(std::move(dataDir)),
      m_limits(std::make_unique<ConnectionLimits>(caps))
{
    m_pool = std::make_unique<WorkerPool>(workers, [this, databasePath] {
        return std::make_unique<Worker>(m_credentials, m_dataDir, databasePath, m_throttles);
    });
}

ServiceFront::~ServiceFront()
{
    // Workers first: after this nothing posts answers to a server any more.
    m_pool->stop();
    for (const auto& front : m_threads) {
        QMetaObject::invokeMethod(
            front->context, [&front] { delete front->server; }, Qt::BlockingQueuedConnection);
        front->thread.quit();
        front->thread.wait();
        delete front->context;
    }
}

int ServiceFront::workers() const
{
    return m_pool->workers();
}

quint16 ServiceFront::start(const QHostAddress& address, quint16 port, QString* error)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(m_credentials.serverCertificate());
    tls.setLocalCertificateChain({m_credentials.serverCertificate(), m_credentials.caCertificate()});
    tls.setPrivateKey(m_credentials.serverKey());
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone); // clients are not asked for certificates

    // A quarter of the cores read and write connections, at most four.
    const int count = std::clamp(QThread::idealThreadCount() / 4, 1, 4);
    for (int i = 0; i < count; ++i) {
        const int fd = listeningSocket(address, port, error);
        if (fd < 0)
            return 0;
        port = portOf(fd);
        auto front = std::make_unique<Front>();
        front->thread.setObjectName(u"kestrova-connections-%1"_s.arg(i));
        front->context = new QObject;
        front->context->moveToThread(&front->thread);
        front->thread.start();
        bool served = false;
        QMetaObject::invokeMethod(
            front->context,
            [&] {
                front->server = new ApiServer(tls, *m_pool, *m_limits, m_throttles);
                served = front->server->serve(fd, error);
            },
            Qt::BlockingQueuedConnection);
        m_threads.push_back(std::move(front));
        if (!served) {
            ::close(fd);
            return 0;
        }
    }
    return port;
}

bool ApiServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    Connection* connection = Connection::of(socket);
    if (!connection) {
        socket->abort();
        return true;
    }
    connection->requestDone();
    if (connection->refusing())
        return true;
    if (connection->owed() >= pipelineLimit) {
        connection->refuseBusy();
        return true;
    }
    Request task{methodName(request.method()), request.url().path(QUrl::FullyEncoded), request.body(),
                 socket->peerAddress().toString()};
    const bool slow = RequestHandler::hashesPassword(task);
    const quint64 place = connection->reserve();
    // Password hashing is shared out by address before it is queued: an address past its rate or its
    // share of the queue is answered at once, without a hash.
    if (slow && !m_throttles.hashingByAddress.take(task.client)) {
        connection->fill(place, RequestHandler::apiResponse(tooManyHashes(false), {}));
        return true;
    }
    QPointer<Connection> target(connection);
    auto job = [this, task, target, place](WorkerState* state) {
        auto* worker = static_cast<Worker*>(state);
        QByteArray response = worker ? worker->handler.respond(task) : RequestHandler::unavailable();
        QMetaObject::invokeMethod(
            this,
            [target, place, response = std::move(response)]() mutable {
                if (target)
                    target->fill(place, std::move(response));
            },
            Qt::QueuedConnection);
    };
    if (!slow) {
        m_pool.submit(std::move(job));
    } else if (!m_pool.submitSlow({task.client, accountOf(task), connection->id()}, std::move(job))) {
        connection->fill(place, RequestHandler::apiResponse(tooManyHashes(true), {}));
    }
    return true;
}

void ApiServer::missingHandler(const QHttpServerRequest&, QTcpSocket* socket)
{
    socket->abort();
}
