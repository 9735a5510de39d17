// The service under hostile or heavy use: connections that never finish their handshake or their request
// head, more open connections than the caps allow, requests piled up on one connection, sign-ins that
// keep the password hash busy, one address flooding the hash queue, password guessing from many
// addresses and repeated resets. Each case runs its own service, so the throttling state of one does not
// reach another; where a case waits for a deadline or a back-off to pass, the service runs with
// --time-scale so that it comes soon. Every wait here is bounded; the latencies are printed, and only
// generous bounds are asserted (exact figures: bench/service_load, bench/service_hostile).

#include "ApiServer.h"
#include "StandInService.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString alicePassword = u"alice-secret-1"_s;
const QString bobPassword = u"bob-secret-1"_s;
constexpr int answerBoundMs = 10 * 1000;
// The deadlines and back-offs of the services that wait for them: a tenth (1 s deadlines) or a quarter
// (0.5 s back-off).
const QStringList shortDeadlines{u"--time-scale"_s, u"0.1"_s};
const QStringList shortBackOff{u"--time-scale"_s, u"0.25"_s};

qint64 median(QList<qint64> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// A profile request on a connection of its own; the elapsed milliseconds, or -1 when it was not answered
// with a signed payload within the bound.
qint64 probe(const StandInService& service, const QString& uid)
{
    ServiceClient client(service);
    client.setTimeout(answerBoundMs);
    QElapsedTimer clock;
    clock.start();
    const ServiceEnvelope e = client.call("POST", u"profile"_s, ServiceClient::body(uid));
    return e.status && e.signatureValid ? clock.elapsed() : -1;
}

// Connections to the service that stall before the request: nothing at all, or the start of a TLS
// hello. Each one the service drops is opened again until the flood is stopped.
class Flood : public QObject {
public:
    enum class Kind { Silent, PartialHello };

    Flood(quint16 port, int count, Kind kind) : m_port(port), m_kind(kind)
    {
        for (int i = 0; i < count; ++i) {
            auto* socket = new QTcpSocket(this);
            connect(socket, &QTcpSocket::connected, this, [this, socket] {
                if (m_kind == Kind::PartialHello) // a handshake record announcing 200 bytes, 11 of them sent
                    socket->write(QByteArray::fromHex("16030100c8010000c40303a1b2c3d4"));
            });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] { reopen(socket); });
            connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] {
                if (socket->state() == QAbstractSocket::UnconnectedState)
                    reopen(socket);
            });
            m_sockets.append(socket);
            socket->connectToHost(u"127.0.0.1"_s, m_port);
        }
    }
    ~Flood() override { stop(); }

    void stop()
    {
        m_active = false;
        for (QTcpSocket* s : std::as_const(m_sockets))
            s->abort();
    }
    int reopened() const { return m_reopened; }

private:
    void reopen(QTcpSocket* socket)
    {
        if (!m_active)
            return;
        ++m_reopened;
        QTimer::singleShot(50, socket, [this, socket] {
            if (m_active && socket->state() == QAbstractSocket::UnconnectedState)
                socket->connectToHost(u"127.0.0.1"_s, m_port);
        });
    }

    quint16 m_port;
    Kind m_kind;
    QList<QTcpSocket*> m_sockets;
    bool m_active = true;
    int m_reopened = 0;
};

// Sign-ins sent one after another on one connection, for as long as the object lives.
class SignInLoop : public QObject {
public:
    SignInLoop(const ServiceClient& like, quint16 port, QString login, QString password)
        : m_tls(like.tls()),
          m_port(port),
          m_login(std::move(login)),
          m_password(std::move(password))
    {
        send();
    }
    ~SignInLoop() override { m_active = false; }
    int answered() const { return m_answered; }

private:
    void send()
    {
        QNetworkRequest request(QUrl(u"https://127.0.0.1:%1/api/mobileVisitorApp/v1.0/authorization"_s.arg(m_port)));
        request.setSslConfiguration(m_tls);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        request.setTransferTimeout(60000);
        const QByteArray body =
            QJsonDocument(ServiceClient::body({}, {{u"email"_s, m_login}, {u"password"_s, m_password}}))
                .toJson(QJsonDocument::Compact);
        QNetworkReply* reply = m_nam.post(request, body);
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            reply->deleteLater();
            ++m_answered;
            if (m_active)
                send();
        });
    }

    QNetworkAccessManager m_nam;
    QSslConfiguration m_tls;
    quint16 m_port;
    QString m_login;
    QString m_password;
    bool m_active = true;
    int m_answered = 0;
};

// One HTTPS connection from a chosen loopback address, with requests written by hand, so that which
// connection the service keeps open is seen connection by connection.
class RawConnection {
public:
    RawConnection(const ServiceClient& like, quint16 port, const QString& from) : m_port(port), m_from(from)
    {
        m_socket.setSslConfiguration(like.tls());
    }

    bool open()
    {
        if (!m_socket.bind(QHostAddress(m_from)))
            return false;
        m_socket.connectToHostEncrypted(u"127.0.0.1"_s, m_port);
        return m_socket.waitForEncrypted(answerBoundMs);
    }

    static QByteArray request(const QString& way, const QJsonObject& body)
    {
        const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
        return "POST /api/mobileVisitorApp/v1.0/" + way.toLatin1() +
               " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
               QByteArray::number(json.size()) + "\r\n\r\n" + json;
    }
    // A request the service answers at once (a profile without a session: 401).
    static QByteArray quick() { return request(u"profile"_s, {}); }
    static QByteArray signIn(const QString& login, const QString& password)
    {
        return request(u"authorization"_s, ServiceClient::body({}, {{u"email"_s, login}, {u"password"_s, password}}));
    }

    // Returns once the bytes have left, so the service has them whatever this thread waits for next.
    void send(const QByteArray& bytes)
    {
        m_socket.write(bytes);
        while (m_socket.bytesToWrite() > 0 && m_socket.waitForBytesWritten(answerBoundMs)) {
        }
    }

    // Waits for `count` more answers, or for the connection to end, or for the bound to pass without an
    // answer; the HTTP statuses.
    QList<int> answers(int count)
    {
        QList<int> statuses;
        QElapsedTimer clock;
        clock.start();
        while (int(statuses.size()) < count && clock.elapsed() < answerBoundMs) {
            if (std::optional<int> status = takeAnswer()) {
                statuses.append(*status);
                clock.restart();
                continue;
            }
            if (m_socket.state() != QAbstractSocket::ConnectedState)
                break;
            m_socket.waitForReadyRead(100);
            m_buffer += m_socket.readAll();
        }
        return statuses;
    }
    // The status of one quick request, or 0 when the connection is gone.
    int exchange()
    {
        send(quick());
        const QList<int> s = answers(1);
        return s.isEmpty() ? 0 : s.first();
    }
    // Whether a whole answer has come, without waiting for one.
    bool hasAnswer()
    {
        m_buffer += m_socket.readAll();
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        return end >= 0 && m_buffer.size() >= end + 4 + contentLength(m_buffer.left(end));
    }
    bool closed() const { return m_socket.state() == QAbstractSocket::UnconnectedState; }
    QByteArray received() const { return m_received; }

private:
    std::optional<int> takeAnswer()
    {
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return std::nullopt;
        const QByteArray head = m_buffer.left(end);
        const qint64 length = contentLength(head);
        if (m_buffer.size() < end + 4 + length)
            return std::nullopt;
        m_received += m_buffer.left(end + 4 + length);
        m_buffer.remove(0, end + 4 + length);
        return head.mid(9, 3).toInt();
    }

    static qint64 contentLength(const QByteArray& head)
    {
        const qsizetype at = head.toLower().indexOf("\r\ncontent-length: ");
        const qsizetype from = at + 18;
        return at < 0 ? 0 : head.mid(from, head.indexOf("\r\n", from) - from).toLongLong();
    }

    QSslSocket m_socket;
    quint16 m_port;
    QString m_from;
    QByteArray m_buffer;
    QByteArray m_received;
};

} // namespace

class ServiceResilienceTest : public QObject {
    Q_OBJECT

private:
    // A fresh service with two accounts, signed in as alice.
    bool startService(QTemporaryDir& root, std::unique_ptr<StandInService>& service, QString* aliceUid,
                      const QStringList& options = {})
    {
        service = std::make_unique<StandInService>(QDir(root.path()).filePath(u"data"_s));
        if (!service->addUser(u"alice@test"_s, alicePassword) || !service->addUser(u"bob@test"_s, bobPassword) ||
            !service->start(options))
            return false;
        if (aliceUid) {
            ServiceClient client(*service);
            *aliceUid = client.signIn(u"alice@test"_s, alicePassword);
            return !aliceUid->isEmpty();
        }
        return true;
    }

    // The median time of `count` sign-ins, one after another, each on a new connection from `from`; -1
    // when one was not answered 200.
    static qint64 signInTime(const ServiceClient& like, const StandInService& service, const QString& from,
                             const QString& login, const QString& password, int count)
    {
        QList<qint64> times;
        for (int i = 0; i < count; ++i) {
            RawConnection c(like, service.port(), from);
            if (!c.open())
                return -1;
            QElapsedTimer clock;
            clock.start();
            c.send(RawConnection::signIn(login, password));
            if (c.answers(1) != QList<int>{200})
                return -1;
            times.append(clock.elapsed());
        }
        return median(times);
    }

    static QString refusal(ServiceClient& client, const QString& login, const QString& password, int* http)
    {
        const ServiceEnvelope e = client.call(
            "POST", u"authorization"_s, ServiceClient::body({}, {{u"email"_s, login}, {u"password"_s, password}}));
        if (http)
            *http = e.http;
        if (e.status)
            return {};
        if (e.raw.contains(u"data"_s) || e.raw.contains(u"signature"_s) || e.raw.contains(u"error_code"_s))
            return u"<refusal with more than a message>"_s;
        return e.message;
    }

private Q_SLOTS:
    // --- connections that stall -----------------------------------------------------------------

    void stalledConnectionsDoNotStarveOthers_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("holdMs");
        // Held past the handshake's deadline, so the service drops them and they come again.
        QTest::newRow("silent TCP connections") << int(Flood::Kind::Silent) << 200 << 2500;
        QTest::newRow("handshakes stopped halfway") << int(Flood::Kind::PartialHello) << 200 << 2500;
    }
    void stalledConnectionsDoNotStarveOthers()
    {
        QFETCH(int, kind);
        QFETCH(int, count);
        QFETCH(int, holdMs);
        QTemporaryDir root;
        std::unique_ptr<StandInService> service;
        QString uid;
        QVERIFY(startService(root, service, &uid, shortDeadlines));

        QList<qint64> latencies;
        {
            Flood flood(service->port(), count, Flood::Kind(kind));
            QElapsedTimer held;
            held.start();
            QTest::qWait(500); // let the flood reach the service before the first probe
            while (held.elapsed() < holdMs) {
                const qint64 ms = probe(*service, uid);
                QVERIFY2(ms >= 0, qPrintable(u"no answer within %1 ms while %2 connections were held, after %3 ms"_s
                                                 .arg(answerBoundMs)
                                                 .arg(count)
                                                 .arg(held.elapsed())));
                latencies.append(ms);
                QTest::qWait(250);
            }
            qInfo("held %d connections for %lld ms, %d of them reopened after the service dropped them", count,
                  held.elapsed(), flood.reopened());
        }
        const qint64 after = probe(*service, uid);
        qInfo("probe latency while held: median %lld ms, worst %lld ms over %lld probes; after: %lld ms",
              median(latencies), *std::max_element(latencies.cbegin(), latencies.cend()), qint64(latencies.size()),
              after);
        QVERIFY2(after >= 0, "no answer after the connections closed");
        QVERIFY(service->stop());
    }

    void slowRequestHeadIsCut()
    {
        // TLS done, then the request head trickles in a byte at a time: the service closes such
        // connections once the head's deadline passes, and keeps answering others meanwhile.
        QTemporaryDir root;
        std::unique_ptr<StandInService> service;
        QString uid;
        QVERIFY(startService(root, service, &uid, shortDeadlines));
        const ServiceClient like(*service);
        constexpr int count = 50;
        QList<QSslSocket*> sockets;
        int closed = 0;
        QObject owner;
        for (int i = 0; i < count; ++i) {
            auto* s = new QSslSocket(&owner);
            s->setSslConfiguration(like.tls());
            connect(s, &QSslSocket::encrypted, s, [s] {
                s->write("POST /api/mobileVisitorApp/v1.0/profile HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
            });
            connect(s, &QSslSocket::disconnected, s, [&closed] { ++closed; });
            s->connectToHostEncrypted(u"127.0.0.1"_s, service->port());
            sockets.append(s);
        }
        QTimer drip;
        drip.setInterval(100); // a tenth of the head's deadline
        connect(&drip, &QTimer::timeout, &owner, [&sockets] {
            for (QSslSocket* s : std::as_const(sockets))
                if (s->isEncrypted())
                    s->write("x");
        });
        drip.start();
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(sockets.cbegin(), sockets.cend(),
                                             [](QSslSocket* s) {
                                                 return s->isEncrypted() ||
                                                        s->state() == QAbstractSocket::UnconnectedState;
                                             }),
                                 answerBoundMs);
        QElapsedTimer clock;
        clock.start();
        const qint64 during = probe(*service, uid);
        QVERIFY2(during >= 0, "no answer while slow heads were held");
        QTRY_COMPARE_WITH_TIMEOUT(closed, count, 30000);
        qInfo("%d slow heads closed by the service after %lld ms; a probe meanwhile took %lld ms", count,
              clock.elapsed(), during);
        drip.stop();
        QVERIFY(probe(*service, uid) >= 0);
        QVERIFY(service->stop());
    }

    // --- caps on open connections ----------------------------------------------------------------

    void capsCloseTheLongestIdle_data()
    {
        // Connections are opened in order, each answering one request; `touched` then send one more (they
        // are no longer the idlest); then `newcomer` connects. Caps: 4 per address, 8 in all.
        QTest::addColumn<QStringList>("open");
        QTest::addColumn<QList<int>>("touched");
        QTest::addColumn<QString>("newcomer");
        QTest::addColumn<int>("closed"); // which of `open` the service closes, -1 none
        const QStringList one{u"127.0.0.1"_s, u"127.0.0.1"_s, u"127.0.0.1"_s, u"127.0.0.1"_s};
        const QStringList mixed{u"127.0.0.2"_s, u"127.0.0.1"_s, u"127.0.0.1"_s, u"127.0.0.1"_s,
                                u"127.0.0.3"_s, u"127.0.0.3"_s, u"127.0.0.3"_s, u"127.0.0.3"_s};
        QTest::newRow("per address: the first opened, idle longest") << one << QList<int>{} << u"127.0.0.1"_s << 0;
        QTest::newRow("per address: idle time, not age") << one << QList<int>{0} << u"127.0.0.1"_s << 1;
        QTest::newRow("per address: another address is not held back") << one << QList<int>{} << u"127.0.0.2"_s << -1;
        QTest::newRow("in all: the idlest of any address") << mixed << QList<int>{} << u"127.0.0.4"_s << 0;
        QTest::newRow("in all: idle time, not age") << mixed << QList<int>{0, 1} << u"127.0.0.4"_s << 2;
    }
    void capsCloseTheLongestIdle()
    {
        QFETCH(QStringList, open);
        QFETCH(QList<int>, touched);
        QFETCH(QString, newcomer);
        QFETCH(int, closed);
        QTemporaryDir root;
        std::unique_ptr<StandInService> service;
        QVERIFY(startService(root, service, nullptr,
                             {u"--max-connections"_s, u"8"_s, u"--max-connections-per-address"_s, u"4"_s}));
        const ServiceClient like(*service);
        std::vector<std::unique_ptr<RawConnection>> connections;
        for (const QString& from : open) {
            connections.push_back(std::make_unique<RawConnection>(like, service->port(), from));
            QVERIFY(connections.back()->open());
            QCOMPARE(connections.back()->exchange(), 401);
        }
        for (int i : touched)
            QCOMPARE(connections[size_t(i)]->exchange(), 401);

        RawConnection late(like, service->port(), newcomer);
        QVERIFY(late.open());
        QCOMPARE(late.exchange(), 401);
        if (closed >= 0)
            QTRY_VERIFY_WITH_TIMEOUT(connections[size_t(closed)]->closed(), answerBoundMs);
        // Every other one is still served.
        for (int i = 0; i < int(connections.size()); ++i) {
            if (i != closed)
                QCOMPARE(connections[size_t(i)]->exchange(), 401);
        }
        QVERIFY(service->stop());
    }

    void capsKeepConnectionsThatOweAnswers()
    {
        // Both connections of the address wait for sign-ins (slow hashes, one at a time on the one
        // slow-lane worker): the newcomer is the one refused, and every request already taken is answered.
        QTemporaryDir root;
        std::unique_ptr<StandInService> service;
        QVERIFY(
            startService(root, service, nullptr, {u"--workers"_s, u"2"_s, u"--max-connections-per-address"_s, u"2"_s}));
        const ServiceClient like(*service);
        constexpr int signIns = 6;
        std::vector<std::unique_ptr<RawConnection>> busy;
        for (int i = 0; i < 2; ++i) {
            busy.push_back(std::make_unique<RawConnection>(like, service->port(), u"127.0.0.1"_s));
            QVERIFY(busy.back()->open());
        }
        for (const auto& c : busy)
            c->send(RawConnection::signIn(u"alice@test"_s, alicePassword).repeated(signIns));
        // The first answer on either: every request has been taken by then, and both still wait for more
        // (the hashes run one after another, in the order the requests came).
        QTRY_VERIFY_WITH_TIMEOUT(busy[0]->hasAnswer() || busy[1]->hasAnswer(), answerBoundMs);

        RawConnection late(like, service->port(), u"127.0.0.1"_s);
        const bool encrypted = late.open();
        if (encrypted)
            late.send(RawConnection::quick());
        QTRY_VERIFY_WITH_TIMEOUT(late.closed(), answerBoundMs);
        QVERIFY2(late.answers(1).isEmpty(), "the newcomer was served past the cap");
        for (const auto& c : busy)
            QCOMPARE(c->answers(signIns), QList<int>(signIns, 200));
        QVERIFY(service->stop());
    }

    // --- requests piled up on one connection ------------------------------------------------------

    void pipelinedRequestsAreBounded_data()
    {
        QTest::addColumn<int>("sent");
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<bool>("staysOpen");
        const int limit = ApiServer::pipelineLimit;
        QTest::newRow("up to the limit: all answered") << limit << QList<int>(limit, 200) << true;
        QTest::newRow("past the limit: the next refused, then closed")
            << limit + 8 << QList<int>(limit, 200) + QList<int>{503} << false;
    }
    void pipelinedRequestsAreBounded()
    {
        // Sign-ins written at once on one connection: each one is a slow hash, three at a time, so all of
        // them are still waiting for their answers when the last is read.
        QFETCH(int, sent);
        QFETCH(QList<int>, statuses);
        QFETCH(bool, staysOpen);
        QTemporaryDir root;
        std::unique_ptr<StandInService> service;
        QVERIFY(startService(root, service, nullptr, {u"--workers"_s, u"4"_s}));
        const ServiceClient like(*service);
        RawConnection c(like, service->port(), u"127.0.0.1"_s);
        QVERIFY(c.open());
        c.send(RawConnection::signIn(u"alice@test"_s, alicePassword).repeated(sent));
        QCOMPARE(c.answers(sent), statuses);
        if (staysOpen) {
            QCOMPARE(c.exchange(), 401);
        } else {
            const QByteArray last = c.received().mid(c.received().lastIndexOf("HTTP/1.1 "));
            QVERIFY2(last.contains("\r\nConnection: close\r\n") &&
                         last.contains("\"error_code\":\"TEMPORARY_UNAVAILABLE\""),
                     last.constData());
            QTRY_VERIFY_WITH_TIMEOUT(c.closed(), answerBoundMs);
        }
        QVERIFY(service->stop());
    }

    // --- password work off the connection thread ---------------------------------------------------

    void signInsDoNotDelayOthers()
    {
        QTemporaryDir root;
        std::unique_ptr<StandInService> service;
        QString uid;
        QVERIFY(startService(root, service, &uid));
        ServiceClient client(*service);
        QList<qint64> alone;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer clock;
            clock.start();
            QVERIFY(!client.signIn(u"bob@test"_s, bobPassword).isEmpty());
            alone.append(clock.elapsed());
        }
        const qint64 signIn = median(alone);

        QList<qint64> latencies;
        {
            std::vector<std::unique_ptr<SignInLoop>> load;
            for (int i = 0; i < 4; ++i)
                load.push_back(std::make_unique<SignInLoop>(client, service->port(), u"bob@test"_s, bobPassword));
            QTRY_VERIFY_WITH_TIMEOUT(
                std::all_of(load.cbegin(), load.cend(), [](const auto& l) { return l->answered() >= 1; }), 30000);
            client.setTimeout(answerBoundMs);
            for (int i = 0; i < 12; ++i) {
                QElapsedTimer clock;
                clock.start();
                const ServiceEnvelope e = client.call("POST", u"profile"_s, ServiceClient::body(uid));
                QVERIFY(e.status);
                latencies.append(clock.elapsed());
            }
        }
        // One sign-in is a slow hash; a profile answer next to four busy sign-in clients must not wait for
        // them.
        qInfo("sign-in alone: %lld ms; profile next to 4 sign-in clients: median %lld ms", signIn, median(latencies));
        QVERIFY2(median(latencies) * 2 < signIn,
                 qPrintable(u"median profile answer %1 ms, one sign-in %2 ms"_s.arg(median(latencies)).arg(signIn)));
        QVERIFY(service->stop());
    }

    void answersKeepRequestOrder()
    {
        // Requests sent at once on one connection: a slow sign-in, then two quick ones. The quick ones are
        // done first on other workers, yet the answers leave in request order.
        QTemporaryDir root;
        std::unique_ptr<StandInService> service;
        QVERIFY(startService(root, service, nullptr));
        const ServiceClient like(*service);
        auto request = [](const QString& way, const QJsonObject& body) {
            const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
            return "POST /api/mobileVisitorApp/v1.0/" + way.toLatin1() +
                   " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
                   QByteArray::number(json.size()) + "\r\n\r\n" + json;
        };
        QSslSocket socket;
        socket.setSslConfiguration(like.tls());
        socket.connectToHostEncrypted(u"127.0.0.1"_s, service->port());
        QVERIFY(socket.waitForEncrypted(answerBoundMs));
        socket.write(request(u"authorization"_s,
                             ServiceClient::body({}, {{u"email"_s, u"alice@test"_s}, {u"password"_s, alicePassword}})) +
                     request(u"profile"_s, {}) + request(u"guest"_s, {}));
        QByteArray received;
        QElapsedTimer clock;
        clock.start();
        while (received.count("HTTP/1.1 ") < 3 || !received.endsWith('}')) {
            QVERIFY(clock.elapsed() < 30000);
            if (socket.waitForReadyRead(1000))
                received += socket.readAll();
        }
        QList<QByteArray> statusLines;
        for (qsizetype at = received.indexOf("HTTP/1.1 "); at >= 0; at = received.indexOf("HTTP/1.1 ", at + 1))
            statusLines.append(received.mid(at, received.indexOf("\r\n", at) - at));
        QCOMPARE(statusLines,
                 (QList<QByteArray>{"HTTP/1.1 200 OK", "HTTP/1.1 401 Unauthorized", "HTTP/1.1 401 Unauthorized"}));
        const qsizetype signIn = received.indexOf("\"data\":");
        const qsizetype firstRefusal = received.indexOf("VISITOR_EMPTY_ID");
        QVERIFY(signIn > 0);
        QVERIFY(firstRefusal > signIn);
        QVERIFY(service->stop());
    }

    // --- the hash queue shared by addresses ----------------------------------------------------------

    void oneAddressDoesNotStarveAnother()
    {
        // One hash worker. An address piles up 64 sign-ins on four connections: it gets its share of the
        // queue and the rest is refused at once; a sign-in from another address waits for the one hash
        // being done, not for the whole pile.
        QTemporaryDir root;
        std::unique_ptr<StandInService> service;
        QVERIFY(startService(root, service, nullptr, {u"--workers"_s, u"2"_s}));
        const ServiceClient like(*service);
        const qint64 idle = signInTime(like, *service, u"127.0.0.2"_s, u"bob@test"_s, bobPassword, 3);
        QVERIFY(idle > 0);

        std::vector<std::unique_ptr<RawConnection>> flood;
        for (int i = 0; i < 4; ++i) {
            flood.push_back(std::make_unique<RawConnection>(like, service->port(), u"127.0.0.1"_s));
            QVERIFY(flood.back()->open());
            flood.back()->send(RawConnection::signIn(u"alice@test"_s, alicePassword).repeated(16));
        }
        // The refusals come at once, before any hash is done.
        QTRY_VERIFY_WITH_TIMEOUT(flood.back()->hasAnswer(), answerBoundMs);
        const qint64 victim = signInTime(like, *service, u"127.0.0.2"_s, u"bob@test"_s, bobPassword, 1);
        QList<int> statuses;
        for (const auto& c : flood)
            statuses += c->answers(16);
        const qsizetype signedIn = statuses.count(200);
        qInfo("sign-in alone %lld ms, beside 64 of another address %lld ms (%.1fx); of the 64: %lld signed in, "
              "%lld refused",
              idle, victim, double(victim) / double(idle), signedIn, statuses.count(429));
        QCOMPARE(statuses.size(), 64);
        QCOMPARE(signedIn + statuses.count(429), 64);
        QVERIFY2(signedIn <= 20, "the address held more than its share of the queue");
        QVERIFY(victim > 0);
        QVERIFY2(victim < 5 * idle, qPrintable(u"%1 ms beside the flood, %2 ms alone"_s.arg(victim).arg(idle)));
        QVERIFY(service->stop());
    }

    void hashesOfAGoneConnectionAreDropped()
    {
        // One hash worker. A connection asks 16 sign-ins and goes once the first is answered: the 15 left
        // are not hashed, so the next sign-in of the same account and address is answered after its own.
        QTemporaryDir root;
        std::unique_ptr<StandInService> service;
        QVERIFY(startService(root, service, nullptr, {u"--workers"_s, u"2"_s}));
        const ServiceClient like(*service);
        const qint64 idle = signInTime(like, *service, u"127.0.0.1"_s, u"alice@test"_s, alicePassword, 3);
        QVERIFY(idle > 0);
        {
            RawConnection gone(like, service->port(), u"127.0.0.1"_s);
            QVERIFY(gone.open());
            gone.send(RawConnection::signIn(u"alice@test"_s, alicePassword).repeated(16));
            QCOMPARE(gone.answers(1), QList<int>{200});
        }
        const qint64 next = signInTime(like, *service, u"127.0.0.1"_s, u"alice@test"_s, alicePassword, 1);
        qInfo("sign-in alone %lld ms, after a gone connection's 16: %lld ms", idle, next);
        QVERIFY(next > 0);
        QVERIFY2(next < 5 * idle, qPrintable(u"%1 ms after the gone connection, %2 ms alone"_s.arg(next).arg(idle)));
        QVERIFY(service->stop());
    }

    void signInsOfOneAddressAreLimited()
    {
        // Right passwords count as well: past 60 at once (then one a second) an address is refused, another
        // is not.
        QTemporaryDir root;
        std::unique_ptr<StandInService> service;
        QVERIFY(startService(root, service, nullptr));
        const ServiceClient like(*service);
        QList<int> statuses;
        QByteArray received;
        QElapsedTimer clock;
        clock.start();
        for (int batch = 0; batch < 5; ++batch) {
            RawConnection c(like, service->port(), u"127.0.0.3"_s);
            QVERIFY(c.open());
            // Two accounts in turn, so two checks run at once.
            for (int i = 0; i < 16; ++i)
                c.send(i % 2 ? RawConnection::signIn(u"alice@test"_s, alicePassword)
                             : RawConnection::signIn(u"bob@test"_s, bobPassword));
            statuses += c.answers(16);
            received += c.received();
        }
        const qint64 seconds = clock.elapsed() / 1000 + 1;
        const qsizetype signedIn = statuses.count(200);
        qInfo("of 80 right sign-ins from one address in %lld s: %lld signed in, %lld refused", seconds, signedIn,
              statuses.count(429));
        QCOMPARE(statuses.size(), 80);
        QCOMPARE(statuses.mid(0, 60), QList<int>(60, 200));
        QCOMPARE(signedIn + statuses.count(429), 80);
        QVERIFY2(signedIn <= 60 + seconds, qPrintable(QString::number(signedIn)));
        QCOMPARE(received.count("Слишком много попыток с этого адреса, повторите позже"), statuses.count(429));
        QVERIFY(signInTime(like, *service, u"127.0.0.4"_s, u"alice@test"_s, alicePassword, 1) > 0);
        QVERIFY(service->stop());
    }

    // --- throttling -------------------------------------------------------------------------------

    void ownerSignsInWhileStrangersGuess()
    {
        // Four guessers, each guess from another loopback address: their failures hold the login back for
        // strangers, never for the address the owner signed in from before.
        QTemporaryDir root;
        std::unique_ptr<StandInService> service;
        QString uid;
        QVERIFY(startService(root, service, &uid)); // alice signed in from 127.0.0.1
        const ServiceClient like(*service);
        constexpr int rounds = 11;
        int accepted = 0;
        int guesses = 0;
        int strangersHeld = 0;
        for (int round = 0; round < rounds; ++round) {
            std::vector<std::unique_ptr<RawConnection>> guessers;
            for (int g = 0; g < 4; ++g) {
                guessers.push_back(
                    std::make_unique<RawConnection>(like, service->port(), u"127.0.%1.%2"_s.arg(round + 1).arg(g + 1)));
                QVERIFY(guessers.back()->open());
                guessers.back()->send(RawConnection::signIn(u"alice@test"_s, u"guess-%1"_s.arg(guesses++)));
            }
            for (const auto& g : guessers)
                QCOMPARE(g->answers(1), QList<int>{401});
            if (signInTime(like, *service, u"127.0.0.1"_s, u"alice@test"_s, alicePassword, 1) > 0)
                ++accepted;
            // The login is held back all the same for an address new to it, even with the right password,
            // whenever the guesses have it waiting (how often that is depends on the timing: at least once).
            if (signInTime(like, *service, u"127.0.200.%1"_s.arg(round + 1), u"alice@test"_s, alicePassword, 1) < 0)
                ++strangersHeld;
        }
        qInfo("the owner signed in %d times of %d beside %d guesses; the right password from a new address was "
              "held %d times",
              accepted, rounds, guesses, strangersHeld);
        QVERIFY2(accepted * 10 >= rounds * 9, qPrintable(u"%1 of %2"_s.arg(accepted).arg(rounds)));
        QVERIFY(strangersHeld >= 1);
        QVERIFY(service->stop());
    }

    void guessesAreCountedBeforeTheyAreChecked()
    {
        // Eight wrong guesses for one login from eight addresses at once: three are free and checked, the
        // others are held back without a check and without counting, though all came before any check
        // was done. So the login waits the back-off of three failures (0.5 s here), not of eight (16 s).
        QTemporaryDir root;
        std::unique_ptr<StandInService> service;
        QVERIFY(startService(root, service, nullptr, shortBackOff));
        const ServiceClient like(*service);
        std::vector<std::unique_ptr<RawConnection>> guessers;
        for (int g = 0; g < 8; ++g) {
            guessers.push_back(std::make_unique<RawConnection>(like, service->port(), u"127.0.9.%1"_s.arg(g + 1)));
            QVERIFY(guessers.back()->open());
        }
        QElapsedTimer clock;
        clock.start();
        for (const auto& g : guessers)
            g->send(RawConnection::signIn(u"alice@test"_s, u"guess"_s));
        // Each answer's time as it comes, all of them watched at once (printed: three take a hash).
        QList<qint64> times(8, -1);
        while (times.contains(-1) && clock.elapsed() < answerBoundMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            for (int g = 0; g < 8; ++g)
                if (times[g] < 0 && guessers[size_t(g)]->hasAnswer())
                    times[g] = clock.elapsed();
        }
        QVERIFY(!times.contains(-1));
        for (const auto& g : guessers)
            QCOMPARE(g->answers(1), QList<int>{401});
        std::sort(times.begin(), times.end());
        // The right password, each time from an address new to the login, until the login's wait is over.
        clock.restart();
        int tries = 0;
        while (signInTime(like, *service, u"127.0.10.%1"_s.arg(++tries), u"alice@test"_s, alicePassword, 1) < 0 &&
               tries < 200)
            QTest::qWait(100);
        const qint64 waited = clock.elapsed();
        qInfo("answers to the 8 guesses after %s ms; the login signed in again after %lld ms", qPrintable([&] {
                  QStringList l;
                  for (qint64 t : times)
                      l << QString::number(t);
                  return l.join(u", "_s);
              }()),
              waited);
        QVERIFY2(waited < 5000, qPrintable(u"the login waited %1 ms"_s.arg(waited)));
        QVERIFY(service->stop());
    }

    void currentPasswordOfAProfileSaveIsThrottled()
    {
        // The current password of a password change is a guess like a sign-in's: after three wrong ones
        // even the right one is refused until the back-off has passed.
        QTemporaryDir root;
        std::unique_ptr<StandInService> service;
        QString uid;
        QVERIFY(startService(root, service, &uid, shortBackOff));
        ServiceClient client(*service);
        auto change = [&](const QString& current) {
            return client.call("PATCH", u"profile"_s,
                               ServiceClient::body(uid, {{u"password"_s, u"fresh-secret-2"_s},
                                                         {u"password_repeat"_s, u"fresh-secret-2"_s},
                                                         {u"password_current"_s, current}}));
        };
        for (int i = 0; i < 3; ++i) {
            const ServiceEnvelope e = change(u"wrong-%1"_s.arg(i));
            QCOMPARE(e.http, 403);
            QCOMPARE(e.message, u"Неверный текущий пароль"_s);
        }
        const ServiceEnvelope held = change(alicePassword);
        QCOMPARE(held.http, 403);
        QCOMPARE(held.message, u"Неверный текущий пароль"_s);
        QElapsedTimer clock;
        clock.start();
        bool changed = false;
        while (!changed && clock.elapsed() < 30000) {
            QTest::qWait(100);
            changed = change(alicePassword).status;
        }
        qInfo("the right current password was taken after %lld ms", clock.elapsed());
        QVERIFY(changed);
        QVERIFY(!client.signIn(u"alice@test"_s, u"fresh-secret-2"_s).isEmpty());
        QVERIFY(service->stop());
    }

    void signInBackOff_data()
    {
        QTest::addColumn<QStringList>("failedLogins");
        QTest::newRow("per login") << QStringList{u"alice@test"_s, u"alice@test"_s, u"alice@test"_s};
        QStringList strangers;
        for (int i = 0; i < 10; ++i)
            strangers << u"stranger%1@test"_s.arg(i);
        QTest::newRow("per client address") << strangers;
    }
    void signInBackOff()
    {
        QFETCH(QStringList, failedLogins);
        QTemporaryDir root;
        std::unique_ptr<StandInService> service;
        QVERIFY(startService(root, service, nullptr, shortBackOff));
        ServiceClient client(*service);
        const QString wrong = u"Неверный логин или пароль"_s;
        int http = 0;
        for (const QString& login : failedLogins) {
            QCOMPARE(refusal(client, login, u"guess-1"_s, &http), wrong);
            QCOMPARE(http, 401);
        }
        // Right after the last failure even the right password gets the same refusal, ...
        QCOMPARE(refusal(client, u"alice@test"_s, alicePassword, &http), wrong);
        QCOMPARE(http, 401);
        // ... and once the back-off has passed it signs in again.
        QElapsedTimer clock;
        clock.start();
        QString uid;
        while (uid.isEmpty() && clock.elapsed() < 30000) {
            QTest::qWait(250);
            uid = client.signIn(u"alice@test"_s, alicePassword);
        }
        qInfo("signed in again after %lld ms", clock.elapsed());
        QVERIFY(!uid.isEmpty());
        QVERIFY(service->stop());
    }

    void resetsAreThrottledPerLogin()
    {
        QTemporaryDir root;
        std::unique_ptr<StandInService> service;
        QVERIFY(startService(root, service, nullptr, shortBackOff));
        ServiceClient client(*service);
        const QString outbox = QDir(service->dataDir()).filePath(u"outbox.txt"_s);
        auto reset = [&] {
            return client.call("POST", u"resetPassword"_s, ServiceClient::body({}, {{u"email"_s, u"bob@test"_s}}));
        };
        const ServiceEnvelope first = reset();
        QVERIFY(first.status);
        qint64 size = QFileInfo(outbox).size();
        QVERIFY(size > 0);
        for (int i = 0; i < 2; ++i) {
            QVERIFY(reset().status);
            QVERIFY(QFileInfo(outbox).size() > size);
            size = QFileInfo(outbox).size();
        }
        // The fourth at once is answered alike but mails nothing.
        const ServiceEnvelope held = reset();
        QCOMPARE(held.status, first.status);
        QCOMPARE(held.message, first.message);
        QCOMPARE(held.http, first.http);
        QCOMPARE(QFileInfo(outbox).size(), size);
        QElapsedTimer clock;
        clock.start();
        while (QFileInfo(outbox).size() == size && clock.elapsed() < 30000) {
            QTest::qWait(250);
            QVERIFY(reset().status);
        }
        qInfo("a reset was mailed again after %lld ms", clock.elapsed());
        QVERIFY(QFileInfo(outbox).size() > size);
        // Bob's own password kept working through all of it.
        QVERIFY(!client.signIn(u"bob@test"_s, bobPassword).isEmpty());
        QVERIFY(service->stop());
    }
};

QTEST_GUILESS_MAIN(ServiceResilienceTest)
#include "tst_ServiceResilience.moc"
