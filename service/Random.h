#pragma once

#include <QByteArray>
#include <QString>

// Secrets and identifiers come from OpenSSL's generator; nothing here is predictable.
namespace Random {

QByteArray bytes(int count);
// Lower-case hex of `count` random bytes (16 bytes -> 32 characters, 128 bits).
QString hex(int count = 16);
// A password a person can type: letters and digits without look-alikes.
QString password(int length = 12);

} // namespace Random
