#pragma once

#include "TestCrypto.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslServer>
#include <QString>
#include <functional>

// A small HTTPS/1.1 server on 127.0.0.1 for tests: every request is recorded and answered by a
// handler. It runs on the thread that made it (the test's main thread).
class TestHttpsServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };
    struct Response {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        int delayMs = 0;             // answer later
        bool dropConnection = false; // close without answering
    };
    using Handler = std::function<Response(const Request&)>;

    explicit TestHttpsServer(const TestTls& tls, QObject* parent = nullptr);
    ~TestHttpsServer() override;

    bool listen();
    quint16 port() const;
    QString hostAndPort() const; // "127.0.0.1:PORT"

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // Answers every request with the same response.
    void respondWith(int status, const QByteArray& body);

    QList<Request> requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

Q_SIGNALS:
    void requestReceived();

private:
    void onConnection();
    void onReadable(QSslSocket* socket);

    QSslServer m_server;
    Handler m_handler;
    QList<Request> m_requests;
    QHash<QSslSocket*, QByteArray> m_buffers;
};
