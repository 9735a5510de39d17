/*
 * Turns answers, errors and the records they hold into JSON, and makes text fit to print. The
 * overload for an answer writes the fields common to all answers, then tests the answer's dynamic
 * type and adds the records that type carries, handing each to the overload for its own kind.
 * Nothing is stored between calls. Record pointers are dereferenced as they come, so an answer
 * passed in must hold its records. The last two functions work on finished output: one escapes
 * control characters in plain text, the other prints a JSON object as a single line.
 */
#include "cli/AnswerOutput.h"

#include "barriers/AuthorizationAnswer.h"
#include "barriers/BarriersAnswer.h"
#include "barriers/OpenBarrierAnswer.h"
#include "exchange/KestrovaException.h"
#include "guests/CreateGuestAnswer.h"
#include "guests/CreateGuestRuleAnswer.h"
#include "guests/DeleteGuestAnswer.h"
#include "guests/DeleteGuestRuleAnswer.h"
#include "guests/GetGuestRulesAnswer.h"
#include "guests/GetGuestsAnswer.h"
#include "guests/UpdateGuestAnswer.h"
#include "journal/GetVisitsAnswer.h"
#include "profile/CreateCarNumberAnswer.h"
#include "profile/DeleteCarNumberAnswer.h"
#include "profile/GetProfileAnswer.h"
#include "profile/ResetPasswordAnswer.h"
#include "profile/SetProfileAnswer.h"
#include "profile/UpdateCarNumberAnswer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <typeinfo>

namespace {

// An absent value becomes JSON null instead of a missing key, so a reader finds the same common
// keys in each answer.
template <class T> QJsonValue orNull(const std::optional<T>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// Shared by the barriers answer and the visitor record, so a device looks the same in both. The
// order of the list is kept, and an empty list gives an empty array.
QJsonArray devices(const QList<std::shared_ptr<Device>>& list)
{
    QJsonArray out;
    for (const auto& d : list)
        out.append(AnswerOutput::json(*d));
    return out;
}

} // namespace

QString AnswerOutput::className(const Answer& answer)
{
    // On a reference to a polymorphic object typeid gives the type of the object itself, not of
    // the reference. The comparisons are exact: a class derived from a listed one doesn't match
    // its parent's line.
    const std::type_info& t = typeid(answer);
    if (t == typeid(AuthorizationAnswer))
        return QStringLiteral("AuthorizationAnswer");
    if (t == typeid(OpenBarrierAnswer))
        return QStringLiteral("OpenBarrierAnswer");
    if (t == typeid(BarriersAnswer))
        return QStringLiteral("BarriersAnswer");
    if (t == typeid(GetProfileAnswer))
        return QStringLiteral("GetProfileAnswer");
    if (t == typeid(SetProfileAnswer))
        return QStringLiteral("SetProfileAnswer");
    if (t == typeid(ResetPasswordAnswer))
        return QStringLiteral("ResetPasswordAnswer");
    if (t == typeid(CreateCarNumberAnswer))
        return QStringLiteral("CreateCarNumberAnswer");
    if (t == typeid(UpdateCarNumberAnswer))
        return QStringLiteral("UpdateCarNumberAnswer");
    if (t == typeid(DeleteCarNumberAnswer))
        return QStringLiteral("DeleteCarNumberAnswer");
    if (t == typeid(GetGuestsAnswer))
        return QStringLiteral("GetGuestsAnswer");
    if (t == typeid(CreateGuestAnswer))
        return QStringLiteral("CreateGuestAnswer");
    if (t == typeid(UpdateGuestAnswer))
        return QStringLiteral("UpdateGuestAnswer");
    if (t == typeid(DeleteGuestAnswer))
        return QStringLiteral("DeleteGuestAnswer");
    if (t == typeid(GetGuestRulesAnswer))
        return QStringLiteral("GetGuestRulesAnswer");
    if (t == typeid(DeleteGuestRuleAnswer))
        return QStringLiteral("DeleteGuestRuleAnswer");
    if (t == typeid(CreateGuestRuleAnswer))
        return QStringLiteral("CreateGuestRuleAnswer");
    if (t == typeid(GetVisitsAnswer))
        return QStringLiteral("GetVisitsAnswer");
    // Reached by a plain Answer and by any class without a line above, so a new answer class needs
    // its own line here to be told apart.
    return QStringLiteral("Answer");
}

QJsonObject AnswerOutput::json(const Answer& answer)
{
    QJsonObject out{
        {QStringLiteral("answer"), className(answer)},
        {QStringLiteral("status"), answer.status()},
        {QStringLiteral("message"), answer.message()},
        {QStringLiteral("code"), orNull(answer.code())},
        {QStringLiteral("error_code"), orNull(answer.errorCode())},
        {QStringLiteral("timestamp"), orNull(answer.timestamp())},
    };
    // The tests from here on are separate ifs, not a chain, so an answer that fits several of them
    // gets the fields of each. Unlike the exact match in className(), dynamic_cast also accepts
    // derived classes.
    if (const auto* profile = dynamic_cast<const GetProfileAnswer*>(&answer))
        out.insert(QStringLiteral("visitor"), json(*profile->visitor()));
    // The cast takes in any answer derived from CarNumberAnswer, a class className() has no name
    // for; such an answer is still reported under its own name.
    if (const auto* number = dynamic_cast<const CarNumberAnswer*>(&answer))
        out.insert(QStringLiteral("carNumber"), json(*number->carNumber()));
    if (const auto* journal = dynamic_cast<const GetVisitsAnswer*>(&answer)) {
        // The array is filled before it is inserted because the object stores its own value; a
        // visit appended afterwards wouldn't show up in the output.
        QJsonArray visits;
        for (const auto& v : journal->visits())
            visits.append(json(*v));
        // The count is the number the answer reports, not the length of the array beside it;
        // nothing here makes the two agree.
        out.insert(QStringLiteral("count"), journal->count());
        out.insert(QStringLiteral("visits"), visits);
    }
    if (const auto* list = dynamic_cast<const BarriersAnswer*>(&answer))
        out.insert(QStringLiteral("barriers"), devices(list->barriers()));
    if (const auto* page = dynamic_cast<const GetGuestsAnswer*>(&answer)) {
        out.insert(QStringLiteral("count"), page->count());
        out.insert(QStringLiteral("guests"), json(page->guests()));
    }
    if (const auto* created = dynamic_cast<const CreateGuestAnswer*>(&answer)) {
        out.insert(QStringLiteral("guest"), json(*created->guest()));
        out.insert(QStringLiteral("guestRules"), json(created->guestRules()));
        out.insert(QStringLiteral("existRules"), created->existRules());
    }
    if (const auto* updated = dynamic_cast<const UpdateGuestAnswer*>(&answer))
        out.insert(QStringLiteral("guest"), json(*updated->guest()));
    if (const auto* rules = dynamic_cast<const GetGuestRulesAnswer*>(&answer))
        out.insert(QStringLiteral("rules"), json(rules->rules()));
    if (const auto* rule = dynamic_cast<const CreateGuestRuleAnswer*>(&answer))
        out.insert(QStringLiteral("rule"), json(*rule->rule()));
    // The user identifier and the service's key are credentials: they are kept out of the output.
    if (const auto* signIn = dynamic_cast<const AuthorizationAnswer*>(&answer))
        out.insert(QStringLiteral("userName"), signIn->userName());
    return out;
}

QJsonObject AnswerOutput::json(const KestrovaException& error)
{
    // The first key is "error" where an answer has "answer", so a reader can tell the two kinds of
    // object apart by key alone.
    return {{QStringLiteral("error"), QString::fromLatin1(error.name())}, {QStringLiteral("message"), error.message()}};
}

QJsonObject AnswerOutput::json(const Visitor& visitor)
{
    // Built ahead of the return because the initializer list needs the finished array.
    QJsonArray numbers;
    for (const auto& c : visitor.carNumbers())
        numbers.append(json(*c));
    // The password slots are never filled from an answer and are not shown.
    return {
        {QStringLiteral("name"), visitor.name()},
        {QStringLiteral("phone"), visitor.phone()},
        {QStringLiteral("email"), visitor.email()},
        {QStringLiteral("carNumbers"), numbers},
        {QStringLiteral("barriers"), devices(visitor.barriers())},
    };
}

QJsonObject AnswerOutput::json(const CarNumber& carNumber)
{
    return {{QStringLiteral("ID"), carNumber.ID()}, {QStringLiteral("number"), carNumber.number()}};
}

QJsonObject AnswerOutput::json(const Device& device)
{
    return {
        {QStringLiteral("ID"), device.ID()},
        {QStringLiteral("uid"), device.uid()},
        {QStringLiteral("name"), device.name()},
        {QStringLiteral("address"), device.address()},
        {QStringLiteral("isActive"), device.isActive()},
        {QStringLiteral("icon"), device.icon()},
    };
}

QJsonObject AnswerOutput::json(const Guest& guest)
{
    // Both the rule info and the rule inside it are dereferenced, so a guest must have the two set
    // even when its list of rules is empty. That inner rule is written in full, with the same keys
    // as the entries of "rules".
    return {
        {QStringLiteral("ID"), guest.ID()},
        {QStringLiteral("uid"), guest.uid()},
        {QStringLiteral("name"), guest.name()},
        {QStringLiteral("carNumber"), guest.carNumber()},
        {QStringLiteral("rules"), json(guest.rules())},
        {QStringLiteral("ruleInfo"), QJsonObject{{QStringLiteral("amount"), guest.ruleInfo()->amount()},
                                                 {QStringLiteral("rule"), json(*guest.ruleInfo()->rule())}}},
    };
}

QJsonObject AnswerOutput::json(const GuestRule& rule)
{
    // Both barrier lists become arrays of strings in their given order, so the barrier IDs are
    // JSON strings, not numbers.
    return {
        {QStringLiteral("ID"), rule.ID()},
        {QStringLiteral("guestID"), rule.guestID()},
        {QStringLiteral("creatorType"), rule.creatorType()},
        {QStringLiteral("creatorID"), rule.creatorID()},
        {QStringLiteral("dateFrom"), rule.dateFrom()},
        {QStringLiteral("timeFrom"), rule.timeFrom()},
        {QStringLiteral("dateTo"), rule.dateTo()},
        {QStringLiteral("timeTo"), rule.timeTo()},
        {QStringLiteral("barrierIDs"), QJsonArray::fromStringList(rule.barrierIDs())},
        {QStringLiteral("barriers"), QJsonArray::fromStringList(rule.barriers())},
        {QStringLiteral("comment"), rule.comment()},
    };
}

// The element type of the list selects between this overload and the one for rules; both keep the
// order and turn an empty list into [].
QJsonArray AnswerOutput::json(const QList<std::shared_ptr<Guest>>& guests)
{
    QJsonArray out;
    for (const auto& g : guests)
        out.append(json(*g));
    return out;
}

QJsonArray AnswerOutput::json(const QList<std::shared_ptr<GuestRule>>& rules)
{
    QJsonArray out;
    for (const auto& r : rules)
        out.append(json(*r));
    return out;
}
QJsonObject AnswerOutput::json(const Visit& visit)
{
    // The cast on the date selects the 64-bit integer constructor of QJsonValue explicitly,
    // instead of leaving the choice to the type date() returns.
    return {
        {QStringLiteral("deviceID"), visit.deviceID()},
        {QStringLiteral("departmentID"), visit.departmentID()},
        {QStringLiteral("date"), qint64(visit.date())},
        {QStringLiteral("deviceType"), visit.deviceType()},
        {QStringLiteral("source"), visit.source()},
        {QStringLiteral("carNumber"), visit.carNumber()},
        {QStringLiteral("directionOut"), visit.directionOut()},
        {QStringLiteral("visitorName"), visit.visitorName()},
        {QStringLiteral("departmentName"), visit.departmentName()},
        {QStringLiteral("deviceName"), visit.deviceName()},
        {QStringLiteral("photo"), visit.photo()},
        {QStringLiteral("photoExist"), visit.photoExist()},
    };
}

QString AnswerOutput::shown(const QString& text, QStringView keep)
{
    // Covers 00 to 1F, 7F, and 80 to 9F. Surrogates lie far above these ranges, so characters
    // stored as two units pass through whole.
    auto control = [](QChar c) { return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0); };
    // Text without control characters, the usual case, is returned as it is. `keep` plays no part
    // in this test: text whose only control characters are kept ones goes through the loop and
    // comes out equal.
    if (std::none_of(text.cbegin(), text.cend(), control))
        return text;
    QString out;
    // An escape puts four characters in place of one, so the spare 8 cover two escapes (2 x 3 =
    // 6); with more of them the string simply grows.
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        // The padding keeps two digits: a tab (09) gives "9", then "\x09", and ESC gives "\x1B". A
        // backslash already in the text isn't doubled, so the result is for reading and can't be
        // turned back reliably.
        if (control(c) && !keep.contains(c))
            out += QStringLiteral("\\x") + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
        else
            out += c;
    }
    return out;
}

QByteArray AnswerOutput::jsonLine(const QJsonObject& object)
{
    // Compact form has no line breaks between tokens, and line feeds inside strings are already
    // escaped by the JSON writer, so only DEL and C1 are left for the loop.
    const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
    QByteArray out;
    out.reserve(json.size());
    // In UTF-8, DEL is the byte 7F and U+0080..U+009F are C2 80..C2 9F; both occur only inside strings.
    for (qsizetype i = 0; i < json.size(); ++i) {
        // Plain char may be signed, and then the byte C2 would be negative and never equal 0xC2.
        const auto b = static_cast<unsigned char>(json[i]);
        // The last byte gets 0 as its neighbour, which is outside 80..9F, so the pair test fails
        // there without reading past the end.
        const auto next = i + 1 < json.size() ? static_cast<unsigned char>(json[i + 1]) : 0;
        if (b == 0x7F) {
            out += "\\u007f";
        } else if (b == 0xC2 && next >= 0x80 && next <= 0x9F) {
            out += "\\u00" + QByteArray::number(next, 16);
            // Skips the second byte, which the escape already stands for; copied by itself it
            // would break the UTF-8.
            ++i;
        } else {
            out += char(b);
        }
    }
    return out;
}
