// The network stack behind kit::UrlSession: one QNetworkAccessManager on a thread of its own (or on
// the thread that asked for it), real TLS with the system's CAs and the configured extra ones. Built
// as a module that UrlSession loads with the first request.
#include "kit/NetworkBackend.h"

#include <QHostAddress>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QThread>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

namespace kit {

namespace {

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == QStringLiteral("https") ? 443 : 80) ==
               b.port(b.scheme() == QStringLiteral("https") ? 443 : 80);
}

// The errors Qt sets for a 4xx or 5xx status. Those are responses; every other error concerns the transfer.
bool isStatusError(QNetworkReply::NetworkError e)
{
    return (e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::UnknownContentError) ||
           e == QNetworkReply::ProtocolInvalidOperationError || e == QNetworkReply::ProxyAuthenticationRequiredError ||
           (e >= QNetworkReply::InternalServerError && e <= QNetworkReply::UnknownServerError);
}

bool endedEarly(QNetworkReply::NetworkError e, int status)
{
    if (e == QNetworkReply::NoError)
        return false;
    return status < 400 || !isStatusError(e);
}

// One running request: collects the answer and makes sure the completion runs once.
struct Task {
    UrlSession::Completion completion;
    std::optional<TransportError> forcedError;
    bool done = false;
    void finish(std::optional<QByteArray> data, std::optional<HttpResponse> response,
                std::optional<TransportError> error)
    {
        if (done)
            return;
        done = true;
        auto fn = std::move(completion);
        if (fn)
            fn(std::move(data), std::move(response), std::move(error));
    }
};

// With subject alternative names present only they name the certificate's hosts (a DNS name with a
// wildcard only as its whole left-most label, an IP address exactly); the common name counts only
// without them, and Qt's own verification has matched it then.
bool certificateNamesHost(const QSslCertificate& certificate, const QString& host)
{
    const auto names = certificate.subjectAlternativeNames();
    const QStringList dns = names.values(QSsl::DnsEntry);
    const QStringList ips = names.values(QSsl::IpAddressEntry);
    if (dns.isEmpty() && ips.isEmpty())
        return true;
    const QHostAddress address(host);
    if (!address.isNull()) {
        for (const QString& ip : ips)
            if (QHostAddress(ip) == address)
                return true;
        return false;
    }
    QString name = host.toLower();
    if (name.endsWith(u'.'))
        name.chop(1);
    for (QString entry : dns) {
        entry = entry.toLower();
        if (entry == name)
            return true;
        if (entry.startsWith(QStringLiteral("*."))) {
            const QString rest = entry.mid(1);
            const QString first = name.left(name.size() - rest.size());
            if (name.endsWith(rest) && !first.isEmpty() && !first.contains(u'.'))
                return true;
        }
    }
    return false;
}

// A request body that can be read once. Qt sends a request again on a new connection when the first
// one closes before any answer; with a body it cannot rewind, Qt reports the failure instead, so a
// command such as opening a barrier reaches the service at most once. (Redirects are followed here,
// as new requests, not by Qt, which would rewind the body.)
class OneShotBody : public QIODevice {
public:
    explicit OneShotBody(QByteArray bytes) : m_bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_bytes.size() - m_read + QIODevice::bytesAvailable(); }
    bool reset() override { return false; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = std::min(maxSize, qint64(m_bytes.size()) - m_read);
        if (n > 0) {
            std::memcpy(data, m_bytes.constData() + m_read, size_t(n));
            m_read += n;
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_read = 0;
};

// What identifies a URL on the wire: the fragment is never sent, "a/../b" is "b".
QUrl exchangeKey(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveFragment | QUrl::NormalizePathSegments);
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

class QtNetworkBackend : public NetworkBackend {
public:
    using Completion = UrlSession::Completion;
    static constexpr int kMaxRedirects = 10;
    static constexpr qint64 kMaxBodyBytes = UrlSession::kMaxBodyBytes;

    explicit QtNetworkBackend(QThread* callerThread)
    {
        m_manager = new QNetworkAccessManager();
        m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        m_manager->setStrictTransportSecurityEnabled(true);
        if (callerThread) {
            m_manager->moveToThread(callerThread);
        } else {
            m_thread = new QThread();
            m_thread->setObjectName(QStringLiteral("kit.url-session"));
            m_manager->moveToThread(m_thread);
            m_thread->start();
        }
    }

    void dataTask(const UrlRequest& request, const QByteArray& extraCaPem, Completion completion) override
    {
        std::unique_lock lock(m_mutex);
        QNetworkAccessManager* manager = m_manager;
        if (!manager) {
            lock.unlock();
            if (completion)
                completion(
                    std::nullopt, std::nullopt,
                    TransportError{QNetworkReply::OperationCanceledError, QStringLiteral("the session has ended")});
            return;
        }
        // Posted under the lock, so that shutdown() cannot delete the manager in between.
        QMetaObject::invokeMethod(
            manager,
            [this, manager, request, extraCaPem, completion = std::move(completion)]() mutable {
                start(manager, request, extraCaPem, std::move(completion));
            },
            Qt::QueuedConnection);
    }

    void shutdown() override
    {
        QThread* thread = nullptr;
        QNetworkAccessManager* manager = nullptr;
        {
            std::lock_guard lock(m_mutex);
            thread = std::exchange(m_thread, nullptr);
            manager = std::exchange(m_manager, nullptr);
        }
        if (!manager)
            return;
        // The manager goes on its own thread; its destructor waits for Qt's HTTP thread.
        if (manager->thread() == QThread::currentThread())
            delete manager;
        else
            QMetaObject::invokeMethod(
                manager, [manager] { delete manager; }, Qt::BlockingQueuedConnection);
        if (thread) {
            thread->quit();
            thread->wait();
            delete thread;
        }
    }

private:
    // `asked` holds the URLs this exchange has already asked, before this request (its redirects).
    void start(QNetworkAccessManager* manager, const UrlRequest& request, const QByteArray& extraCaPem,
               Completion completion, QList<QUrl> asked = {});

    // The extra CAs of a PEM text, parsed once for as long as the text stays the same (on the
    // manager's thread only).
    QList<QSslCertificate> extraCas(const QByteArray& pem)
    {
        if (pem != m_parsedPem) {
            m_parsedPem = pem;
            m_parsedCas = QSslCertificate::fromData(pem, QSsl::Pem);
        }
        return m_parsedCas;
    }

    std::mutex m_mutex;
    QThread* m_thread = nullptr;
    QNetworkAccessManager* m_manager = nullptr;
    QByteArray m_parsedPem;
    QList<QSslCertificate> m_parsedCas;
};

void QtNetworkBackend::start(QNetworkAccessManager* manager, const UrlRequest& request, const QByteArray& extraCaPem,
                             Completion completion, QList<QUrl> asked)
{
    auto task = std::make_shared<Task>();
    task->completion = std::move(completion);

    if (!request.url.isValid() || request.url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0) {
        task->finish(
            std::nullopt, std::nullopt,
            TransportError{QNetworkReply::ProtocolUnknownError, QStringLiteral("only https URLs are allowed")});
        return;
    }

    QNetworkRequest req(request.url);
    for (const auto& h : request.headers)
        req.setRawHeader(h.first, h.second);
    req.setTransferTimeout(static_cast<int>(request.timeoutSeconds * 1000.0));
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!extraCaPem.isEmpty()) {
        const QList<QSslCertificate> extra = extraCas(extraCaPem);
        if (extra.isEmpty()) {
            task->finish(std::nullopt, std::nullopt,
                         TransportError{QNetworkReply::SslHandshakeFailedError,
                                        QStringLiteral("the configured CA certificate does not parse")});
            return;
        }
        tls.addCaCertificates(extra);
    }
    req.setSslConfiguration(tls);

    QNetworkReply* reply = nullptr;
    if (request.body.isEmpty()) {
        reply = manager->sendCustomRequest(req, request.method);
    } else {
        // Unbuffered, with its length known, so Qt streams the body from the one-shot device.
        auto* body = new OneShotBody(request.body);
        req.setHeader(QNetworkRequest::ContentLengthHeader, qint64(request.body.size()));
        req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        reply = manager->sendCustomRequest(req, request.method, body);
        body->setParent(reply);
    }
    const QUrl origin = request.url;

    // When the certificate names its hosts, only those names count, never its common name.
    QObject::connect(reply, &QNetworkReply::encrypted, reply, [reply, origin, task] {
        if (!certificateNamesHost(reply->sslConfiguration().peerCertificate(), origin.host())) {
            task->forcedError = TransportError{QNetworkReply::SslHandshakeFailedError,
                                               QStringLiteral("the certificate's names do not include the host")};
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, task](qint64 received, qint64 total) {
        if (received > kMaxBodyBytes || total > kMaxBodyBytes) {
            if (!task->forcedError)
                task->forcedError = TransportError{-1, QStringLiteral("response body too large")};
            reply->abort();
        }
    });
    QObject::connect(
        reply, &QNetworkReply::finished, reply,
        [this, manager, reply, task, request, extraCaPem, asked = std::move(asked)]() mutable {
            reply->deleteLater();
            if (task->forcedError) {
                task->finish(std::nullopt, std::nullopt, task->forcedError);
                return;
            }
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (!status.isValid()) {
                task->finish(std::nullopt, std::nullopt,
                             TransportError{static_cast<int>(reply->error()), reply->errorString()});
                return;
            }
            // A redirect is followed as a new request, to the same origin only: 307 and 308 keep the
            // method and the body, the others ask with GET and no body, as browsers do.
            const QByteArray location = reply->rawHeader("Location");
            if (isRedirect(status.toInt()) && !location.isEmpty()) {
                const QUrl target = request.url.resolved(QUrl::fromEncoded(location));
                if (!target.isValid() || !sameOrigin(request.url, target)) {
                    task->finish(std::nullopt, std::nullopt,
                                 TransportError{-1, QStringLiteral("redirect to another origin refused")});
                    return;
                }
                // A URL already asked in this exchange would be asked again and again: a loop, never followed.
                asked.append(exchangeKey(request.url));
                if (asked.contains(exchangeKey(target))) {
                    task->finish(std::nullopt, std::nullopt,
                                 TransportError{-1, QStringLiteral("redirect loop refused")});
                    return;
                }
                if (asked.size() > kMaxRedirects) {
                    task->finish(std::nullopt, std::nullopt, TransportError{-1, QStringLiteral("too many redirects")});
                    return;
                }
                UrlRequest next = request;
                next.url = target;
                if (status.toInt() != 307 && status.toInt() != 308 && next.method != "HEAD") {
                    next.method = "GET";
                    next.body.clear();
                }
                start(manager, next, extraCaPem, std::move(task->completion), std::move(asked));
                task->done = true;
                return;
            }
            // After the headers: a body that ended early (connection closed before the announced length
            // or the last chunk, idle time-out) is a failure, whatever part of it arrived.
            if (endedEarly(reply->error(), status.toInt())) {
                task->finish(std::nullopt, std::nullopt,
                             TransportError{static_cast<int>(reply->error()), reply->errorString()});
                return;
            }
            const QByteArray data = reply->readAll();
            if (data.size() > kMaxBodyBytes) {
                task->finish(std::nullopt, std::nullopt, TransportError{-1, QStringLiteral("response body too large")});
                return;
            }
            HttpResponse response;
            response.statusCode = status.toInt();
            response.url = reply->url();
            for (const auto& pair : reply->rawHeaderPairs())
                response.headers.append(pair);
            task->finish(data, response, std::nullopt);
        });
}

} // namespace kit

extern "C" Q_DECL_EXPORT kit::NetworkBackend* kestrova_network_backend(QThread* callerThread)
{
    return new kit::QtNetworkBackend(callerThread); // lives as long as the process
}
