#include "kit/UrlSession.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QThread>
#include <memory>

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

} // namespace

UrlSession& UrlSession::shared()
{
    static UrlSession* session = new UrlSession(); // lives to the end of the process
    return *session;
}

UrlSession::UrlSession() = default;

UrlSession::~UrlSession()
{
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
    }
}

QNetworkAccessManager* UrlSession::manager()
{
    // The network thread starts with the first request, not when the session is first named.
    std::lock_guard lock(m_mutex);
    if (!m_manager) {
        m_thread = new QThread();
        m_thread->setObjectName(QStringLiteral("kit.url-session"));
        m_manager = new QNetworkAccessManager();
        m_manager->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
        m_manager->setStrictTransportSecurityEnabled(true);
        m_manager->moveToThread(m_thread);
        m_thread->start();
    }
    return m_manager;
}

void UrlSession::setExtraCaCertificates(const QList<QSslCertificate>& cas)
{
    std::lock_guard lock(m_mutex);
    m_extraCas = cas;
}

QList<QSslCertificate> UrlSession::extraCaCertificates() const
{
    std::lock_guard lock(m_mutex);
    return m_extraCas;
}

void UrlSession::dataTask(const UrlRequest& request, Completion completion)
{
    QMetaObject::invokeMethod(
        manager(),
        [this, request, completion = std::move(completion)]() mutable { start(request, std::move(completion)); },
        Qt::QueuedConnection);
}

void UrlSession::start(const UrlRequest& request, Completion completion)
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
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QList<QSslCertificate> extra = extraCaCertificates();
    if (!extra.isEmpty())
        tls.addCaCertificates(extra);
    req.setSslConfiguration(tls);

    QNetworkReply* reply = manager()->sendCustomRequest(req, request.method, request.body);
    const QUrl origin = request.url;

    // When the certificate names its hosts, only those names count, never its common name.
    QObject::connect(reply, &QNetworkReply::encrypted, reply, [reply, origin, task] {
        if (!certificateNamesHost(reply->sslConfiguration().peerCertificate(), origin.host())) {
            task->forcedError = TransportError{QNetworkReply::SslHandshakeFailedError,
                                               QStringLiteral("the certificate's names do not include the host")};
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, origin, task](const QUrl& target) {
        if (sameOrigin(origin, target)) {
            Q_EMIT reply->redirectAllowed();
        } else {
            task->forcedError = TransportError{-1, QStringLiteral("redirect to another origin refused")};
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
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, task]() {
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
