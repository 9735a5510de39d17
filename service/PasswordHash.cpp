/*
 * Turns passwords into salted hashes and checks them. make, matches and burn all go through
 * derive, so a real check and a burned one cost the same for equal iteration counts.
 */
#include "PasswordHash.h"

#include "Random.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <stdexcept>

namespace {

QByteArray derive(const QString& password, const QByteArray& salt, int iterations)
{
    // A separate UTF-8 copy that is wiped below before the result is tested, so it is cleared on
    // failure too.
    QByteArray utf8 = password.toUtf8();
    QByteArray out(32, Qt::Uninitialized);
    const int ok = PKCS5_PBKDF2_HMAC(utf8.constData(), static_cast<int>(utf8.size()),
                                     reinterpret_cast<const unsigned char*>(salt.constData()),
                                     static_cast<int>(salt.size()), iterations, EVP_sha256(),
                                     static_cast<int>(out.size()), reinterpret_cast<unsigned char*>(out.data()));
    OPENSSL_cleanse(utf8.data(), static_cast<size_t>(utf8.size()));
    if (ok != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}

} // namespace

PasswordHash PasswordHash::make(const QString& password, int iterations)
{
    PasswordHash h;
    h.salt = Random::bytes(16);
    h.iterations = iterations;
    h.hash = derive(password, h.salt, iterations);
    return h;
}

bool PasswordHash::matches(const QString& password) const
{
    // Rejects a default-constructed record, whose iteration count is 0, and guarantees the 32
    // bytes that the comparison reads.
    if (iterations <= 0 || salt.isEmpty() || hash.size() != 32)
        return false;
    const QByteArray candidate = derive(password, salt, iterations);
    // Compares in constant time, so the duration does not show how many leading bytes agree.
    return CRYPTO_memcmp(candidate.constData(), hash.constData(), static_cast<size_t>(hash.size())) == 0;
}

void PasswordHash::burn(const QString& password, int iterations)
{
    static const QByteArray salt = Random::bytes(16);
    (void)derive(password, salt, iterations);
}
