#include "kit/UrlSession.h"

#include "kit/NetworkBackend.h"
#include "kit/TlsLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QThread>

#include <atomic>

namespace kit {

namespace {

constexpr int kOperationCanceled = 5; // QNetworkReply::OperationCanceledError

std::atomic<bool> g_networkLoaded{false};

// Where the network module is: beside the installed programs (lib/kestrova below the prefix), or,
// for a program that runs from the build tree, where the build put it.
QString networkModulePath()
{
    const QString programDir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    const QString installed = QDir(programDir).filePath(QStringLiteral(KESTROVA_NETWORK_MODULE_FROM_BINDIR));
    if (QFileInfo::exists(installed))
        return installed;
    const QString buildDir = QDir(QStringLiteral(KESTROVA_BUILD_DIR)).canonicalPath();
    if (!buildDir.isEmpty() && (programDir == buildDir || programDir.startsWith(buildDir + u'/')))
        return QStringLiteral(KESTROVA_NETWORK_MODULE_IN_BUILD);
    return installed;
}

} // namespace

UrlSession& UrlSession::shared()
{
    static UrlSession* session = new UrlSession(); // lives to the end of the process
    return *session;
}

UrlSession::UrlSession() = default;

UrlSession::~UrlSession() = default;

bool UrlSession::networkLoaded()
{
    return g_networkLoaded.load();
}

NetworkBackend* UrlSession::backend(QString* error)
{
    // Loaded once, with the first request; the module stays for the rest of the process.
    if (!m_loadTried) {
        m_loadTried = true;
        TlsLibrary::keepUntilExit(); // before Qt's TLS first sets OpenSSL up, should it not be yet
        QLibrary module(networkModulePath());
        const auto factory =
            module.load()
                ? reinterpret_cast<KestrovaNetworkBackendFactory>(module.resolve(KESTROVA_NETWORK_BACKEND_FACTORY))
                : nullptr;
        if (factory) {
            m_backend = factory(m_callerThread);
            g_networkLoaded = true;
        } else {
            m_loadError = QStringLiteral("the network module does not load: ") + module.errorString();
            qWarning("kit: %s", qPrintable(m_loadError));
        }
    }
    if (!m_backend)
        *error = m_loadError;
    return m_backend;
}

void UrlSession::useCurrentThread()
{
    std::lock_guard lock(m_mutex);
    if (!m_loadTried)
        m_callerThread = QThread::currentThread();
}

void UrlSession::shutdown()
{
    NetworkBackend* backend = nullptr;
    {
        std::lock_guard lock(m_mutex);
        m_shutDown = true;
        backend = m_backend;
    }
    if (backend)
        backend->shutdown();
}

void UrlSession::setExtraCaCertificatesPem(const QByteArray& pem)
{
    std::lock_guard lock(m_mutex);
    m_extraCaPem = pem;
}

QByteArray UrlSession::extraCaCertificatesPem() const
{
    std::lock_guard lock(m_mutex);
    return m_extraCaPem;
}

void UrlSession::dataTask(const UrlRequest& request, Completion completion)
{
    NetworkBackend* ready = nullptr;
    QByteArray extraCaPem;
    std::optional<TransportError> refused;
    {
        std::lock_guard lock(m_mutex);
        QString error;
        if (m_shutDown)
            refused = TransportError{kOperationCanceled, QStringLiteral("the session has ended")};
        else if (!(ready = backend(&error)))
            refused = TransportError{-1, error};
        extraCaPem = m_extraCaPem;
    }
    if (refused) {
        if (completion)
            completion(std::nullopt, std::nullopt, refused);
        return;
    }
    ready->dataTask(request, extraCaPem, std::move(completion));
}

} // namespace kit
