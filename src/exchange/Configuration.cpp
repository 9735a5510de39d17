#include "exchange/Configuration.h"

#include "exchange/Constants.h"
#include "exchange/Helper.h"
#include "kit/Log.h"
#include "kit/SecKey.h"
#include "kit/UrlSession.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {
constexpr qint64 kMaxConfigBytes = 1024 * 1024;

bool validHost(const QString& host)
{
    // host or host:port, nothing that could change the path of the URL.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9.-]+(:[0-9]{1,5})?$|^\\[[0-9A-Fa-f:.]+\\](:[0-9]{1,5})?$"));
    return re.match(host).hasMatch();
}
} // namespace

Configuration& Configuration::current()
{
    static Configuration* configuration = new Configuration();
    return *configuration;
}

Configuration::Configuration()
{
    reset();
}

void Configuration::reset()
{
    {
        QMutexLocker lock(&m_mutex);
        m_apiHost = Constants::defaultApiHost();
        m_publicKeyPEM = Constants::defaultPublicKeyPEM();
        m_cas.clear();
        m_keyLoaded = false;
        m_key.reset();
    }
    kit::UrlSession::shared().setExtraCaCertificates({});
}

bool Configuration::loadFromArguments(const QStringList& arguments, QString* error)
{
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (a == QStringLiteral("--config")) {
            if (i + 1 >= arguments.size()) {
                if (error)
                    *error = QStringLiteral("--config needs a file name");
                return false;
            }
            return loadFile(arguments.at(i + 1), error);
        }
        if (a.startsWith(QStringLiteral("--config=")))
            return loadFile(a.mid(9), error);
    }
    const QByteArray env = qgetenv("KESTROVA_CONFIG");
    if (!env.isEmpty())
        return loadFile(QString::fromLocal8Bit(env), error);
    return true;
}

bool Configuration::loadFile(const QString& path, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("configuration %1: %2").arg(path, why);
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    if (file.size() > kMaxConfigBytes)
        return fail(QStringLiteral("file too large"));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!doc.isObject())
        return fail(QStringLiteral("not a JSON object"));
    const QJsonObject o = doc.object();

    QString host = Constants::defaultApiHost();
    QString pem = Constants::defaultPublicKeyPEM();
    QList<QSslCertificate> cas;
    if (o.contains(QStringLiteral("api_host"))) {
        host = o.value(QStringLiteral("api_host")).toString();
        if (!validHost(host))
            return fail(QStringLiteral("\"api_host\" must be host or host:port"));
    }
    if (o.contains(QStringLiteral("public_key_pem")))
        pem = o.value(QStringLiteral("public_key_pem")).toString();
    if (o.contains(QStringLiteral("ca_certificate_pem"))) {
        cas = QSslCertificate::fromData(o.value(QStringLiteral("ca_certificate_pem")).toString().toUtf8(), QSsl::Pem);
        if (cas.isEmpty())
            return fail(QStringLiteral("\"ca_certificate_pem\" holds no certificate"));
    }
    setApiHost(host);
    setPublicKeyPEM(pem);
    setCaCertificates(cas);
    return true;
}

QString Configuration::apiHost() const
{
    QMutexLocker lock(&m_mutex);
    return m_apiHost;
}

void Configuration::setApiHost(const QString& host)
{
    QMutexLocker lock(&m_mutex);
    m_apiHost = host;
}

QString Configuration::publicKeyPEM() const
{
    QMutexLocker lock(&m_mutex);
    return m_publicKeyPEM;
}

void Configuration::setPublicKeyPEM(const QString& pem)
{
    QMutexLocker lock(&m_mutex);
    m_publicKeyPEM = pem;
    m_keyLoaded = false;
    m_key.reset();
}

QList<QSslCertificate> Configuration::caCertificates() const
{
    QMutexLocker lock(&m_mutex);
    return m_cas;
}

void Configuration::setCaCertificates(const QList<QSslCertificate>& cas)
{
    {
        QMutexLocker lock(&m_mutex);
        m_cas = cas;
    }
    kit::UrlSession::shared().setExtraCaCertificates(cas);
}

QString Configuration::baseUrl() const
{
    return QStringLiteral("https://") + apiHost() + Constants::apiBasePath();
}

std::shared_ptr<const kit::SecKey> Configuration::publicKey() const
{
    QMutexLocker lock(&m_mutex);
    if (!m_keyLoaded) {
        m_keyLoaded = true;
        m_key = Helper::publicKeyFromPEM(m_publicKeyPEM);
        if (!m_key)
            kit::Log::write(QStringLiteral("the service's public key does not load: no signed answer will be trusted"));
    }
    return m_key;
}
