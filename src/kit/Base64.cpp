#include "kit/Base64.h"

#include <array>

namespace kit {

namespace {
constexpr std::array<signed char, 256> makeTable()
{
    std::array<signed char, 256> t{};
    for (auto& v : t)
        v = -1;
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        t[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    return t;
}
constexpr std::array<signed char, 256> kTable = makeTable();
} // namespace

std::optional<QByteArray> Base64::decodeStrict(const char* data, qsizetype size)
{
    if (size % 4 != 0)
        return std::nullopt;
    if (size == 0)
        return QByteArray();
    const auto* in = reinterpret_cast<const unsigned char*>(data);
    qsizetype padding = 0;
    if (in[size - 1] == '=')
        padding = in[size - 2] == '=' ? 2 : 1;
    QByteArray out(size / 4 * 3 - padding, Qt::Uninitialized);
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    const qsizetype full = size - (padding ? 4 : 0);
    qsizetype j = 0;
    for (qsizetype i = 0; i < full; i += 4) {
        const int a = kTable[in[i]], b = kTable[in[i + 1]], c = kTable[in[i + 2]], d = kTable[in[i + 3]];
        if ((a | b | c | d) < 0)
            return std::nullopt;
        const unsigned v = (unsigned(a) << 18) | (unsigned(b) << 12) | (unsigned(c) << 6) | unsigned(d);
        o[j++] = static_cast<unsigned char>(v >> 16);
        o[j++] = static_cast<unsigned char>(v >> 8);
        o[j++] = static_cast<unsigned char>(v);
    }
    if (padding) {
        const qsizetype i = size - 4;
        const int a = kTable[in[i]], b = kTable[in[i + 1]];
        const int c = padding == 2 ? 0 : kTable[in[i + 2]];
        if ((a | b | c) < 0)
            return std::nullopt;
        const unsigned v = (unsigned(a) << 18) | (unsigned(b) << 12) | (unsigned(c) << 6);
        o[j++] = static_cast<unsigned char>(v >> 16);
        if (padding == 1)
            o[j++] = static_cast<unsigned char>(v >> 8);
    }
    return out;
}

} // namespace kit
