#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QUrl>
#include <atomic>
#include <functional>
#include <list>

// Visit photographs: fetched with the shared URL session (the TLS rules of every request),
// decoded and scaled on a worker, kept in a byte-bounded memory cache (least recently used go
// first) and handed to the main thread. One fetch per photograph and size, however many ask.
// Main thread only, apart from the counters.
class PhotoLoader {
public:
    using Done = std::function<void(const QImage& image)>; // null image: the fetch or the decode failed

    static PhotoLoader& shared();
    PhotoLoader();

    // The cached image of url decoded for size (device pixels; empty: natural size, bounded), or null.
    QImage cached(const QUrl& url, const QSize& size);
    // Delivers the image on the main thread: at once from the cache, else after the fetch. Nothing
    // is called when receiver is gone by then.
    void load(const QUrl& url, const QSize& size, QObject* receiver, Done done);

    // Bytes of decoded images the cache may hold (default 32 MiB).
    void setCacheLimit(qint64 bytes);
    qint64 cacheLimit() const { return m_limit; }
    qint64 cacheBytes() const { return m_bytes; }
    qint64 peakCacheBytes() const { return m_peak; }
    // Empties the cache and the counters (tests, benchmarks).
    void clear();

    int fetches() const { return m_fetches; }
    // Fetches not yet handed out.
    int pending() const { return int(m_waiting.size()); }
    int decodes() const { return m_decodes.load(); }
    int decodesOnMainThread() const { return m_mainThreadDecodes.load(); }

    // Decodes JPEG, PNG, GIF, BMP or WebP bytes, scaled down to cover size (empty: natural size
    // within 4096 x 4096); null for anything else or an oversized picture.
    QImage decode(const QByteArray& data, const QSize& size);

private:
    struct Key {
        QUrl url;
        QSize size;
        friend bool operator==(const Key& a, const Key& b) { return a.url == b.url && a.size == b.size; }
    };
    friend size_t qHash(const Key& key, size_t seed)
    {
        return qHashMulti(seed, key.url, key.size.width(), key.size.height());
    }
    struct Waiter {
        QPointer<QObject> receiver;
        Done done;
    };
    struct Entry {
        QImage image;
        std::list<Key>::iterator use;
    };

    void finish(const Key& key, const QImage& image);
    void insert(const Key& key, const QImage& image);

    QHash<Key, Entry> m_cache;
    std::list<Key> m_uses; // most recent first
    QHash<Key, QList<Waiter>> m_waiting;
    qint64 m_limit = 32 * 1024 * 1024;
    qint64 m_bytes = 0;
    qint64 m_peak = 0;
    int m_fetches = 0;
    std::atomic<int> m_decodes{0};
    std::atomic<int> m_mainThreadDecodes{0};
};
