/*
 * Wraps OpenSSL's random generator. hex and password both draw through bytes, which throws on
 * failure, so neither returns a partly random value.
 */
#include "Random.h"

#include <openssl/rand.h>

#include <stdexcept>

namespace Random {

QByteArray bytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), count) != 1)
        throw std::runtime_error("random generator failed");
    return out;
}

QString hex(int count)
{
    return QString::fromLatin1(bytes(count).toHex());
}

QString password(int length)
{
    static constexpr char alphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    constexpr unsigned size = sizeof(alphabet) - 1;
    // Rejection sampling keeps every character equally likely.
    constexpr unsigned limit = 256 - (256 % size);
    QString out;
    while (out.size() < length) {
        const QByteArray chunk = bytes(length * 2);
        for (char c : chunk) {
            const unsigned v = static_cast<unsigned char>(c);
            // With 56 characters the limit is 224, so each one is reached by exactly four byte
            // values; 60 % 56 picks index 4. Accepting 224 to 255 would favour the first 32.
            // Dropped bytes are made up for by another chunk if needed.
            if (v >= limit)
                continue;
            out.append(QLatin1Char(alphabet[v % size]));
            if (out.size() == length)
                break;
        }
    }
    return out;
}

} // namespace Random
