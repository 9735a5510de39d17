#include "TestCrypto.h"
#include "TestRawTlsServer.h"
#include "kit/UrlSession.h"

#include <QTest>
#include <QThread>

// A session told to use the calling thread: its completions run there, with no thread of its own;
// the network module is loaded with the first request, not before.
class TestUrlSessionCurrentThread : public QObject {
    Q_OBJECT
    TestTls m_tls = TestTls::make();

private Q_SLOTS:
    void completionsOnTheCallingThread()
    {
        QVERIFY(!kit::UrlSession::networkLoaded());
        kit::UrlSession::shared().useCurrentThread();
        kit::UrlSession::shared().setExtraCaCertificatesPem(m_tls.ca.toPem());
        QVERIFY(!kit::UrlSession::networkLoaded());

        TestRawTlsServer server(m_tls);
        QVERIFY(server.listen());
        const QByteArray body = R"({"status":true})";
        server.setReply("HTTP/1.1 200 OK\r\nContent-Length: 15\r\nConnection: close\r\n\r\n" + body,
                        TestRawTlsServer::Then::close);
        kit::UrlRequest request;
        request.url = QUrl(QStringLiteral("https://%1/ping").arg(server.hostAndPort()));
        bool done = false;
        QThread* ranOn = nullptr;
        std::optional<QByteArray> data;
        kit::UrlSession::shared().dataTask(request, [&](std::optional<QByteArray> d, std::optional<kit::HttpResponse>,
                                                        std::optional<kit::TransportError>) {
            ranOn = QThread::currentThread();
            data = d;
            done = true;
        });
        QVERIFY(kit::UrlSession::networkLoaded());
        QVERIFY(!done); // started, not answered at once
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        QCOMPARE(ranOn, QThread::currentThread());
        QCOMPARE(data, std::optional<QByteArray>(body));

        kit::UrlSession::shared().shutdown();
        bool refused = false;
        kit::UrlSession::shared().dataTask(
            request, [&](std::optional<QByteArray>, std::optional<kit::HttpResponse>,
                         std::optional<kit::TransportError> error) { refused = error.has_value(); });
        QVERIFY(refused);
        // Qt's HTTP thread has been joined, but QThread::wait() returns before the thread's exit handlers
        // have freed its OpenSSL state (random generators, error queue); ending the process at once, as
        // this short test would, has the leak checker report that state about one run in forty under load.
        QTest::qWait(100);
    }
};

QTEST_GUILESS_MAIN(TestUrlSessionCurrentThread)
#include "tst_UrlSessionCurrentThread.moc"
