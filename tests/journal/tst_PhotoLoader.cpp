/*
 * Runs the shared PhotoLoader against a local HTTPS server whose handler picks its response by the
 * request path: a large JPEG, a small one, text that is no bitmap, or a 404. The server's own
 * certificate authority goes into the Configuration before the first load, since without it no
 * connection would be accepted. Loader and server outlive a single test, so init() empties the
 * cache, restores the limit and forgets recorded requests. A test then compares what was delivered
 * with the loader's counters and the server's request list.
 */
#include "TestCrypto.h"
#include "TestHttpsServer.h"
#include "exchange/Configuration.h"
#include "journal/ui/PhotoLoader.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

namespace {

QByteArray jpeg(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

} // namespace

// Photographs: fetched once, decoded off the main thread, scaled, cached within a byte bound.
class TestPhotoLoader : public QObject {
    Q_OBJECT
    TestTls m_tls = TestTls::make();
    TestHttpsServer* m_server = nullptr;

    QUrl url(const QString& path) const { return QUrl("https://" + m_server->hostAndPort() + path); }

    // Loads and waits for the delivery; the image delivered (null for a failure).
    QImage loadAndWait(const QUrl& u, const QSize& size, bool* delivered = nullptr)
    {
        // Dies with this call, so a delivery after the time-out has no receiver and cannot write
        // into the locals captured by reference.
        QObject receiver;
        bool done = false;
        QImage got;
        PhotoLoader::shared().load(u, size, &receiver, [&](const QImage& image) {
            got = image;
            done = true;
        });
        // The wait runs the event loop, which the delivery needs to reach this thread.
        const bool ok = QTest::qWaitFor([&] { return done; }, 20000);
        // A null image alone does not tell a failed load from one that timed out; this flag does.
        if (delivered)
            *delivered = ok;
        return got;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = new TestHttpsServer(m_tls, this);
        QVERIFY(m_server->listen());
        Configuration::current().setCaCertificatesPem(m_tls.ca.toPem());
        m_server->setHandler([](const TestHttpsServer::Request& r) {
            if (r.path.startsWith("/big/"))
                return TestHttpsServer::Response{200, jpeg(1600, 1200, Qt::red), {}, 0, false};
            if (r.path == "/text")
                return TestHttpsServer::Response{200, "<svg xmlns='http://www.w3.org/2000/svg'/>", {}, 0, false};
            if (r.path == "/missing")
                return TestHttpsServer::Response{404, "no", {}, 0, false};
            if (r.path == "/slow")
                return TestHttpsServer::Response{200, jpeg(64, 48, Qt::blue), {}, 300, false};
            return TestHttpsServer::Response{200, jpeg(64, 48, Qt::green), {}, 0, false};
        });
    }
    void init()
    {
        // The exact counts below, such as one fetch or one decode, need counters that start at
        // zero for each test.
        PhotoLoader::shared().clear();
        PhotoLoader::shared().setCacheLimit(32 * 1024 * 1024);
        m_server->clearRequests();
    }

    void scaledToCoverTheThumbnail()
    {
        const QImage image = loadAndWait(url("/big/1.jpg"), QSize(200, 200));
        QVERIFY(!image.isNull());
        // 1600 x 1200 covering 200 x 200 keeps the aspect: 267 x 200.
        QCOMPARE(image.height(), 200);
        // The larger of 200/1600 and 200/1200 is 1/6, and 1600/6 is 266.7; one pixel is left for
        // rounding.
        QVERIFY(qAbs(image.width() - 267) <= 1);
        QCOMPARE(PhotoLoader::shared().decodes(), 1);
        QCOMPARE(PhotoLoader::shared().decodesOnMainThread(), 0);
        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(m_server->requests().first().method, QByteArray("GET"));
        QCOMPARE(m_server->requests().first().headers.value("user-agent"), QByteArray("AppPacFromKestrovaAdminPanel"));
    }

    void smallImagesAreNotEnlarged()
    {
        // Covering 200 x 200 would take a factor of about 4.2, so the source size comes back
        // instead.
        const QImage image = loadAndWait(url("/small.jpg"), QSize(200, 200));
        QCOMPARE(image.size(), QSize(64, 48));
    }

    void secondLoadComesFromTheCache()
    {
        QVERIFY(!loadAndWait(url("/big/1.jpg"), QSize(100, 100)).isNull());
        QVERIFY(!loadAndWait(url("/big/1.jpg"), QSize(100, 100)).isNull());
        QVERIFY(!PhotoLoader::shared().cached(url("/big/1.jpg"), QSize(100, 100)).isNull());
        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(PhotoLoader::shared().fetches(), 1);
    }

    void concurrentAsksShareOneFetch()
    {
        // Both loads start before the event loop runs again, so the second finds the first still
        // under way.
        QObject a, b;
        int delivered = 0;
        PhotoLoader::shared().load(url("/slow"), QSize(50, 50), &a, [&](const QImage& i) { delivered += !i.isNull(); });
        PhotoLoader::shared().load(url("/slow"), QSize(50, 50), &b, [&](const QImage& i) { delivered += !i.isNull(); });
        QTRY_COMPARE_WITH_TIMEOUT(delivered, 2, 20000);
        QCOMPARE(m_server->requests().size(), 1);
    }

    void goneReceiverIsNotCalled()
    {
        bool called = false;
        {
            QObject receiver;
            PhotoLoader::shared().load(url("/slow"), QSize(50, 50), &receiver, [&](const QImage&) { called = true; });
        }
        // The cache entry shows that the load ran to its end without a receiver; events are then
        // processed once more for a delivery still queued.
        QTRY_VERIFY_WITH_TIMEOUT(!PhotoLoader::shared().cached(url("/slow"), QSize(50, 50)).isNull(), 20000);
        QCoreApplication::processEvents();
        QVERIFY(!called);
    }

    void failuresDeliverNothing_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("HTTP 404") << "/missing";
        QTest::newRow("not a bitmap") << "/text";
    }
    void failuresDeliverNothing()
    {
        QFETCH(QString, path);
        bool delivered = false;
        QVERIFY(loadAndWait(url(path), QSize(50, 50), &delivered).isNull());
        QVERIFY(delivered);
        // A failure leaves nothing behind in the cache.
        QCOMPARE(PhotoLoader::shared().cacheBytes(), 0);
    }

    void untrustedCertificateFails()
    {
        // A second authority, which the Configuration does not hold.
        const TestTls other = TestTls::make();
        TestHttpsServer stranger(other);
        QVERIFY(stranger.listen());
        stranger.respondWith(200, jpeg(10, 10, Qt::red));
        bool delivered = false;
        QVERIFY(loadAndWait(QUrl("https://" + stranger.hostAndPort() + "/x.jpg"), QSize(), &delivered).isNull());
        QVERIFY(delivered);
    }

    void cacheStaysWithinItsBound()
    {
        // Each 267 x 200 RGB32 image is about 209 KiB; room for four.
        const qint64 one = 267 * 200 * 4;
        // The limit is 961,200 bytes: four images take 854,400 and a fifth would make 1,068,000.
        PhotoLoader::shared().setCacheLimit(4 * one + one / 2);
        for (int i = 0; i < 6; ++i)
            QVERIFY(!loadAndWait(url(QString("/big/%1.jpg").arg(i)), QSize(200, 200)).isNull());
        // The peak shows that the bound also held while an image was being added, not just
        // afterwards.
        QVERIFY(PhotoLoader::shared().peakCacheBytes() <= PhotoLoader::shared().cacheLimit());
        QVERIFY(PhotoLoader::shared().cacheBytes() <= PhotoLoader::shared().cacheLimit());
        // The oldest two went first; the last four stay.
        QVERIFY(PhotoLoader::shared().cached(url("/big/0.jpg"), QSize(200, 200)).isNull());
        QVERIFY(PhotoLoader::shared().cached(url("/big/1.jpg"), QSize(200, 200)).isNull());
        // Looking an entry up counts as a use, so this loop leaves 2 as the oldest; the extra
        // look-up of 2 below moves it behind 5 and puts 3 first in line.
        for (int i = 2; i < 6; ++i)
            QVERIFY(!PhotoLoader::shared().cached(url(QString("/big/%1.jpg").arg(i)), QSize(200, 200)).isNull());
        // A use makes an entry recent: 2 stays when 6 comes, 3 goes.
        QVERIFY(!PhotoLoader::shared().cached(url("/big/2.jpg"), QSize(200, 200)).isNull());
        QVERIFY(!loadAndWait(url("/big/6.jpg"), QSize(200, 200)).isNull());
        QVERIFY(!PhotoLoader::shared().cached(url("/big/2.jpg"), QSize(200, 200)).isNull());
        QVERIFY(PhotoLoader::shared().cached(url("/big/3.jpg"), QSize(200, 200)).isNull());
    }
};

QTEST_MAIN(TestPhotoLoader)
#include "tst_PhotoLoader.moc"
