#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <optional>

// A fast reader for the usual shape of a response envelope: one JSON object whose values are
// texts (UTF-8, with the JSON escapes), whole numbers, booleans or null, and whose "data" is
// valid strict base64 (decoded while it is read). For anything else (nested values, fractions,
// duplicate keys, control characters, malformed UTF-8, unknown escapes, "data" that is not
// base64, a syntax error) it gives up and the caller uses the general JSON parser, so the outcome
// is always the one the general parser would give.
class EnvelopeReader {
public:
    struct Result {
        QJsonObject object; // every member except "data"
        QByteArray payload; // "data" decoded as strict base64 (empty when "data" is absent or not a text)
    };
    static std::optional<Result> readFlat(const QByteArray& body);
};
