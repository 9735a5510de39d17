#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <memory>

namespace kit {
class SecKey;
}

// Where the service is and how its answers are trusted: the API host, the service's public key
// and an optional extra certificate authority for TLS. Compiled-in defaults come from Constants;
// a configuration file (JSON: "api_host", "public_key_pem", "ca_certificate_pem") overrides them.
class Configuration {
public:
    static Configuration& current();

    // The file to read: the one given on the command line (--config), else the one KESTROVA_CONFIG
    // names; empty when neither is given.
    static QString chosenFile(const QString& given);
    // Reads chosenFile(given), if there is one. Returns false with a reason when it cannot be used.
    bool load(const QString& given, QString* error);
    // The configuration kept for the user when none is named: $XDG_CONFIG_HOME/kestrova/client.json.
    static QString userFile();
    // Reads userFile(). Without that file the compiled-in defaults serve when they carry a service key;
    // otherwise (and when the file cannot be used) false with what is missing.
    bool loadUserFile(QString* error);
    // Checks the file as loadFile does and, when it can be used, copies it to userFile() (owner-only,
    // in an owner-only folder) and uses it.
    bool install(const QString& path, QString* error);
    bool loadFile(const QString& path, QString* error);
    // The same for the text of a file; `path` only names it in the reason.
    bool loadContent(const QByteArray& content, const QString& path, QString* error);
    // Back to the compiled-in defaults.
    void reset();

    QString apiHost() const;
    void setApiHost(const QString& host);
    QString publicKeyPEM() const;
    void setPublicKeyPEM(const QString& pem);
    // The extra CA certificates as PEM text (empty: none); they are parsed when the network is
    // first used, not here.
    QByteArray caCertificatesPem() const;
    void setCaCertificatesPem(const QByteArray& pem);

    // "https://" + host + base path.
    QString baseUrl() const;
    // The service's key, loaded once per configured PEM; null when it does not load (then no
    // payload is ever trusted; the reason is written to the log once).
    std::shared_ptr<const kit::SecKey> publicKey() const;

private:
    Configuration();
    mutable QMutex m_mutex;
    QString m_apiHost;
    QString m_publicKeyPEM;
    QByteArray m_caPem;
    mutable bool m_keyLoaded = false;
    mutable std::shared_ptr<const kit::SecKey> m_key;
};
