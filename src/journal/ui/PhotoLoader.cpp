/*
 * Serves pictures by address and size from a memory cache, or fetches, decodes and caches them. A
 * request goes from load to the URL session, then to a worker for decode, and back to the main
 * queue, where finish stores the image and answers the waiters. The cache map, the use list and
 * the byte count describe the same entries and must change together.
 */
#include "journal/ui/PhotoLoader.h"

#include "exchange/Constants.h"
#include "kit/DispatchQueue.h"
#include "kit/UrlSession.h"
#include "kit/ui/BitmapDecoder.h"

#include <QCoreApplication>
#include <QThread>

namespace {
constexpr int kMaxSide = 4096;
} // namespace

PhotoLoader& PhotoLoader::shared()
{
    // Deliberately not destroyed: callbacks in the session and the queues hold a plain this and
    // may still run during shutdown.
    static PhotoLoader* loader = new PhotoLoader();
    return *loader;
}

PhotoLoader::PhotoLoader() = default;

QImage PhotoLoader::cached(const QUrl& url, const QSize& size)
{
    const Key key{url, size};
    auto it = m_cache.find(key);
    if (it == m_cache.end())
        return {};
    // Splicing moves the node to the front without invalidating the iterator stored in the entry.
    m_uses.splice(m_uses.begin(), m_uses, it->use);
    return it->image;
}

void PhotoLoader::load(const QUrl& url, const QSize& size, QObject* receiver, Done done)
{
    const QImage hit = cached(url, size);
    if (!hit.isNull()) {
        // Even a hit goes through the queue, so done does not run inside load.
        kit::DispatchQueue::main().async([receiver = QPointer<QObject>(receiver), done = std::move(done), hit] {
            if (receiver)
                done(hit);
        });
        return;
    }
    const Key key{url, size};
    auto waiting = m_waiting.find(key);
    if (waiting != m_waiting.end()) {
        // A fetch for this key is under way; finish will answer this caller as well.
        waiting->append({receiver, std::move(done)});
        return;
    }
    m_waiting.insert(key, {{receiver, std::move(done)}});
    ++m_fetches;
    kit::UrlRequest request;
    request.url = url;
    request.headers = {{QByteArrayLiteral("User-Agent"), Constants::userAgent().toUtf8()}};
    request.timeoutSeconds = Constants::requestTimeoutSeconds;
    kit::UrlSession::shared().dataTask(request, [this, key](std::optional<QByteArray> data,
                                                            std::optional<kit::HttpResponse> response,
                                                            std::optional<kit::TransportError> error) {
        const bool ok = !error && data && response && response->statusCode == 200;
        if (!ok) {
            kit::DispatchQueue::main().async([this, key] { finish(key, {}); });
            return;
        }
        kit::DispatchQueue::global().async([this, key, bytes = *data] {
            const QImage image = decode(bytes, key.size);
            kit::DispatchQueue::main().async([this, key, image] { finish(key, image); });
        });
    });
}

QImage PhotoLoader::decode(const QByteArray& data, const QSize& size)
{
    ++m_decodes;
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        ++m_mainThreadDecodes;
    QImage image = kit::BitmapDecoder::decode(data, [&size](const QSize& natural) {
        if (size.isEmpty())
            return natural.width() > kMaxSide || natural.height() > kMaxSide
                       ? natural.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio)
                       : natural;
        // Shrinks only when both sides are larger, and still covers the target: 4000 x 3000 for
        // 200 x 200 becomes 266 x 200, while 300 x 150 stays as it is.
        if (natural.width() > size.width() && natural.height() > size.height())
            return natural.scaled(size, Qt::KeepAspectRatioByExpanding);
        return natural;
    });
    if (image.isNull())
        return {};
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

void PhotoLoader::finish(const Key& key, const QImage& image)
{
    // Failures are not cached, so a later load tries again.
    if (!image.isNull())
        insert(key, image);
    // Taken out before the calls, so a done that loads the same key cannot alter the list being
    // walked.
    const QList<Waiter> waiters = m_waiting.take(key);
    for (const Waiter& w : waiters) {
        if (w.receiver)
            w.done(image);
    }
}

void PhotoLoader::insert(const Key& key, const QImage& image)
{
    const qint64 bytes = image.sizeInBytes();
    // A picture larger than the whole limit is delivered but not kept; it would empty the cache
    // for nothing.
    if (bytes > m_limit)
        return;
    if (auto it = m_cache.find(key); it != m_cache.end()) {
        m_bytes -= it->image.sizeInBytes();
        m_uses.erase(it->use);
        m_cache.erase(it);
    }
    // With a limit of 32 MiB and 30 held, a 5 MiB image drops old entries until at most 27 remain.
    while (m_bytes + bytes > m_limit && !m_uses.empty()) {
        const Key oldest = m_uses.back();
        m_uses.pop_back();
        m_bytes -= m_cache.take(oldest).image.sizeInBytes();
    }
    m_uses.push_front(key);
    m_cache.insert(key, {image, m_uses.begin()});
    m_bytes += bytes;
    m_peak = std::max(m_peak, m_bytes);
}

void PhotoLoader::setCacheLimit(qint64 bytes)
{
    m_limit = bytes;
    while (m_bytes > m_limit && !m_uses.empty()) {
        const Key oldest = m_uses.back();
        m_uses.pop_back();
        m_bytes -= m_cache.take(oldest).image.sizeInBytes();
    }
}

void PhotoLoader::clear()
{
    // Waiters stay, so fetches under way still deliver and may fill the cache again.
    m_cache.clear();
    m_uses.clear();
    m_bytes = 0;
    m_peak = 0;
    m_fetches = 0;
    m_decodes = 0;
    m_mainThreadDecodes = 0;
}
