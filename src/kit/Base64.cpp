#include "kit/Base64.h"

namespace kit {

namespace {

// Qt's decoder, told to abort, refuses foreign characters and a "=" anywhere but at the end of a
// text whose length is a multiple of four; a text without "=" may have any length, so the length
// rule is checked here.
std::optional<QByteArray> checked(QByteArray::FromBase64Result result)
{
    if (!result)
        return std::nullopt;
    return std::move(result.decoded);
}

} // namespace

std::optional<QByteArray> Base64::decodeStrict(const char* data, qsizetype size)
{
    if (size % 4 != 0)
        return std::nullopt;
    return checked(
        QByteArray::fromBase64Encoding(QByteArray::fromRawData(data, size), QByteArray::AbortOnBase64DecodingErrors));
}

std::optional<QByteArray> Base64::decodeStrict(const QByteArray& text)
{
    return decodeStrict(text.constData(), text.size());
}

std::optional<QByteArray> Base64::decodeStrict(QByteArray&& text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    return checked(QByteArray::fromBase64Encoding(std::move(text), QByteArray::AbortOnBase64DecodingErrors));
}

} // namespace kit
