/*
 * Parses a flat JSON object in one forward pass, without building a document first. readFlat
 * drives a Scanner over the body: it reads a key, looks at the next character to choose the reader
 * for the value and stores the result, while the base64 of "data" is decoded straight into the
 * payload. The Scanner's readers share one cursor and report failure by returning false. After a
 * failure the cursor may stand anywhere, so readFlat stops at once, returns nullopt and drops the
 * partly filled result.
 */
#include "exchange/EnvelopeReader.h"

#include "kit/Base64.h"

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// Gives 0 to 15 for a hex digit in either case and -1 for another character, which hex4 tests for.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Holds two pointers into the byte array and no copy, so the array must outlive the Scanner and
// must not change while plain views into it are in use.
class Scanner {
public:
    explicit Scanner(const QByteArray& b) : p(b.constData()), end(b.constData() + b.size()) {}

    void skipSpace()
    {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            ++p;
    }
    // Moves past c only when c is there; otherwise just white space is skipped, so readFlat can
    // try one character after another.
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
        // The end reads as a zero character, which starts no kind of value in readFlat, so a body
        // cut off after a colon ends in nullopt.
        return p < end ? *p : '\0';
    }

    // A JSON text as the general parser reads it: UTF-8 between the quotes, with the escapes
    // \" \\ \/ \b \f \n \r \t and \uXXXX (each one UTF-16 unit, so a pair makes one character
    // and a lone surrogate stays as it is). Control characters, malformed UTF-8 and other escapes
    // give up.
    // A text that is plain ASCII without escapes is left in the body: plain views it and out
    // stays untouched.
    bool text(QString& out, QLatin1StringView& plain)
    {
        if (!eat('"'))
            return false;
        const char* run = p; // the current stretch without escapes
        bool ascii = true;
        bool escaped = false;
        // A null plain tells the caller that the text is in out. Both are reset first because
        // readFlat passes the same variables again for each member.
        plain = QLatin1StringView();
        out.clear();
        for (;;) {
            if (p == end)
                return false;
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c == '"' && ascii && !escaped) {
                // For an empty text this view has length 0 but a non-null pointer, so isNull still
                // tells it from a text that was put in out.
                plain = QLatin1StringView(run, p - run);
                ++p;
                return true;
            }
            if (c == '"' || c == '\\') {
                escaped = true;
                // Flushes the stretch before an escape or the closing quote. For a\nb the first
                // flush adds a, escape adds the line break, and the closing quote flushes b.
                if (!appendRun(out, run, ascii))
                    return false;
                if (c == '"') {
                    ++p;
                    return true;
                }
                ++p;
                if (!escape(out))
                    return false;
                run = p;
                // Each stretch is judged anew. A backslash byte cannot occur inside a multi-byte
                // UTF-8 character, so cutting there splits no valid character.
                ascii = true;
                continue;
            }
            if (c < 0x20)
                return false;
            if (c >= 0x80)
                ascii = false;
            ++p;
        }
    }

    // "data": its base64 text, unescaped only when it has escapes, then decoded strictly.
    bool base64Text(QByteArray& decoded)
    {
        if (!eat('"'))
            return false;
        const void* quote = std::memchr(p, '"', static_cast<size_t>(end - p));
        if (!quote)
            return false;
        const char* q = static_cast<const char*>(quote);
        // With no backslash before it, the first quote found must be the closing one. Otherwise it
        // may be an escaped quote, so the slower path below looks for the real end itself and uses
        // q only to size its buffer.
        if (!std::memchr(p, '\\', static_cast<size_t>(q - p))) {
            // The decoder checks every character, so the text needs no scan of its own.
            auto bytes = kit::Base64::decodeStrict(p, q - p);
            if (!bytes)
                return false;
            decoded = std::move(*bytes);
            p = q + 1;
            return true;
        }
        // A writer that escapes "/" as "\/": only ASCII escapes can be base64.
        QByteArray unescaped;
        unescaped.reserve(q - p);
        for (;;) {
            if (p == end)
                return false;
            const char c = *p++;
            if (c == '"')
                break;
            if (c != '\\') {
                unescaped.append(c);
                continue;
            }
            if (p == end)
                return false;
            const char e = *p++;
            if (e == '/' || e == '\\' || e == '"') {
                unescaped.append(e);
            } else if (e == 'u') {
                char16_t unit = 0;
                if (!hex4(unit) || unit >= 0x80)
                    return false;
                unescaped.append(static_cast<char>(unit));
            } else {
                return false;
            }
        }
        auto bytes = kit::Base64::decodeStrict(std::move(unescaped));
        if (!bytes)
            return false;
        decoded = std::move(*bytes);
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
        // JSON allows no leading zeros: 007 is refused here, a single 0 passes.
        if (*p == '0' && p + 1 < end && p[1] >= '0' && p[1] <= '9')
            return false;
        unsigned long long v = 0;
        int digits = 0;
        while (p < end && *p >= '0' && *p <= '9') {
            v = v * 10 + unsigned(*p - '0');
            // At most 18 digits are kept, so the largest value is 999999999999999999, below the
            // qint64 limit of 9223372036854775807, and neither the cast nor the negation can
            // overflow. The 19th digit is added before this test but still fits 64 unsigned bits.
            // A 19-digit number that would fit qint64 goes to the general parser as well.
            if (++digits > 18)
                return false;
            ++p;
        }
        if (p < end && (*p == '.' || *p == 'e' || *p == 'E'))
            return false;
        out = negative ? -static_cast<qint64>(v) : static_cast<qint64>(v);
        return true;
    }
    // Compares the letters only and does not look at what follows. For truex, readFlat then finds
    // neither a comma nor a closing brace and gives up.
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
    bool appendRun(QString& out, const char* run, bool ascii) const
    {
        const qsizetype n = p - run;
        // Two escapes in a row, or an escape right before the closing quote, leave an empty
        // stretch.
        if (n == 0)
            return true;
        if (ascii) {
            out.append(QLatin1StringView(run, n));
            return true;
        }
        const QByteArrayView bytes(run, n);
        if (!bytes.isValidUtf8())
            return false;
        out.append(QString::fromUtf8(bytes));
        return true;
    }
    bool hex4(char16_t& unit)
    {
        if (end - p < 4)
            return false;
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = hexDigit(p[i]);
            if (d < 0)
                return false;
            // Four bits per digit: 0041 gives 0, 0, 4 and then 4 * 16 + 1 = 65, the letter A.
            v = (v << 4) | unsigned(d);
        }
        p += 4;
        unit = static_cast<char16_t>(v);
        return true;
    }
    // After the backslash.
    bool escape(QString& out)
    {
        if (p == end)
            return false;
        const char e = *p++;
        switch (e) {
        case '"':
            out.append(u'"');
            return true;
        case '\\':
            out.append(u'\\');
            return true;
        case '/':
            out.append(u'/');
            return true;
        case 'b':
            out.append(u'\b');
            return true;
        case 'f':
            out.append(u'\f');
            return true;
        case 'n':
            out.append(u'\n');
            return true;
        case 'r':
            out.append(u'\r');
            return true;
        case 't':
            out.append(u'\t');
            return true;
        case 'u': {
            char16_t unit = 0;
            if (!hex4(unit))
                return false;
            out.append(QChar(unit));
            return true;
        }
        default:
            return false;
        }
    }

    const char* p;
    const char* end;
};

} // namespace

std::optional<EnvelopeReader::Result> EnvelopeReader::readFlat(const QByteArray& body)
{
    Scanner s(body);
    Result result;
    if (!s.eat('{'))
        return std::nullopt;
    // The empty object is handled here because the loop below demands a key first. The same demand
    // refuses a trailing comma, as in {"a":1,}.
    if (s.eat('}'))
        return s.atEnd() ? std::optional<Result>(result) : std::nullopt;
    bool sawData = false;
    QString nameText;
    QString valueText;
    QLatin1StringView namePlain;
    QLatin1StringView valuePlain;
    for (;;) {
        if (!s.text(nameText, namePlain) || !s.eat(':'))
            return std::nullopt;
        const QStringView name = namePlain.isNull() ? QStringView(nameText) : QStringView();
        const bool isData = namePlain.isNull() ? name == u"data" : namePlain == "data"_L1;
        const char c = s.peek();
        if (isData) {
            // "data" is not put in the object, so the size test used for the other keys cannot
            // notice a second one; this flag does.
            if (sawData || c != '"')
                return std::nullopt; // unusual; the general parser decides
            sawData = true;
            if (!s.base64Text(result.payload))
                return std::nullopt;
        } else {
            QJsonValue value;
            if (c == '"') {
                if (!s.text(valueText, valuePlain))
                    return std::nullopt;
                // The value gets its own copy of the characters, since valuePlain points into
                // body.
                value = valuePlain.isNull() ? QJsonValue(valueText) : QJsonValue(valuePlain);
            } else if (c == 't') {
                if (!s.word("true"))
                    return std::nullopt;
                value = true;
            } else if (c == 'f') {
                if (!s.word("false"))
                    return std::nullopt;
                value = false;
            } else if (c == 'n') {
                if (!s.word("null"))
                    return std::nullopt;
                value = QJsonValue(QJsonValue::Null);
            } else if (c == '-' || (c >= '0' && c <= '9')) {
                qint64 n = 0;
                if (!s.wholeNumber(n))
                    return std::nullopt;
                value = n;
            } else {
                return std::nullopt;
            }
            // A key seen before leaves the size as it was.
            const qsizetype before = result.object.size();
            if (namePlain.isNull())
                result.object.insert(name, value);
            else
                result.object.insert(namePlain, value);
            // insert has already overwritten the earlier value, so the whole result has to be
            // given up.
            if (result.object.size() == before)
                return std::nullopt;
        }
        if (s.eat(','))
            continue;
        if (s.eat('}'))
            break;
        return std::nullopt;
    }
    // Anything but white space after the closing brace is a syntax error.
    if (!s.atEnd())
        return std::nullopt;
    return result;
}
