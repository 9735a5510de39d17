#include "exchange/Configuration.h"

#include "exchange/Constants.h"
#include "exchange/Helper.h"
#include "kit/Base64.h"
#include "kit/Log.h"
#include "kit/SecKey.h"
#include "kit/UrlSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qint64 kMaxConfigBytes = 1024 * 1024;

QString tr(const char* text)
{
    return QCoreApplication::translate("Configuration", text);
}

bool validHost(const QString& host)
{
    // host or host:port (1 to 65535), nothing that could change the path of the URL; the whole text,
    // a trailing line break included.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(
        QStringLiteral("(?:[A-Za-z0-9.-]+|\\[[0-9A-Fa-f:.]+\\])(?::([0-9]{1,5}))?")));
    const QRegularExpressionMatch match = re.match(host);
    if (!match.hasMatch())
        return false;
    if (match.capturedLength(1) == 0)
        return true;
    const int port = match.captured(1).toInt();
    return port >= 1 && port <= 65535;
}

// Whether the text holds a PEM certificate block whose body is base64 of a DER structure. The
// certificate itself is parsed with the network stack, when the first request loads it.
bool holdsPemCertificate(const QByteArray& pem)
{
    static const QByteArray begin = QByteArrayLiteral("-----BEGIN CERTIFICATE-----");
    static const QByteArray end = QByteArrayLiteral("-----END CERTIFICATE-----");
    for (qsizetype from = pem.indexOf(begin); from >= 0; from = pem.indexOf(begin, from + 1)) {
        const qsizetype bodyFrom = from + begin.size();
        const qsizetype to = pem.indexOf(end, bodyFrom);
        if (to < 0)
            return false;
        QByteArray body = pem.mid(bodyFrom, to - bodyFrom);
        body.replace('\r', QByteArray())
            .replace('\n', QByteArray())
            .replace(' ', QByteArray())
            .replace('\t', QByteArray());
        const auto der = kit::Base64::decodeStrict(body);
        if (der && der->size() > 2 && der->at(0) == '\x30')
            return true;
    }
    return false;
}
} // namespace

Configuration& Configuration::current()
{
    // Never deleted, so the object stays usable while other threads or static destructors still
    // run at exit.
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
        m_caPem.clear();
        m_keyLoaded = false;
        m_key.reset();
    }
    kit::UrlSession::shared().setExtraCaCertificatesPem({});
}

QString Configuration::chosenFile(const QString& given)
{
    if (!given.isEmpty())
        return given;
    return QString::fromLocal8Bit(qgetenv("KESTROVA_CONFIG"));
}

bool Configuration::load(const QString& given, QString* error)
{
    const QString file = chosenFile(given);
    // With no file named this succeeds, and the settings stay as they are; they are not reset.
    return file.isEmpty() || loadFile(file, error);
}

QString Configuration::userFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/kestrova/client.json");
}

bool Configuration::loadUserFile(QString* error)
{
    const QString path = userFile();
    if (QFileInfo::exists(path))
        return loadFile(path, error);
    if (!Constants::defaultPublicKeyPEM().isEmpty())
        return true;
    if (error)
        *error = tr("нет файла конфигурации %1: программа не знает, где служба и каким ключом она подписывает "
                    "ответы")
                     .arg(path);
    return false;
}

bool Configuration::install(const QString& path, QString* error)
{
    QFile source(path);
    if (!QFileInfo(path).isFile() || !source.open(QIODevice::ReadOnly))
        return loadFile(path, error); // the same reason as --config gives
    const QByteArray content = source.read(kMaxConfigBytes + 1);
    if (!loadContent(content, path, error))
        return false;
    const QString target = userFile();
    const QString folder = QFileInfo(target).absolutePath();
    auto fail = [&](const QString& why) {
        if (error)
            *error = tr("конфигурация %1: %2").arg(target, why);
        return false;
    };
    if (!QDir().mkpath(folder) || ::chmod(QFile::encodeName(folder).constData(), S_IRWXU) != 0)
        return fail(tr("папку не удалось создать"));
    // Written beside the target, owner-only from its first byte, then put in its place.
    const QByteArray next = QFile::encodeName(target + QStringLiteral(".new"));
    const int fd = ::open(next.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    bool written = fd >= 0 && ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    for (qsizetype done = 0; written && done < content.size();) {
        const ssize_t n = ::write(fd, content.constData() + done, size_t(content.size() - done));
        written = n > 0;
        done += n > 0 ? n : 0;
    }
    if (fd >= 0)
        written = ::close(fd) == 0 && written;
    if (!written || ::rename(next.constData(), QFile::encodeName(target).constData()) != 0) {
        ::unlink(next.constData());
        return fail(tr("файл не удалось записать"));
    }
    return true;
}

bool Configuration::loadFile(const QString& path, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = tr("конфигурация %1: %2").arg(path, why);
        return false;
    };
    QFile file(path);
    if (!QFileInfo::exists(path))
        return fail(tr("файл не найден"));
    // isFile is tested before open, so a directory or a pipe is refused without being opened.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return fail(tr("файл не читается"));
    if (file.size() > kMaxConfigBytes)
        return fail(tr("файл больше 1 МБ"));
    // One byte over the limit is requested, so a file that grew after the size check still shows
    // as too large in loadContent, while the read stays bounded.
    return loadContent(file.read(kMaxConfigBytes + 1), path, error);
}

bool Configuration::loadContent(const QByteArray& content, const QString& path, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = tr("конфигурация %1: %2").arg(path, why);
        return false;
    };
    if (content.size() > kMaxConfigBytes)
        return fail(tr("файл больше 1 МБ"));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(content, &parseError);
    if (!doc.isObject())
        return fail(tr("это не объект JSON"));
    const QJsonObject o = doc.object();

    QString host = Constants::defaultApiHost();
    QString pem = Constants::defaultPublicKeyPEM();
    QByteArray cas;
    if (o.contains(QStringLiteral("api_host"))) {
        host = o.value(QStringLiteral("api_host")).toString();
        if (!validHost(host))
            return fail(tr("\"api_host\" должен иметь вид хост или хост:порт"));
    }
    if (o.contains(QStringLiteral("public_key_pem")))
        pem = o.value(QStringLiteral("public_key_pem")).toString();
    if (o.contains(QStringLiteral("ca_certificate_pem"))) {
        cas = o.value(QStringLiteral("ca_certificate_pem")).toString().toUtf8();
        if (!holdsPemCertificate(cas))
            return fail(tr("в \"ca_certificate_pem\" нет сертификата"));
    }
    setApiHost(host);
    setPublicKeyPEM(pem);
    setCaCertificatesPem(cas);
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
    // The cached key must go together with its PEM, or publicKey() would keep returning the old
    // one. Callers already holding the old key keep it alive through their shared pointer.
    m_keyLoaded = false;
    m_key.reset();
}

QByteArray Configuration::caCertificatesPem() const
{
    QMutexLocker lock(&m_mutex);
    return m_caPem;
}

void Configuration::setCaCertificatesPem(const QByteArray& pem)
{
    {
        QMutexLocker lock(&m_mutex);
        m_caPem = pem;
    }
    kit::UrlSession::shared().setExtraCaCertificatesPem(pem);
}

QString Configuration::baseUrl() const
{
    // apiHost() takes the mutex, which is not recursive, so this must not be called with m_mutex
    // held.
    return QStringLiteral("https://") + apiHost() + Constants::apiBasePath();
}

std::shared_ptr<const kit::SecKey> Configuration::publicKey() const
{
    QMutexLocker lock(&m_mutex);
    if (!m_keyLoaded) {
        // Set before the attempt, so a PEM that fails is not parsed and logged again on each call;
        // a null m_key alone could not tell "failed" from "not tried".
        m_keyLoaded = true;
        m_key = Helper::publicKeyFromPEM(m_publicKeyPEM);
        if (!m_key)
            kit::Log::write(QStringLiteral("the service's public key does not load: no signed answer will be trusted"));
    }
    return m_key;
}
