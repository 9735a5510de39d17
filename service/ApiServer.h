#pragma once

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QSslServer>

#include <functional>

class Api;
class Credentials;
class Store;
struct Reply;

// TLS listener that bounds what one connection may send for a request and closes idle connections.
// The limit is checked as bytes arrive, before the HTTP layer buffers a whole oversized body.
class BoundedSslServer : public QSslServer {
    Q_OBJECT
public:
    BoundedSslServer(qint64 requestLimit, std::function<QByteArray()> tooLargeAnswer,
                     QObject* parent = nullptr);

    QTcpSocket* nextPendingConnection() override;

    // Called when a complete request has been read from `socket`: its count starts again.
    static void requestDone(QTcpSocket* socket);

private:
    qint64 m_limit;
    std::function<QByteArray()> m_tooLargeAnswer;
};

// HTTPS front of the service: the API ways under the base path and the visit photographs.
class ApiServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    static constexpr qint64 requestLimit = 1024 * 1024 + 64 * 1024; // 1 MiB body plus headers

    ApiServer(Api& api, Store& store, const Credentials& credentials, QString photoDir,
              QObject* parent = nullptr);

    // Returns the port listened on, 0 on failure (with `error` set).
    quint16 start(const QHostAddress& address, quint16 port, QString* error);

    // The envelope of `reply`, signed when it carries a payload.
    QByteArray envelope(const Reply& reply) const;

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    void answer(const QHttpServerRequest& request, QTcpSocket* socket, const Reply& reply);
    bool servePhoto(const QHttpServerRequest& request, QTcpSocket* socket, const QString& path);

    Api& m_api;
    Store& m_store;
    const Credentials& m_credentials;
    QString m_photoDir;
};
