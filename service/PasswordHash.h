#pragma once

#include <QByteArray>
#include <QString>

// Salted PBKDF2-HMAC-SHA256. The iteration count is stored with each hash, so it can be raised
// later without invalidating existing accounts.
struct PasswordHash {
    QByteArray salt;
    QByteArray hash;
    int iterations = 0;

    static constexpr int defaultIterations = 600000;

    static PasswordHash make(const QString& password, int iterations = defaultIterations);
    bool matches(const QString& password) const;
    // Spends the same time as a real check of `iterations` rounds; used when the login is unknown.
    static void burn(const QString& password, int iterations = defaultIterations);
};
