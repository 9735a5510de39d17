#pragma once

#include <QString>
#include <exception>
#include <memory>

namespace kit {
class SecKey;
} // namespace kit

// Static helpers without widgets: the message for a caught error, date texts, car-number input,
// regular-expression replacement and the loading of the service's public key. The transient message
// box is ScreenHelper::showToast.
class Helper {
public:
    Helper() = delete;

    // The characters a car number may hold.
    static const QString carNumberCharacters;

    // What a screen shows for an error its action caught: a KestrovaException case's message, and
    // "Неизвестная проблема" for anything else.
    static QString messageFor(std::exception_ptr error);

    // Seconds since 1970-01-01 00:00 UTC -> "dd.MM.yyyy HH:mm:ss" in the device's time zone.
    static QString formatTimestamp(quint64 seconds);
    // Seven calendar days before now, "yyyy-MM-dd".
    static QString weekAgoDate();
    // "yyyy-MM-dd" -> "dd MMM yyyy" in Russian; an unreadable text gives today.
    static QString formatDisplayDate(const QString& text);
    // Keeps only the car-number characters, in their order.
    static QString filterCarNumber(const QString& text);
    // Replaces every match of pattern in text by the template ("$n" is group n). A pattern that does
    // not compile leaves the text unchanged and writes a log line.
    static QString replaceAll(const QString& text, const QString& pattern, const QString& replacement);
    // PEM text of a SubjectPublicKeyInfo -> RSA public key, or null.
    static std::shared_ptr<const kit::SecKey> publicKeyFromPEM(const QString& pem);
};
