#pragma once

#include <QMutex>
#include <QString>
#include <memory>
#include <optional>

class QSettings;

namespace kit {

// The per-application key-value store (QSettings, native format, owner-only file).
// The file is KESTROVA_DEFAULTS_FILE when set, otherwise Kestrova/KestrovaAdminPanel.conf
// in the user's configuration folder.
class UserDefaults {
public:
    static UserDefaults& standard();
    // The file of the standard store, as it will be opened.
    static QString standardPath();

    explicit UserDefaults(const QString& path);
    ~UserDefaults();

    std::optional<QString> string(const QString& key) const; // none when absent or not a text
    void setString(const QString& key, const QString& value);
    bool boolValue(const QString& key) const; // false when absent
    void setBool(const QString& key, bool value);
    bool contains(const QString& key) const;
    // Writes through to disk now; true on success.
    bool synchronize();
    // Forgets cached values and re-reads the file (another process may have written it).
    void reload();

    QString path() const { return m_path; }

private:
    void secureFile() const;
    QString m_path;
    mutable QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
};

} // namespace kit
