#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <mutex>
#include <optional>

class QThread;

namespace kit {

class NetworkBackend;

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
    int code = 0; // QNetworkReply::NetworkError, or -1 for the body cap and refused redirects (loops too)
    QString description;
};

// One network thread with one QNetworkAccessManager (or the calling thread, see useCurrentThread).
// Completions run on that thread.
// TLS peer verification is always on (system CAs plus the configured extra CAs).
// HTTP 4xx and 5xx are responses; failures to get a response, or all of its body, are transport errors.
//
// The network stack itself (Qt Network, TLS) is a module that the first request loads, so a
// program starts without it and a screen can be drawn before anything is asked.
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

    // Extra trusted certificate authorities for every later request (the service's private CA), as
    // PEM text; a text that holds no certificate makes those requests fail.
    void setExtraCaCertificatesPem(const QByteArray& pem);
    QByteArray extraCaCertificatesPem() const;

    // Starts the request and returns at once; completion is called exactly once.
    void dataTask(const UrlRequest& request, Completion completion);

    // Ends the network before the process does: requests still running are dropped (their completions
    // do not run), Qt's own HTTP thread is joined and the session's thread stopped. Without it a process
    // that returns from main() while Qt still closes a connection can crash in its exit handlers.
    // Later requests fail. Call from the main thread, once the answers that matter have come. The
    // threads may still be in their own exit afterwards; TlsLibrary::keepUntilExit() is why that is safe.
    void shutdown();

    // Whether the network module is loaded in this process (it is from the first request on).
    static bool networkLoaded();

    ~UrlSession();

private:
    UrlSession();
    NetworkBackend* backend(QString* error);

    NetworkBackend* m_backend = nullptr;
    QString m_loadError;
    bool m_loadTried = false;
    QThread* m_callerThread = nullptr; // set by useCurrentThread()
    mutable std::mutex m_mutex;
    QByteArray m_extraCaPem;
    bool m_shutDown = false;
};

} // namespace kit
