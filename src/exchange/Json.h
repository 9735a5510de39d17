#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The one set of typed readers for JSON received from the service. Records read every field
// through these, so a value of the wrong type always gives the same empty value.
namespace json {

// A whole number within the signed 64-bit range (5 and 5.0 both are; 5.5, "5" and true are not).
std::optional<qint64> exactInteger(const QJsonValue& value);
// A boolean; the numbers 1 and 0 count as true and false.
std::optional<bool> boolean(const QJsonValue& value);

QString textOrEmpty(const QJsonObject& object, const QString& key);
std::optional<QString> optionalText(const QJsonObject& object, const QString& key);
qint64 integerOrZero(const QJsonObject& object, const QString& key);
bool booleanOrFalse(const QJsonObject& object, const QString& key);
// The same readers for Latin-1 keys ("id"_L1): the lookup compares bytes, and the member is read
// in place, which counts for records built by the dozen.
QString textOrEmpty(const QJsonObject& object, QLatin1StringView key);
qint64 integerOrZero(const QJsonObject& object, QLatin1StringView key);
bool booleanOrFalse(const QJsonObject& object, QLatin1StringView key);
// A list whose every element is a text; none when the key is absent, not a list, or any element is not a text.
std::optional<QStringList> textList(const QJsonObject& object, const QString& key);
// A list whose every element is an object; all or nothing.
std::optional<QList<QJsonObject>> objectList(const QJsonValue& value);
std::optional<QList<QJsonObject>> objectList(const QJsonObject& object, const QString& key);
std::optional<QJsonObject> object(const QJsonObject& object, const QString& key);
// A text that is a complete decimal integer (optional sign, ASCII digits, in range) gives that integer;
// otherwise a whole number (as exactInteger) gives itself; anything else 0.
qint64 integerFromTextOrNumber(const QJsonObject& object, const QString& key);

// True when every text in the value (keys included) is well-formed UTF-16 and every number is finite,
// that is when the value can be written as JSON without altering it.
bool isSerialisable(const QJsonValue& value);
bool isSerialisable(const QJsonObject& object);

// The same rules for a member read in place, for records that go once over their object's members
// (`it.value()` of a QJsonObject::const_iterator) instead of looking each key up.
QString textOrEmpty(QJsonValueConstRef value);
qint64 integerOrZero(QJsonValueConstRef value);
bool booleanOrFalse(QJsonValueConstRef value);
std::optional<QStringList> textList(QJsonValueConstRef value);
std::optional<QJsonObject> object(QJsonValueConstRef value);
std::optional<QList<QJsonObject>> objectList(QJsonValueConstRef value);
qint64 integerFromTextOrNumber(QJsonValueConstRef value);

} // namespace json
