#pragma once

#include <QString>

namespace kit {

// The desktop's secret service (GNOME Keyring, KWallet, any org.freedesktop.secrets) through
// QtKeychain, asked synchronously. Each entry is a text under a key, within the application's service
// name. A store that cannot be reached answers `unavailable`; the caller then keeps the secret
// elsewhere.
class SecretStore {
public:
    enum class Status { unavailable, ok, notFound };
    struct Secret {
        Status status = Status::unavailable;
        QString text;
    };

    // The desktop's store, under the service name "Kestrova".
    static SecretStore& standard();

    virtual ~SecretStore() = default;

    virtual Secret read(const QString& key);
    virtual Status write(const QString& key, const QString& text);
    // `ok` also when there was no such entry.
    virtual Status remove(const QString& key);

protected:
    SecretStore() = default;
};

} // namespace kit
