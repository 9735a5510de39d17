#pragma once

#include "ConnectionLimits.h"
#include "Throttle.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QTcpServer>

#include <functional>
#include <list>
#include <memory>
#include <vector>

class Credentials;
class QSslSocket;
class WorkerPool;
struct Reply;

// TLS listener that never stops accepting: each connection gets a deadline for its handshake, and
// when too many are still shaking hands the oldest is closed. A connection is handed on once encrypted,
// with a guard that bounds its requests (see ApiServer.cpp).
class TlsListener : public QTcpServer {
    Q_OBJECT
public:
    static constexpr int maxHandshakes = 256; // the handshake's deadline: Timings

    TlsListener(QSslConfiguration tls, std::function<QByteArray()> tooLargeAnswer, ConnectionLimits& limits,
                WorkerPool& pool, QObject* parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void forget(QSslSocket* socket);

    QSslConfiguration m_tls;
    std::function<QByteArray()> m_tooLargeAnswer;
    ConnectionLimits& m_limits;
    WorkerPool& m_pool;
    std::list<QSslSocket*> m_handshaking; // oldest first
};

// HTTPS front on one connection thread: the API ways under the base path and the visit photographs.
// The thread only reads requests and writes answers; the database, password hashing and signing of
// each request run on the shared worker pool, and each connection's answers leave in request order.
class ApiServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    static constexpr qint64 bodyLimit = 1024 * 1024; // request body; larger ones get 413
    static constexpr qint64 headLimit = 64 * 1024;   // request line and headers (its deadline: Timings)
    // Requests of one connection waiting for their answers; one more is refused and the connection closes.
    static constexpr int pipelineLimit = 16;

    ApiServer(const QSslConfiguration& tls, WorkerPool& pool, ConnectionLimits& limits, Throttles& throttles,
              QObject* parent = nullptr);

    // Serves connections of `descriptor`, a listening socket. False on failure (with `error` set).
    bool serve(qintptr descriptor, QString* error);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    QSslConfiguration m_tls;
    WorkerPool& m_pool;
    ConnectionLimits& m_limits;
    Throttles& m_throttles;
};

// The service's network side: a few connection threads, each accepting on its own socket bound to the
// same address (the kernel spreads new connections among them), and one worker pool shared by all.
class ServiceFront {
public:
    // `workers` threads, each with its own connection to the database at `databasePath`; open
    // connections within `caps`.
    ServiceFront(const Credentials& credentials, QString dataDir, QString databasePath, int workers,
                 ConnectionLimits::Caps caps);
    ~ServiceFront();
    ServiceFront(const ServiceFront&) = delete;
    ServiceFront& operator=(const ServiceFront&) = delete;

    // Returns the port listened on, 0 on failure (with `error` set).
    quint16 start(const QHostAddress& address, quint16 port, QString* error);

    int workers() const;
    int connectionThreads() const { return int(m_threads.size()); }

private:
    struct Front;

    const Credentials& m_credentials;
    QString m_dataDir;
    Throttles m_throttles;
    std::unique_ptr<ConnectionLimits> m_limits;
    std::unique_ptr<WorkerPool> m_pool;
    std::vector<std::unique_ptr<Front>> m_threads;
};
