#include "exchange/EnvelopeReader.h"

#include "kit/Base64.h"

#include <QSet>
#include <cstring>
#include <limits>

namespace {

class Scanner {
public:
    explicit Scanner(const QByteArray& b) : p(b.constData()), end(b.constData() + b.size()) {}

    void skipSpace()
    {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            ++p;
    }
    bool eat(char c)
    {
        skipSpace();
        if (p < end && *p == c) {
            ++p;
            return true;
        }
        return false;
    }
    bool atEnd()
    {
        skipSpace();
        return p == end;
    }
    char peek()
    {
        skipSpace();
        return p < end ? *p : '\0';
    }
    // A string of printable ASCII without escapes; the view excludes the quotes.
    bool plainString(const char*& start, qsizetype& length)
    {
        if (!eat('"'))
            return false;
        start = p;
        while (p < end) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c == '"') {
                length = p - start;
                ++p;
                return true;
            }
            if (c == '\\' || c < 0x20 || c > 0x7e)
                return false;
            ++p;
        }
        return false;
    }
    // Up to the next quote, for a text that the caller checks character by character itself;
    // a backslash inside gives up.
    bool rawString(const char*& start, qsizetype& length)
    {
        if (!eat('"'))
            return false;
        const void* quote = std::memchr(p, '"', static_cast<size_t>(end - p));
        if (!quote)
            return false;
        const char* q = static_cast<const char*>(quote);
        if (std::memchr(p, '\\', static_cast<size_t>(q - p)))
            return false;
        start = p;
        length = q - p;
        p = q + 1;
        return true;
    }
    // -?(0|[1-9][0-9]*) within qint64; fractions and exponents are left to the general parser.
    bool wholeNumber(qint64& out)
    {
        skipSpace();
        bool negative = false;
        if (p < end && *p == '-') {
            negative = true;
            ++p;
        }
        if (p >= end || *p < '0' || *p > '9')
            return false;
        if (*p == '0' && p + 1 < end && p[1] >= '0' && p[1] <= '9')
            return false;
        unsigned long long v = 0;
        int digits = 0;
        while (p < end && *p >= '0' && *p <= '9') {
            v = v * 10 + unsigned(*p - '0');
            if (++digits > 18)
                return false;
            ++p;
        }
        if (p < end && (*p == '.' || *p == 'e' || *p == 'E'))
            return false;
        out = negative ? -static_cast<qint64>(v) : static_cast<qint64>(v);
        return true;
    }
    bool word(const char* w)
    {
        skipSpace();
        const size_t n = std::strlen(w);
        if (static_cast<size_t>(end - p) < n || std::memcmp(p, w, n) != 0)
            return false;
        p += n;
        return true;
    }

private:
    const char* p;
    const char* end;
};

} // namespace

std::optional<EnvelopeReader::Result> EnvelopeReader::readFlat(const QByteArray& body)
{
    Scanner s(body);
    Result result;
    QSet<QByteArray> keys;
    if (!s.eat('{'))
        return std::nullopt;
    if (s.eat('}'))
        return s.atEnd() ? std::optional<Result>(result) : std::nullopt;
    for (;;) {
        const char* keyStart = nullptr;
        qsizetype keyLength = 0;
        if (!s.plainString(keyStart, keyLength) || !s.eat(':'))
            return std::nullopt;
        const QByteArray key(keyStart, keyLength);
        if (keys.contains(key))
            return std::nullopt;
        keys.insert(key);
        const QString name = QString::fromLatin1(key);

        const char c = s.peek();
        if (key == "data" && c != '"')
            return std::nullopt; // unusual; the general parser decides
        if (key == "data") {
            // The base64 decoder checks every character, so the text needs no scan of its own.
            const char* start = nullptr;
            qsizetype length = 0;
            if (!s.rawString(start, length))
                return std::nullopt;
            auto decoded = kit::Base64::decodeStrict(start, length);
            if (!decoded)
                return std::nullopt;
            result.payload = std::move(*decoded);
        } else if (c == '"') {
            const char* start = nullptr;
            qsizetype length = 0;
            if (!s.plainString(start, length))
                return std::nullopt;
            result.object.insert(name, QString::fromLatin1(start, length));
        } else if (c == 't') {
            if (!s.word("true"))
                return std::nullopt;
            result.object.insert(name, true);
        } else if (c == 'f') {
            if (!s.word("false"))
                return std::nullopt;
            result.object.insert(name, false);
        } else if (c == 'n') {
            if (!s.word("null"))
                return std::nullopt;
            result.object.insert(name, QJsonValue::Null);
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            qint64 n = 0;
            if (!s.wholeNumber(n))
                return std::nullopt;
            result.object.insert(name, n);
        } else {
            return std::nullopt;
        }
        if (s.eat(','))
            continue;
        if (s.eat('}'))
            break;
        return std::nullopt;
    }
    if (!s.atEnd())
        return std::nullopt;
    return result;
}
