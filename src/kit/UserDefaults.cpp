#include "kit/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kit {

QString UserDefaults::standardPath()
{
    const QByteArray env = qgetenv("KESTROVA_DEFAULTS_FILE");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Kestrova/KestrovaAdminPanel.conf");
}

UserDefaults& UserDefaults::standard()
{
    static UserDefaults defaults(standardPath());
    return defaults;
}

UserDefaults::UserDefaults(const QString& path) : m_path(path)
{
    const QFileInfo info(path);
    const QDir dir = info.absoluteDir();
    if (!dir.exists()) {
        // The folder the store lives in is made owner-only from the start; its parents are the user's.
        QDir().mkpath(QFileInfo(dir.absolutePath()).absolutePath());
        ::mkdir(QFile::encodeName(dir.absolutePath()).constData(), S_IRWXU);
    }
    // QSettings writes through a new file that takes the old one's permissions, and 0644 when there
    // was none: an owner-only empty file made here first means no write is ever readable by others.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0)
        ::close(fd);
    secureFile();
    m_settings = std::make_unique<QSettings>(path, QSettings::NativeFormat);
}

UserDefaults::~UserDefaults() = default;

std::optional<QString> UserDefaults::string(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    const QVariant v = m_settings->value(key);
    if (!v.isValid() || v.metaType().id() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

void UserDefaults::setString(const QString& key, const QString& value)
{
    QMutexLocker lock(&m_mutex);
    m_settings->setValue(key, value);
}

bool UserDefaults::boolValue(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    const QVariant v = m_settings->value(key);
    if (!v.isValid())
        return false;
    // The native format stores booleans as the texts "true" and "false".
    if (v.metaType().id() == QMetaType::QString)
        return v.toString() == QStringLiteral("true") || v.toString() == QStringLiteral("1");
    return v.toBool();
}

void UserDefaults::setBool(const QString& key, bool value)
{
    QMutexLocker lock(&m_mutex);
    m_settings->setValue(key, value);
}

bool UserDefaults::contains(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->contains(key);
}

bool UserDefaults::synchronize()
{
    QMutexLocker lock(&m_mutex);
    m_settings->sync();
    secureFile();
    return m_settings->status() == QSettings::NoError;
}

void UserDefaults::reload()
{
    QMutexLocker lock(&m_mutex);
    m_settings->sync();
    m_settings = std::make_unique<QSettings>(m_path, QSettings::NativeFormat);
}

void UserDefaults::secureFile() const
{
    if (QFile::exists(m_path))
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace kit
