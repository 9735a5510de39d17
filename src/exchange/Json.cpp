#include "exchange/Json.h"

#include <cmath>

namespace json {

// The rules once, for a value (from a lookup) and for a member read in place (one pass over an
// object, no QJsonValue made per member).
namespace {

template <class V> std::optional<qint64> exactIntegerOf(const V& value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger returns its default when the number is not whole or out of range; two defaults tell.
    const qint64 a = value.toInteger(0);
    const qint64 b = value.toInteger(1);
    if (a != b)
        return std::nullopt;
    return a;
}

template <class V> std::optional<bool> booleanOf(const V& value)
{
    if (value.isBool())
        return value.toBool();
    if (const auto n = exactIntegerOf(value)) {
        if (*n == 1)
            return true;
        if (*n == 0)
            return false;
    }
    return std::nullopt;
}

template <class V> std::optional<QStringList> textListOf(const V& value)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray list = value.toArray();
    QStringList out;
    out.reserve(list.size());
    for (auto it = list.constBegin(); it != list.constEnd(); ++it) {
        if (!(*it).isString())
            return std::nullopt;
        out.append((*it).toString());
    }
    return out;
}

template <class V> std::optional<QJsonObject> objectOf(const V& value)
{
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

template <class V> qint64 integerFromTextOrNumberOf(const V& v)
{
    if (v.isString()) {
        const QString text = v.toString();
        // toLongLong alone would also take surrounding white space.
        const qsizetype digitsFrom = text.startsWith(u'+') || text.startsWith(u'-') ? 1 : 0;
        bool digitsOnly = text.size() > digitsFrom;
        for (qsizetype i = digitsFrom; i < text.size() && digitsOnly; ++i)
            digitsOnly = text.at(i) >= u'0' && text.at(i) <= u'9';
        bool ok = false;
        const qint64 n = digitsOnly ? text.toLongLong(&ok, 10) : 0;
        if (ok)
            return n;
    }
    return exactIntegerOf(v).value_or(0);
}

} // namespace

std::optional<qint64> exactInteger(const QJsonValue& value)
{
    return exactIntegerOf(value);
}

std::optional<bool> boolean(const QJsonValue& value)
{
    return booleanOf(value);
}

QString textOrEmpty(const QJsonObject& object, const QString& key)
{
    return optionalText(object, key).value_or(QString());
}

// Unlike textOrEmpty, this keeps an empty text apart from a key that is missing or holds another
// type.
std::optional<QString> optionalText(const QJsonObject& object, const QString& key)
{
    const QJsonValue v = object.value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

qint64 integerOrZero(const QJsonObject& object, const QString& key)
{
    return exactInteger(object.value(key)).value_or(0);
}

bool booleanOrFalse(const QJsonObject& object, const QString& key)
{
    return boolean(object.value(key)).value_or(false);
}

QString textOrEmpty(const QJsonObject& object, QLatin1StringView key)
{
    const auto it = object.constFind(key);
    // The end test has to come first, since the end iterator refers to no member.
    if (it == object.constEnd() || !it.value().isString())
        return QString();
    return it.value().toString();
}

qint64 integerOrZero(const QJsonObject& object, QLatin1StringView key)
{
    const auto it = object.constFind(key);
    return it == object.constEnd() ? 0 : exactIntegerOf(it.value()).value_or(0);
}

bool booleanOrFalse(const QJsonObject& object, QLatin1StringView key)
{
    const auto it = object.constFind(key);
    return it != object.constEnd() && booleanOf(it.value()).value_or(false);
}

std::optional<QStringList> textList(const QJsonObject& object, const QString& key)
{
    return textListOf(object.value(key));
}

std::optional<QList<QJsonObject>> objectList(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    // Kept in a variable so that both iterators below belong to the same living array.
    const QJsonArray list = value.toArray();
    QList<QJsonObject> out;
    out.reserve(list.size());
    // The elements are read in place, without a QJsonValue each.
    for (auto it = list.constBegin(); it != list.constEnd(); ++it) {
        if (!(*it).isObject())
            return std::nullopt;
        out.append((*it).toObject());
    }
    return out;
}

std::optional<QList<QJsonObject>> objectList(const QJsonObject& object, const QString& key)
{
    return objectList(object.value(key));
}

std::optional<QJsonObject> object(const QJsonObject& object, const QString& key)
{
    return objectOf(object.value(key));
}

qint64 integerFromTextOrNumber(const QJsonObject& object, const QString& key)
{
    return integerFromTextOrNumberOf(object.value(key));
}

// Works in turn with the overload for values, which calls back here for nested objects. The tree
// is walked until the first failure, and the call depth follows the nesting.
bool isSerialisable(const QJsonObject& object)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!QStringView(it.key()).isValidUtf16() || !isSerialisable(it.value()))
            return false;
    }
    return true;
}

bool isSerialisable(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return QStringView(value.toString()).isValidUtf16();
    case QJsonValue::Double:
        // JSON has no form for infinity or NaN.
        return std::isfinite(value.toDouble());
    case QJsonValue::Array:
        for (const QJsonValue& e : value.toArray())
            if (!isSerialisable(e))
                return false;
        return true;
    case QJsonValue::Object:
        return isSerialisable(value.toObject());
    default:
        return true;
    }
}

QString textOrEmpty(QJsonValueConstRef value)
{
    return value.isString() ? value.toString() : QString();
}

qint64 integerOrZero(QJsonValueConstRef value)
{
    return exactIntegerOf(value).value_or(0);
}

bool booleanOrFalse(QJsonValueConstRef value)
{
    return booleanOf(value).value_or(false);
}

std::optional<QStringList> textList(QJsonValueConstRef value)
{
    return textListOf(value);
}

std::optional<QJsonObject> object(QJsonValueConstRef value)
{
    return objectOf(value);
}

std::optional<QList<QJsonObject>> objectList(QJsonValueConstRef value)
{
    return objectList(QJsonValue(value));
}

qint64 integerFromTextOrNumber(QJsonValueConstRef value)
{
    return integerFromTextOrNumberOf(value);
}

} // namespace json
