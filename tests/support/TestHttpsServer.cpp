/*
 * Accepts TLS connections, cuts the incoming bytes into HTTP requests and answers them through a
 * replaceable handler. Bytes gather in one buffer per socket until a whole request is there; the
 * request is then recorded, passed to the handler and announced by requestReceived(). The answer
 * is written at once or after the delay the handler chose, and the connection stays open for
 * further requests unless the handler asks for a drop. Everything runs from socket and timer
 * events, so the owning thread needs a running event loop.
 */
#include "TestHttpsServer.h"

#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

TestHttpsServer::TestHttpsServer(const TestTls& tls, QObject* parent) : QObject(parent)
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(tls.serverCertificate);
    config.setPrivateKey(tls.serverKey);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    // Only HTTP/1.1 is offered during the TLS handshake, since the parser below reads its text
    // form and not HTTP/2 frames.
    config.setAllowedNextProtocols({QSslConfiguration::NextProtocolHttp1_1});
    m_server.setSslConfiguration(config);
    connect(&m_server, &QSslServer::pendingConnectionAvailable, this, &TestHttpsServer::onConnection);
    // Until a test sets its own handler, requests get a 404 with an empty JSON object.
    m_handler = [](const Request&) { return Response{404, QByteArrayLiteral("{}"), {}, 0, false}; };
}

TestHttpsServer::~TestHttpsServer()
{
    // The sockets die with the server below; they must not call back into a half-destroyed object.
    for (QSslSocket* socket : m_server.findChildren<QSslSocket*>())
        socket->disconnect(this);
    for (QSslSocket* socket : findChildren<QSslSocket*>())
        socket->disconnect(this);
}

bool TestHttpsServer::listen()
{
    // Port 0 lets the system pick a free port, so port() and hostAndPort() are useful only after
    // this succeeds.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

quint16 TestHttpsServer::port() const
{
    return m_server.serverPort();
}

QString TestHttpsServer::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

void TestHttpsServer::respondWith(int status, const QByteArray& body)
{
    m_handler = [status, body](const Request&) { return Response{status, body, {}, 0, false}; };
}

void TestHttpsServer::onConnection()
{
    while (m_server.hasPendingConnections()) {
        auto* socket = qobject_cast<QSslSocket*>(m_server.nextPendingConnection());
        if (!socket)
            continue;
        connect(socket, &QSslSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QSslSocket::disconnected, this, [this, socket] {
            // The buffer goes with the connection, so no entry stays behind under a dead pointer.
            // The socket is deleted later because its own signal is still being delivered.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void TestHttpsServer::onReadable(QSslSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    // One read may bring part of a request or several at once. The loop takes out complete ones,
    // and a return leaves the rest for the next readyRead.
    for (;;) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.insert(name, value);
            if (name == "content-length")
                length = value.toLongLong();
        }
        // The 4 is the blank line's "\r\n\r\n". With headerEnd 50 and a length of 10, the request
        // is complete at 64 bytes.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);

        m_requests.append(request);
        const Response response = m_handler(request);
        Q_EMIT requestReceived();

        // The client may hang up during a delay and the socket be deleted; the guard then turns
        // null and the answer is dropped.
        QPointer<QSslSocket> guard(socket);
        auto write = [guard, response] {
            if (!guard)
                return;
            if (response.dropConnection) {
                guard->abort();
                return;
            }
            QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
            out += "Content-Type: application/json\r\n";
            for (const auto& h : response.headers)
                out += h.first + ": " + h.second + "\r\n";
            out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
            out += "Connection: keep-alive\r\n\r\n";
            out += response.body;
            guard->write(out);
        };
        if (response.delayMs > 0)
            QTimer::singleShot(response.delayMs, this, write);
        else
            write();
    }
}
