#pragma once

#include <QByteArray>
#include <optional>

namespace kit {

// Standard base64 (RFC 4648 alphabet, "=" padding to a multiple of four), no other characters
// allowed: no white space, no line breaks, no URL-safe letters.
class Base64 {
public:
    static std::optional<QByteArray> decodeStrict(const char* data, qsizetype size);
    static std::optional<QByteArray> decodeStrict(const QByteArray& text);
    // Decodes in the text's own buffer when nothing else shares it.
    static std::optional<QByteArray> decodeStrict(QByteArray&& text);
};

} // namespace kit
