/*
 * Runs requests through the shared kit::UrlSession against a local TLS server that answers with
 * scripted raw bytes, and checks what the completion reports and how many requests reached the
 * server. Each test scripts the server first, then calls send(), which posts the outcome back to
 * the test's thread, and waits for the done flag before checking anything. The extra CA set on the
 * shared session is state that all tests have in common: it is installed once for m_tls, and a
 * test that replaces it puts it back.
 */
#include "TestCrypto.h"
#include "TestRawTlsServer.h"
#include "kit/UrlSession.h"

#include <QTest>

namespace {

using Then = TestRawTlsServer::Then;

// The length matters: the tables below announce it as Content-Length 15 and as the chunk size f,
// so a changed body needs both changed with it.
const QByteArray kBody = R"({"status":true})"; // 15 bytes

// Each line in headers must bring its own CRLF, because the closing header and the blank line are
// appended directly. Empty headers give a response with neither a length nor chunking, whose body
// ends when the connection does.
QByteArray head(const QByteArray& statusLine, const QByteArray& headers)
{
    // Connection: close is part of every head built here, so a test that needs a kept-alive
    // connection has to write its headers by hand.
    return "HTTP/1.1 " + statusLine + "\r\nContent-Type: application/json\r\n" + headers + "Connection: close\r\n\r\n";
}

} // namespace

// Lets the alias's type be a column of a QTest data table. The macro specialises a Qt template, so
// it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Then)

// What the session makes of a response that ends early: a transport error, never the bytes that arrived.
class TestUrlSession : public QObject {
    Q_OBJECT
    TestTls m_tls = TestTls::make();

    // Assigned as a whole in one step on the test's thread, so once done is true the other three
    // fields are final. The optionals keep absent data apart from data that is present but empty.
    struct Result {
        bool done = false;
        std::optional<QByteArray> data;
        std::optional<kit::HttpResponse> response;
        std::optional<kit::TransportError> error;
    };

    // Starts the request; the result is filled in on this thread when the completion has run.
    std::shared_ptr<Result> send(const kit::UrlRequest& request)
    {
        // Shared between the caller and the completion, so an answer that arrives after a failed
        // test has returned still writes to live memory.
        auto result = std::make_shared<Result>();
        kit::UrlSession::shared().dataTask(request, [this, result](std::optional<QByteArray> data,
                                                                   std::optional<kit::HttpResponse> response,
                                                                   std::optional<kit::TransportError> error) {
            // The queued call runs only when this object's thread processes events, so send()
            // returns before the result can change and no lock is needed. The inner lambda copies
            // the values, as the completion's parameters are gone by then.
            QMetaObject::invokeMethod(
                this,
                [=] {
                    *result = Result{true, data, response, error};
                },
                Qt::QueuedConnection);
        });
        return result;
    }

private Q_SLOTS:
    void initTestCase() { kit::UrlSession::shared().setExtraCaCertificatesPem(m_tls.ca.toPem()); }

    void responseEnds_data()
    {
        // The order of the columns is the order of the << values in each row, and the names and
        // types must match the QFETCH lines in responseEnds().
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<Then>("then");
        QTest::addColumn<double>("timeoutSeconds");
        QTest::addColumn<bool>("complete");

        // Chunk sizes are hexadecimal: f is 15, the length of kBody. The zero-sized chunk that
        // ends the body is left out here and added only in the complete row.
        const QByteArray chunk = "f\r\n" + kBody + "\r\n";
        const QByteArray chunked = head("200 OK", "Transfer-Encoding: chunked\r\n");

        // Whole responses: the fixture itself delivers them.
        QTest::newRow("whole, Content-Length")
            << head("200 OK", "Content-Length: 15\r\n") + kBody << Then::close << 30.0 << true;
        QTest::newRow("whole, chunked") << chunked + chunk + "0\r\n\r\n" << Then::close << 30.0 << true;
        // With no announced length, closing the connection is the regular end of the body, so the
        // same close that is an error in the Content-Length 40 rows is a success here.
        QTest::newRow("whole, ends with the connection")
            << head("200 OK", QByteArray()) + kBody << Then::close << 30.0 << true;
        // An error status is still a complete answer: the response and its body are expected, with
        // no transport error.
        QTest::newRow("whole 500") << head("500 Internal Server Error", "Content-Length: 15\r\n") + kBody << Then::close
                                   << 30.0 << true;
        QTest::newRow("whole 404") << head("404 Not Found", "Content-Length: 15\r\n") + kBody << Then::close << 30.0
                                   << true;

        // Nothing at all: the request was sent, so it is not sent again on a new connection.
        QTest::newRow("closed before any answer") << QByteArray() << Then::close << 30.0 << false;
        QTest::newRow("dropped before any answer") << QByteArray() << Then::drop << 30.0 << false;
        QTest::newRow("closed inside the status line") << QByteArray("HTTP/1.1 2") << Then::close << 30.0 << false;

        // Cut after the headers.
        QTest::newRow("closed before Content-Length")
            << head("200 OK", "Content-Length: 40\r\n") + kBody << Then::close << 30.0 << false;
        // 40 bytes are announced and 15 arrive, so 25 are missing when the connection goes.
        QTest::newRow("dropped before Content-Length")
            << head("200 OK", "Content-Length: 40\r\n") + kBody << Then::drop << 30.0 << false;
        QTest::newRow("closed before any of the body")
            << head("200 OK", "Content-Length: 15\r\n") << Then::close << 30.0 << false;
        QTest::newRow("500 closed before Content-Length")
            << head("500 Internal Server Error", "Content-Length: 40\r\n") + kBody << Then::close << 30.0 << false;
        QTest::newRow("chunked, closed before the last chunk") << chunked + chunk << Then::close << 30.0 << false;
        QTest::newRow("chunked, dropped before the last chunk") << chunked + chunk << Then::drop << 30.0 << false;
        // 1e announces a chunk of 30 bytes, of which the 15 of kBody arrive.
        QTest::newRow("chunked, closed inside a chunk") << chunked + "1e\r\n" + kBody << Then::close << 30.0 << false;
        // In the stalled rows the request's own half-second limit has to end the exchange, well
        // inside the 20-second wait in responseEnds().
        QTest::newRow("stalled after the headers")
            << head("200 OK", "Content-Length: 15\r\n") << Then::stall << 0.5 << false;
        QTest::newRow("stalled inside the body")
            << head("200 OK", "Content-Length: 40\r\n") + kBody << Then::stall << 0.5 << false;
        QTest::newRow("chunked, stalled before the last chunk") << chunked + chunk << Then::stall << 0.5 << false;
    }
    void responseEnds()
    {
        QFETCH(QByteArray, reply);
        QFETCH(Then, then);
        QFETCH(double, timeoutSeconds);
        QFETCH(bool, complete);

        TestRawTlsServer server(m_tls);
        QVERIFY(server.listen());
        server.setReply(reply, then);

        kit::UrlRequest request;
        request.url = QUrl(QStringLiteral("https://%1/ping").arg(server.hostAndPort()));
        request.method = "POST";
        request.body = "{}";
        request.timeoutSeconds = timeoutSeconds;

        auto result = send(request);
        // The wait is shorter than the 30-second limit of the closed and dropped rows, so those
        // pass only if the end of the connection itself is reported, not a timeout.
        QTRY_VERIFY_WITH_TIMEOUT(result->done, 20000);
        // Holds for the failing rows too: one request has arrived, so a broken answer did not
        // cause a silent repeat.
        QCOMPARE(server.requestCount(), 1);

        if (complete) {
            // The message may be evaluated even when the check passes, so the conditional keeps an
            // empty optional from being dereferenced.
            QVERIFY2(!result->error, qPrintable(result->error ? result->error->description : QString()));
            QVERIFY(result->response);
            QCOMPARE(result->data, std::optional<QByteArray>(kBody));
        } else {
            QVERIFY2(result->error, result->data ? result->data->constData() : "no data");
            QVERIFY(!result->data);
            QVERIFY(!result->response);
        }
    }

    // An extra CA text that holds no certificate Qt can read makes the request fail before it is sent.
    void unreadableExtraCa()
    {
        TestRawTlsServer server(m_tls);
        QVERIFY(server.listen());
        // A complete, valid answer is ready, so an error can't come from the server's reply.
        server.setReply(head("200 OK", "Content-Length: 15\r\n") + kBody, Then::close);
        kit::UrlSession::shared().setExtraCaCertificatesPem(
            "-----BEGIN CERTIFICATE-----\nMAMCAQA=\n-----END CERTIFICATE-----\n");
        kit::UrlRequest request;
        request.url = QUrl(QStringLiteral("https://%1/ping").arg(server.hostAndPort()));
        auto result = send(request);
        QTRY_VERIFY_WITH_TIMEOUT(result->done, 20000);
        // Put back before the checks, because a failing check returns at once and the following
        // tests need the CA of m_tls. It comes after the wait so that the request runs with the
        // unreadable text.
        kit::UrlSession::shared().setExtraCaCertificatesPem(m_tls.ca.toPem());
        QVERIFY(result->error);
        QVERIFY(!result->response);
        QCOMPARE(server.requestCount(), 0);
    }

    // A certificate that lists its hosts is trusted for those only, whatever its common name says.
    void certificateNames_data()
    {
        QTest::addColumn<QByteArray>("commonName");
        QTest::addColumn<QByteArray>("altNames");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("trusted");
        // A bare string literal is stored as a QString, which fits the host column; the two
        // QByteArray columns need their type spelled out.
        QTest::newRow("address listed") << QByteArray("127.0.0.1") << QByteArray("IP:127.0.0.1") << "127.0.0.1" << true;
        // The common name differs from the host, so the listed name alone has to be enough.
        QTest::newRow("name listed") << QByteArray("other") << QByteArray("DNS:localhost") << "localhost" << true;
        QTest::newRow("common name is the address, names list another host")
            << QByteArray("127.0.0.1") << QByteArray("DNS:other.example") << "127.0.0.1" << false;
        QTest::newRow("common name is the name, names list another host")
            << QByteArray("localhost") << QByteArray("DNS:other.example,IP:10.1.2.3") << "localhost" << false;
        // *.localhost needs one label in front of localhost, so the bare name doesn't match, and
        // the equal common name must not make up for it.
        QTest::newRow("wildcard covers one label only")
            << QByteArray("localhost") << QByteArray("DNS:*.localhost") << "localhost" << false;
    }
    void certificateNames()
    {
        QFETCH(QByteArray, commonName);
        QFETCH(QByteArray, altNames);
        QFETCH(QString, host);
        QFETCH(bool, trusted);

        const TestTls tls = TestTls::make(commonName.constData(), altNames.constData());
        // The CA that issued this row's certificate is trusted, which leaves the host name as the
        // only thing that can make a row fail.
        kit::UrlSession::shared().setExtraCaCertificatesPem(tls.ca.toPem());
        TestRawTlsServer server(tls);
        QVERIFY(server.listen());
        server.setReply(head("200 OK", "Content-Length: 15\r\n") + kBody, Then::close);

        kit::UrlRequest request;
        request.url = QUrl(QStringLiteral("https://%1:%2/ping").arg(host, server.hostAndPort().section(u':', 1)));
        request.method = "POST";
        request.body = "{\"password\":\"secret\"}";
        auto result = send(request);
        QTRY_VERIFY_WITH_TIMEOUT(result->done, 20000);
        kit::UrlSession::shared().setExtraCaCertificatesPem(m_tls.ca.toPem());
        QCOMPARE(!result->error, trusted);
        // Nothing of the request reaches a host the certificate does not name.
        QCOMPARE(server.requestCount(), trusted ? 1 : 0);
    }

    // A redirect is followed with one new request that keeps the method and the body; when that one's
    // connection closes without an answer, the failure is reported and nothing is sent a third time.
    void redirectedRequestSentOnce_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("redirect");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<Then>("then");
        QTest::addColumn<bool>("answered");

        const QByteArray whole = head("200 OK", "Content-Length: 15\r\n") + kBody;
        QTest::newRow("POST, 307, answered")
            << QByteArray("POST") << QByteArray("307 Temporary Redirect") << whole << Then::close << true;
        QTest::newRow("POST, 308, answered")
            << QByteArray("POST") << QByteArray("308 Permanent Redirect") << whole << Then::close << true;
        QTest::newRow("POST, 307, then closed unanswered")
            << QByteArray("POST") << QByteArray("307 Temporary Redirect") << QByteArray() << Then::close << false;
        QTest::newRow("POST, 308, then dropped unanswered")
            << QByteArray("POST") << QByteArray("308 Permanent Redirect") << QByteArray() << Then::drop << false;
        QTest::newRow("DELETE with a body, 308, then closed unanswered")
            << QByteArray("DELETE") << QByteArray("308 Permanent Redirect") << QByteArray() << Then::close << false;
        QTest::newRow("PATCH, 307, then closed inside the status line")
            << QByteArray("PATCH") << QByteArray("307 Temporary Redirect") << QByteArray("HTTP/1.1 2") << Then::close
            << false;
    }
    void redirectedRequestSentOnce()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, redirect);
        QFETCH(QByteArray, reply);
        QFETCH(Then, then);
        QFETCH(bool, answered);

        TestRawTlsServer server(m_tls);
        QVERIFY(server.listen());
        // The answers are used in turn: the first request gets the redirect, the second gets the
        // row's reply. The relative Location keeps the second request on the same server.
        server.setReplies({{head(redirect, "Location: /moved\r\nContent-Length: 0\r\n"), Then::close}, {reply, then}});

        kit::UrlRequest request;
        request.url = QUrl(QStringLiteral("https://%1/ping").arg(server.hostAndPort()));
        request.method = method;
        request.body = R"({"params":{"login":"anna@example.org","password":"pw"}})";
        auto result = send(request);
        QTRY_VERIFY_WITH_TIMEOUT(result->done, 20000);

        // One request for /ping and one for /moved; a repeat after the unanswered second one would
        // make it three.
        QCOMPARE(server.requestCount(), 2);
        const QByteArray& first = server.requests().at(0);
        const QByteArray& second = server.requests().at(1);
        QVERIFY2(first.startsWith(method + " /ping "), first.constData());
        QVERIFY2(second.startsWith(method + " /moved "), second.constData());
        // The body must follow the blank line directly and be the last thing sent, so a missing,
        // cut or doubled body fails here.
        QVERIFY(first.endsWith("\r\n\r\n" + request.body));
        QVERIFY(second.endsWith("\r\n\r\n" + request.body));
        if (answered) {
            QVERIFY2(!result->error, qPrintable(result->error ? result->error->description : QString()));
            QCOMPARE(result->data, std::optional<QByteArray>(kBody));
            // The response carries the URL that finally answered, not the one that was asked for.
            QCOMPARE(result->response->url.path(), QStringLiteral("/moved"));
        } else {
            QVERIFY2(result->error, result->data ? result->data->constData() : "no data");
            QVERIFY(!result->data);
            QVERIFY(!result->response);
        }
    }

    // A redirect back to a URL this exchange has already asked is a loop: the request is not sent again,
    // and the exchange ends as a transport failure.
    void redirectLoopIsRefused_data()
    {
        QTest::addColumn<QList<QByteArray>>("locations"); // the Location of each answer, in turn
        QTest::addColumn<int>("requests");
        QTest::newRow("to itself") << QList<QByteArray>{"/open"} << 1;
        // Resolving the dots gives /open, and a fragment is never sent to a server, so this is the
        // same request in another spelling.
        QTest::newRow("to itself, spelled otherwise") << QList<QByteArray>{"/x/../open#again"} << 1;
        QTest::newRow("to itself, absolute") << QList<QByteArray>{"https://HOST/open"} << 1;
        QTest::newRow("back after another") << QList<QByteArray>{"/moved", "/open"} << 2;
        // /open leads to /a, /a to /b, and /b back to /a: three requests are sent and the fourth
        // is refused. The repeated URL need not be the first one.
        QTest::newRow("back to the middle") << QList<QByteArray>{"/a", "/b", "/a"} << 3;
    }
    void redirectLoopIsRefused()
    {
        QFETCH(QList<QByteArray>, locations);
        QFETCH(int, requests);
        TestRawTlsServer server(m_tls);
        QVERIFY(server.listen());
        QList<TestRawTlsServer::Reply> replies;
        for (const QByteArray& location : locations) {
            // HOST stands in for the server's address, which is known only once it listens. The
            // replacement works on a copy, since replace() changes the array in place.
            const QByteArray to = QByteArray(location).replace("HOST", server.hostAndPort().toLatin1());
            replies.append(
                {head("307 Temporary Redirect", "Location: " + to + "\r\nContent-Length: 0\r\n"), Then::close});
        }
        // Should the loop be followed, the last redirect goes on answering.
        server.setReplies(replies);

        kit::UrlRequest request;
        request.url = QUrl(QStringLiteral("https://%1/open").arg(server.hostAndPort()));
        request.method = "POST";
        request.body = R"({"params":{"barrier_uid":"gate"}})";
        auto result = send(request);
        QTRY_VERIFY_WITH_TIMEOUT(result->done, 20000);
        QVERIFY(result->error);
        QCOMPARE(result->error->code, -1);
        QVERIFY(!result->data);
        QCOMPARE(server.requestCount(), requests);
    }

    // Redirects to new URLs are followed up to the limit, then the exchange fails.
    void redirectChainIsBounded()
    {
        TestRawTlsServer server(m_tls);
        QVERIFY(server.listen());
        QList<TestRawTlsServer::Reply> replies;
        // Each step has a path of its own, so the loop check can't end the chain, and 20 redirects
        // are more than the limit. /start and /step1 to /step10 are requested; the redirect to
        // /step11 is not followed.
        for (int i = 1; i <= 20; ++i)
            replies.append({head("302 Found", "Location: /step" + QByteArray::number(i) + "\r\nContent-Length: 0\r\n"),
                            Then::close});
        server.setReplies(replies);
        kit::UrlRequest request;
        request.url = QUrl(QStringLiteral("https://%1/start").arg(server.hostAndPort()));
        auto result = send(request);
        QTRY_VERIFY_WITH_TIMEOUT(result->done, 20000);
        QVERIFY(result->error);
        QCOMPARE(server.requestCount(), 11); // the first and ten redirects
    }

    // A kept-alive connection the server closes while it is idle is not used again: the next request
    // goes out on a new connection and is answered, once.
    void keptAliveConnectionClosedWhileIdle()
    {
        TestRawTlsServer server(m_tls);
        QVERIFY(server.listen());
        // Written out without head(), whose Connection: close would tell the client not to keep
        // the connection. The Content-Length makes the answer complete before the server closes.
        server.setReply("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 15\r\n\r\n" + kBody,
                        Then::close);

        kit::UrlRequest request;
        request.url = QUrl(QStringLiteral("https://%1/ping").arg(server.hostAndPort()));
        request.method = "POST";
        request.body = "{}";
        // The first round opens a connection; the second and third each start after the server has
        // closed the previous one.
        for (int i = 1; i <= 3; ++i) {
            auto result = send(request);
            QTRY_VERIFY_WITH_TIMEOUT(result->done, 20000);
            QVERIFY2(!result->error, qPrintable(result->error ? result->error->description : QString()));
            QCOMPARE(result->data, std::optional<QByteArray>(kBody));
            // Exactly one more request per round, so an answer won by sending the request twice
            // would fail.
            QCOMPARE(server.requestCount(), i);
            QTest::qWait(200); // the close reaches the client before the next request
        }
    }
};

// Provides an application object without a GUI; the queued results and the waits above depend on
// its event processing.
QTEST_GUILESS_MAIN(TestUrlSession)
#include "tst_UrlSession.moc"
