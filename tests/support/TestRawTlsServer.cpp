/*
 * Records one request per TLS connection and answers it with prepared bytes, without adding any
 * HTTP framing. onConnection() takes ownership of new sockets, and onReadable() gathers bytes
 * until the head and the announced body have arrived. The running count of requests over all
 * connections picks the reply, whose Then value decides how the connection goes on. Replies should
 * be set before the client sends its request.
 */
#include "TestRawTlsServer.h"

#include <QSslConfiguration>
#include <QSslSocket>

#include <algorithm>

TestRawTlsServer::TestRawTlsServer(const TestTls& tls, QObject* parent) : QObject(parent)
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(tls.serverCertificate);
    config.setPrivateKey(tls.serverKey);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    config.setAllowedNextProtocols({QSslConfiguration::NextProtocolHttp1_1});
    m_server.setSslConfiguration(config);
    connect(&m_server, &QSslServer::pendingConnectionAvailable, this, &TestRawTlsServer::onConnection);
}

TestRawTlsServer::~TestRawTlsServer()
{
    // The sockets are children, deleted by the QObject base after m_buffers is gone, so their
    // disconnected handler must not run any more.
    for (QSslSocket* socket : findChildren<QSslSocket*>())
        socket->disconnect(this);
}

bool TestRawTlsServer::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString TestRawTlsServer::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort());
}

void TestRawTlsServer::setReply(const QByteArray& bytes, Then then)
{
    setReplies({Reply{bytes, then}});
}

void TestRawTlsServer::setReplies(const QList<Reply>& replies)
{
    // An empty list becomes one default reply, no bytes and a clean close, because onReadable()
    // relies on at least one entry.
    m_replies = replies.isEmpty() ? QList<Reply>{Reply{}} : replies;
}

void TestRawTlsServer::onConnection()
{
    while (m_server.hasPendingConnections()) {
        auto* socket = qobject_cast<QSslSocket*>(m_server.nextPendingConnection());
        if (!socket)
            continue;
        // Owned here, so a stalled connection ends with the server at the latest.
        socket->setParent(this);
        connect(socket, &QSslSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QSslSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void TestRawTlsServer::onReadable(QSslSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    qsizetype length = 0;
    if (headerEnd >= 0) {
        for (const QByteArray& line : buffer.left(headerEnd).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
                length = line.mid(colon + 1).trimmed().toLongLong();
        }
    }
    if (headerEnd < 0 || buffer.size() < headerEnd + 4 + length)
        return;
    // One request per connection: whatever comes next is not read.
    m_requests.append(buffer.left(headerEnd + 4 + length));
    // This ends the life of the entry behind the buffer reference, so the request is copied out
    // beforehand.
    m_buffers.remove(socket);
    disconnect(socket, &QSslSocket::readyRead, this, nullptr);
    // With two replies, the first request gets index 0, the second 1, and the third min(3, 2) - 1
    // = 1 again.
    const Reply& reply = m_replies.at(std::min(m_requests.size(), m_replies.size()) - 1);
    socket->write(reply.bytes);
    switch (reply.then) {
    case Then::close:
        // Qt sends what is still waiting to be written before it closes.
        socket->disconnectFromHost();
        break;
    case Then::drop:
        // abort() discards unsent data, so the bytes are pushed out first.
        socket->flush();
        socket->abort();
        break;
    case Then::stall:
        break;
    }
}
