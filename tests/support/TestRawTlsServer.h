#pragma once

#include "TestCrypto.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslServer>
#include <QString>

class QSslSocket;

// A TLS server on 127.0.0.1 that answers each request with bytes written as they are, so a test
// can send a response HTTP itself would not allow: a body shorter than its Content-Length, a
// chunked body without its last chunk, headers followed by silence.
class TestRawTlsServer : public QObject {
    Q_OBJECT
public:
    enum class Then {
        close, // close the connection cleanly once the bytes are out
        drop,  // end the TCP connection once the bytes are out, without the TLS close notice
        stall, // keep the connection open and send nothing more
    };

    explicit TestRawTlsServer(const TestTls& tls, QObject* parent = nullptr);
    ~TestRawTlsServer() override;

    bool listen();
    QString hostAndPort() const; // "127.0.0.1:PORT"

    struct Reply {
        QByteArray bytes;
        Then then = Then::close;
    };

    // What every later request gets: these bytes, then what happens to the connection.
    void setReply(const QByteArray& bytes, Then then);
    // The first request gets the first reply, the second the second, and so on; the last one stays.
    void setReplies(const QList<Reply>& replies);

    int requestCount() const { return int(m_requests.size()); }
    // Each request as it came, head and body.
    const QList<QByteArray>& requests() const { return m_requests; }

private:
    void onConnection();
    void onReadable(QSslSocket* socket);

    QSslServer m_server;
    QList<Reply> m_replies{Reply{}};
    QList<QByteArray> m_requests;
    QHash<QSslSocket*, QByteArray> m_buffers;
};
