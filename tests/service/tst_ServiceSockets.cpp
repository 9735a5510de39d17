// The service's connection sockets as the kernel has them.

#include "ApiServer.h"
#include "ConnectionLimits.h"
#include "WorkerPool.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <QtTest>

using namespace Qt::StringLiterals;

class ServiceSocketsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void connectionsSendWithoutDelay()
    {
        // Nagle's algorithm would hold an answer's last small write back until the client acknowledges
        // the one before, which a client may delay by tens of milliseconds.
        ConnectionLimits limits(
            ConnectionLimits::Caps{ConnectionLimits::defaultTotal, ConnectionLimits::defaultPerAddress});
        WorkerPool pool(2, [] { return std::unique_ptr<WorkerState>(); });
        TlsListener listener(
            QSslConfiguration::defaultConfiguration(), [] { return QByteArray(); }, limits, pool);
        QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, listener.serverPort());
        QTRY_VERIFY(!listener.findChildren<QSslSocket*>().isEmpty());
        QSslSocket* accepted = listener.findChildren<QSslSocket*>().constFirst();
        QCOMPARE(accepted->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(ServiceSocketsTest)
#include "tst_ServiceSockets.moc"
