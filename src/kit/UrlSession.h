#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <functional>
#include <mutex>
#include <optional>

class QNetworkAccessManager;
class QThread;

namespace kit {

struct UrlRequest {
    QUrl url;
    QByteArray method = QByteArrayLiteral("GET");
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    double timeoutSeconds = 60.0; // idle time-out
};

struct HttpResponse {
    int statusCode = 0;
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
};

struct TransportError {
    int code = 0; // QNetworkReply::NetworkError, or -1 for the body cap and refused redirects
    QString description;
};

// One network thread with one QNetworkAccessManager (or the calling thread, see useCurrentThread).
// Completions run on that thread.
// TLS peer verification is always on (system CAs plus the configured extra CAs).
// HTTP 4xx and 5xx are responses; failures to get a response, or all of its body, are transport errors.
class UrlSession {
public:
    using Completion = std::function<void(std::optional<QByteArray> data, std::optional<HttpResponse> response,
                                          std::optional<TransportError> error)>;

    static constexpr qint64 kMaxBodyBytes = 16 * 1024 * 1024;

    static UrlSession& shared();

    // The session's work and its completions on the calling thread instead of a thread of its own,
    // for a program that waits in an event loop for each answer anyway (the CLI): the answers then
    // cross no thread of ours. Call before the first request; that thread must run an event loop
    // while requests are out.
    void useCurrentThread();

    // Extra trusted certificate authorities for every later request (the service's private CA).
    void setExtraCaCertificates(const QList<QSslCertificate>& cas);
    QList<QSslCertificate> extraCaCertificates() const;

    // Starts the request and returns at once; completion is called exactly once.
    void dataTask(const UrlRequest& request, Completion completion);

    // Ends the network before the process does: requests still running are dropped (their completions
    // do not run), Qt's own HTTP thread is joined and the session's thread stopped. Without it a process
    // that returns from main() while Qt still closes a connection can crash in its exit handlers.
    // Later requests fail. Call from the main thread, once the answers that matter have come. The
    // threads may still be in their own exit afterwards; TlsLibrary::keepUntilExit() is why that is safe.
    void shutdown();

    ~UrlSession();

private:
    UrlSession();
    static constexpr int kMaxRedirects = 10;
    void start(const UrlRequest& request, Completion completion, int redirectsLeft = kMaxRedirects);
    QNetworkAccessManager* manager();

    QThread* m_thread = nullptr;
    QNetworkAccessManager* m_manager = nullptr;
    QThread* m_callerThread = nullptr; // set by useCurrentThread()
    mutable std::mutex m_mutex;
    QList<QSslCertificate> m_extraCas;
    bool m_shutDown = false;
};

} // namespace kit
