/*
 * Turns one request into one Reply. Control runs from handle() through route(), which picks a
 * handler from path and method, parses the JSON body and loads the account named by user_uid, to
 * that handler, which checks its parameters and works on the store. A check that fails throws a
 * Refusal holding the finished reply, and handle() catches it; other exceptions end as a 503.
 * Sign-in and password reset need no account and branch off before the lookup. The handlers share
 * one store and, if given, one set of throttles; their writes go through the store's
 * transaction().
 */
#include "Api.h"

#include "PasswordHash.h"
#include "Random.h"
#include "Store.h"
#include "Throttle.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTextBoundaryFinder>
#include <QTime>
#include <QtDebug>

#include <unistd.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Without an installed translation translate() gives back its source text, so the Russian literals
// below are also the default replies.
QString t(const char* text)
{
    return QCoreApplication::translate("kestrova-service", text);
}

// A refusal travels as an exception from wherever it is found to the one place that answers.
struct Refusal {
    Reply reply;
};

// Never returns, so callers may use a value straight after the check that refuses its absence, as
// route() does with *user.
[[noreturn]] void refuse(int http, const QString& message, const QString& errorCode = {})
{
    Reply r;
    r.http = http;
    r.status = false;
    r.message = message;
    r.errorCode = errorCode;
    throw Refusal{r};
}

// The throwing form of malformed(), for helpers that return a parsed value and have no Reply to
// give back.
[[noreturn]] void refuseMalformed()
{
    throw Refusal{Api::malformed()};
}

Reply ok(int http, const QString& message, const QJsonValue& payload)
{
    Reply r;
    r.http = http;
    r.status = true;
    r.message = message;
    r.payload = payload;
    return r;
}

// A missing key and an explicit null both give an empty text; any other type, such as 5 or true,
// refuses the whole request. A caller that must tell "not sent" from "sent empty" asks hasText()
// as well.
QString textParam(const QJsonObject& p, const QString& key)
{
    const QJsonValue v = p.value(key);
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isString())
        refuseMalformed();
    return v.toString();
}

// True for an empty string too; false for a missing key or null.
bool hasText(const QJsonObject& p, const QString& key)
{
    return p.value(key).isString();
}

// Gives nullopt instead of refusing, so each caller decides what a bad number means. 3.0 passes as
// 3; 3.5, 1e300 and the text "3" do not.
std::optional<qint64> integerOf(const QJsonValue& v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // Exact integers only, within the range a double holds without loss.
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9007199254740992.0)
        return std::nullopt;
    // The range check above has to come first: converting a double that does not fit qint64 is
    // undefined.
    return static_cast<qint64>(d);
}

// An empty result means the key was absent or null. A value that is there but is no whole number
// never reaches the caller, as the request is refused here.
std::optional<qint64> intParam(const QJsonObject& p, const QString& key)
{
    const QJsonValue v = p.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    const auto i = integerOf(v);
    if (!i)
        refuseMalformed();
    return i;
}

// Keeps "not sent" apart from false, so a caller can put in its own default or pass the missing
// choice on. 0, 1 and "true" are refused, not converted.
std::optional<bool> boolParam(const QJsonObject& p, const QString& key)
{
    const QJsonValue v = p.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isBool())
        refuseMalformed();
    return v.toBool();
}

// Sets both outputs, 20 and 0 when the keys are absent. Limits of 1 and 100 are still accepted; 0,
// 101 or a negative offset refuse the request.
void pageParams(const QJsonObject& p, qint64& limit, qint64& offset)
{
    limit = intParam(p, u"limit"_s).value_or(20);
    offset = intParam(p, u"offset"_s).value_or(0);
    if (limit < 1 || limit > 100 || offset < 0)
        refuse(400, t("Некорректные параметры страницы"));
}

// Writing the parsed date back and comparing lets through only the exact spelling of the format,
// however lenient the parser is. 2024-2-5 fails for its spelling, 2023-02-29 because there is no
// such day.
std::optional<QDate> strictDate(const QString& s)
{
    const QDate d = QDate::fromString(s, u"yyyy-MM-dd"_s);
    if (!d.isValid() || d.toString(u"yyyy-MM-dd"_s) != s)
        return std::nullopt;
    return d;
}

// The same round trip as in strictDate(): 09:05 passes, 9:05 and 24:00 do not.
bool strictTime(const QString& s)
{
    const QTime tm = QTime::fromString(s, u"HH:mm"_s);
    return tm.isValid() && tm.toString(u"HH:mm"_s) == s;
}

// Counts what a reader sees as characters: a letter followed by a combining accent is one.
// toNextBoundary() gives -1 past the end, which stops the loop, so an empty text counts 0.
qsizetype characters(const QString& s)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    qsizetype n = 0;
    while (finder.toNextBoundary() > 0)
        ++n;
    return n;
}

// Takes one off the UTF-16 length for each low surrogate, so an emoji stored as a pair counts 1,
// not 2. Combining marks count one by one, unlike in characters(); a limit in these units
// therefore also bounds a text that piles many marks on one letter.
qsizetype codePoints(const QString& s)
{
    qsizetype n = s.size();
    for (const QChar c : s)
        if (c.isLowSurrogate())
            --n;
    return n;
}

// Refuses a text longer than `max` characters with `message` (which names the limit as %1).
void limit(const QString& text, qsizetype max, const char* message)
{
    // A text of exactly `max` code points still passes.
    if (codePoints(text) > max)
        refuse(400, t(message).arg(max));
}

void limitCarNumber(const QString& number)
{
    limit(number, Api::maxCarNumberLength, "Слишком длинный номер: не более %1 символов");
}

void limitName(const QString& name)
{
    limit(name, Api::maxNameLength, "Слишком длинное ФИО: не более %1 символов");
}

// Whether a JSON text escapes half of a UTF-16 pair alone ("\ud800" not followed by a low half, or a low
// half first). The parser would make a character of it and the next escape, so such a body is refused.
bool escapesLoneSurrogate(const QByteArray& json)
{
    auto hexAt = [&](qsizetype at) -> int {
        if (at + 6 > json.size() || json[at] != '\\' || json[at + 1] != 'u')
            return -1;
        bool ok = false;
        const int v = json.mid(at + 2, 4).toInt(&ok, 16);
        return ok ? v : -1;
    };
    // Toggled by quotes only. An escaped quote never reaches that branch, because the backslash
    // before it makes the loop skip both.
    bool inString = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '"') {
            inString = !inString;
        } else if (inString && c == '\\') {
            const int v = hexAt(i);
            if (v < 0) {
                ++i; // another escape: its second character is not looked at again
                continue;
            }
            // A low half seen here has no high half before it, since a proper pair is stepped over
            // whole further down.
            if (v >= 0xDC00 && v <= 0xDFFF)
                return true;
            if (v >= 0xD800 && v <= 0xDBFF) {
                // The other half must be the very next escape, six characters on. Anything else
                // gives -1, which is below 0xDC00 and so counts as missing.
                const int low = hexAt(i + 6);
                if (low < 0xDC00 || low > 0xDFFF)
                    return true;
                // Together with the 5 below and the loop's own step this passes the 12 characters
                // of a full pair; a single escape moves by 5 + 1 = 6.
                i += 6;
            }
            i += 5;
        }
    }
    return false;
}

// At most 15 digits, so the conversion cannot overflow a qint64. Leading zeros are allowed: "007"
// is 7. A sign, an empty segment or a 16th digit gives nullopt.
std::optional<qint64> pathId(const QString& segment)
{
    static const QRegularExpression digits(u"^[0-9]{1,15}$"_s);
    if (!digits.match(segment).hasMatch())
        return std::nullopt;
    return segment.toLongLong();
}

// Passes through throttledCheck() as an int; there None is the one value that counts as a failed
// attempt.
enum class PasswordMatch { None, Current, Mailed };

// Which of the account's passwords `password` is. Past a reset's grace time only the mailed one counts.
PasswordMatch matchPassword(const UserRecord& user, const QString& password)
{
    const bool pending = user.pendingPassword.has_value();
    // The grace time is over at the very second of pendingUntil. Without a pending password it
    // never is, so the normal password has no expiry.
    const bool graceOver = pending && user.pendingUntil <= QDateTime::currentSecsSinceEpoch();
    // Tried before the mailed password, so within the grace time a text that fits both counts as
    // Current.
    if (!graceOver && user.password.matches(password))
        return PasswordMatch::Current;
    if (pending && user.pendingPassword->matches(password))
        return PasswordMatch::Mailed;
    return PasswordMatch::None;
}

Reply methodNotAllowed()
{
    Reply r;
    r.http = 405;
    r.message = t("Метод не поддерживается");
    return r;
}

} // namespace

// `throttles` may be null: password checks then run directly and resets are not counted.
// `hashIterations` goes into new hashes and into the burn() calls, which have to cost the same as
// a real check.
Api::Api(Store& store, QString dataDir, Throttles* throttles, int hashIterations)
    : m_store(store),
      m_dataDir(std::move(dataDir)),
      m_throttles(throttles),
      m_hashIterations(hashIterations)
{
}

Reply Api::malformed()
{
    Reply r;
    r.http = 400;
    r.message = t("Некорректный запрос");
    return r;
}

Reply Api::unknownWay()
{
    Reply r;
    r.http = 404;
    r.message = t("Неизвестный запрос");
    return r;
}

Reply Api::tooLarge()
{
    Reply r;
    r.http = 413;
    r.message = t("Слишком большой запрос");
    return r;
}

Reply Api::tooManyRequests()
{
    Reply r;
    r.http = 503;
    r.message = t("Слишком много запросов в одном соединении");
    r.errorCode = u"TEMPORARY_UNAVAILABLE"_s;
    return r;
}

// The text of a failure goes to the log only, and the client gets the same 503 whether the store
// or something else failed. Refusal does not derive from std::exception, so it needs the catch of
// its own.
Reply Api::handle(const QString& method, const QStringList& way, const QByteArray& body, const QString& client)
{
    try {
        return route(method, way, body, client);
    } catch (const Refusal& refusal) {
        return refusal.reply;
    } catch (const StoreError& e) {
        qWarning("kestrova-service: database failure: %s", e.what());
    } catch (const std::exception& e) {
        qWarning("kestrova-service: request failed: %s", e.what());
    }
    Reply r;
    r.http = 503;
    r.message = t("Сервис временно недоступен");
    r.errorCode = u"TEMPORARY_UNAVAILABLE"_s;
    return r;
}

// The order of the checks fixes which answer wins: 404 for an unknown path, 405 for a wrong
// method, 400 for a bad body, 401 for a missing or unknown account, and then whatever the handler
// finds.
Reply Api::route(const QString& method, const QStringList& way, const QByteArray& body, const QString& client)
{
    // Which handler, before anything else is looked at: unknown ways and methods are answered first.
    enum class Way {
        Authorization,
        Reset,
        Open,
        Profile,
        SetProfile,
        CarCreate,
        CarUpdate,
        CarDelete,
        Guests,
        GuestCreate,
        GuestUpdate,
        GuestDelete,
        Rules,
        RuleCreate,
        RuleDelete,
        Visits
    };
    // Two results, because a path can exist without serving the method: knownPath with an empty
    // target is what makes a 405 instead of a 404.
    std::optional<Way> target;
    bool knownPath = false;
    // Set only by paths that carry the ids. The handlers given them are reachable through those
    // paths alone, so the 0 is never used as an id.
    qint64 guestId = 0;
    qint64 ruleId = 0;
    auto pick = [&](std::initializer_list<std::pair<const char*, Way>> choices) {
        knownPath = true;
        for (const auto& [m, w] : choices)
            if (method == QLatin1StringView(m))
                target = w;
    };
    const qsizetype n = way.size();
    if (n == 1 && way[0] == u"authorization"_s) {
        pick({{"POST", Way::Authorization}});
    } else if (n == 1 && way[0] == u"resetPassword"_s) {
        pick({{"POST", Way::Reset}});
    } else if (n == 2 && way[0] == u"barrier"_s && way[1] == u"open"_s) {
        pick({{"POST", Way::Open}});
    } else if (n == 1 && way[0] == u"profile"_s) {
        pick({{"POST", Way::Profile}, {"PATCH", Way::SetProfile}});
    } else if (n == 2 && way[0] == u"profile"_s && way[1] == u"carNumber"_s) {
        pick({{"PUT", Way::CarCreate}, {"PATCH", Way::CarUpdate}, {"DELETE", Way::CarDelete}});
    } else if (n == 1 && way[0] == u"guest"_s) {
        pick({{"POST", Way::Guests}, {"PUT", Way::GuestCreate}});
    } else if (n >= 2 && n <= 4 && way[0] == u"guest"_s && pathId(way[1])) {
        // DELETE on guest/12/rule/7 gives guestId 12 and ruleId 7. With guest/abc, or a third
        // segment other than "rule", knownPath stays false and the answer is a 404.
        guestId = *pathId(way[1]);
        if (n == 2) {
            pick({{"PATCH", Way::GuestUpdate}, {"DELETE", Way::GuestDelete}});
        } else if (way[2] == u"rule"_s) {
            if (n == 3) {
                pick({{"POST", Way::Rules}, {"PUT", Way::RuleCreate}});
            } else if (pathId(way[3])) {
                ruleId = *pathId(way[3]);
                pick({{"DELETE", Way::RuleDelete}});
            }
        }
    } else if (n == 1 && way[0] == u"visits"_s) {
        pick({{"POST", Way::Visits}});
    }
    if (!knownPath)
        return unknownWay();
    if (!target)
        return methodNotAllowed();

    // An empty body does not parse, so even calls without parameters must send at least {}. The
    // surrogate scan comes last and thus sees only text the parser has accepted, with balanced
    // quotes and well-formed escapes.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject() || escapesLoneSurrogate(body))
        return malformed();
    const QJsonObject root = doc.object();
    const QJsonValue uidValue = root.value(u"user_uid"_s);
    const QJsonValue paramsValue = root.value(u"params"_s);
    if (!(uidValue.isUndefined() || uidValue.isNull() || uidValue.isString()))
        return malformed();
    if (!(paramsValue.isUndefined() || paramsValue.isNull() || paramsValue.isObject()))
        return malformed();
    // Absent or null params become an empty object, so the handlers simply find every key missing.
    const QJsonObject params = paramsValue.toObject();

    // These two serve callers who have no uid yet. A user_uid sent along has had its type checked
    // but is otherwise ignored.
    if (*target == Way::Authorization)
        return authorization(params, client);
    if (*target == Way::Reset)
        return resetPassword(params, client);

    // An absent, null or empty uid all end up as an empty text and get the same refusal.
    const QString uid = uidValue.toString();
    if (uid.isEmpty())
        refuse(401, t("Не передан ID посетителя"), u"VISITOR_EMPTY_ID"_s);
    const std::optional<UserRecord> user = m_store.userByUid(uid);
    if (!user)
        refuse(401, t("Пользователь не найден"), u"VISITOR_NOT_FOUND"_s);

    // Only the account is settled here. Whether a guest, rule or barrier belongs to it is for each
    // handler to establish, by handing user.id to the store or asking guestBelongsTo() first; a
    // new handler has to do the same.
    switch (*target) {
    case Way::Open:
        return openBarrier(*user, params);
    case Way::Profile:
        return profile(*user);
    case Way::SetProfile:
        return setProfile(*user, params, client);
    case Way::CarCreate:
        return createCarNumber(*user, params);
    case Way::CarUpdate:
        return updateCarNumber(*user, params);
    case Way::CarDelete:
        return deleteCarNumber(*user, params);
    case Way::Guests:
        return guests(*user, params);
    case Way::GuestCreate:
        return createGuest(*user, params);
    case Way::GuestUpdate:
        return updateGuest(*user, guestId, params);
    case Way::GuestDelete:
        return deleteGuest(*user, guestId);
    case Way::Rules:
        return rules(*user, guestId);
    case Way::RuleCreate:
        return createRule(*user, guestId, params);
    case Way::RuleDelete:
        return deleteRule(*user, guestId, ruleId);
    case Way::Visits:
        return visits(*user, params);
    // Both were answered before the switch. Naming them, with no default branch, lets the compiler
    // warn when a new Way is left out.
    case Way::Authorization:
    case Way::Reset:
        break;
    }
    return unknownWay();
}

// Runs `check` only if no back-off holds the attempt; nullopt means it was held and `check` never
// ran. Any result but PasswordMatch::None counts as a success. Sign-in and password change both
// come through here and so draw on the same counters.
std::optional<int> Api::throttledCheck(const QString& loginKey, const QString& client,
                                       const std::function<int()>& check)
{
    if (!m_throttles)
        return check();
    Throttles& th = *m_throttles;
    // Counted before the check, so checks running side by side each count; a held attempt counts nowhere.
    const QString pair = loginKey + u'\n' + client;
    // Address, then pair, then login: each later acquire that fails must release all those before
    // it, so a throttle added here needs its release in every exit below.
    if (!th.signInByAddress.acquire(client))
        return std::nullopt;
    if (!th.signInByLoginAndAddress.acquire(pair)) {
        th.signInByAddress.release(client);
        return std::nullopt;
    }
    // Strangers' failures hold the login back, but not for an address it was signed in from before.
    const bool byLogin = !th.signedInFrom.known(loginKey, client);
    // The flag is worked out once and reused at the end, so the login counter is settled only if
    // it was acquired here.
    if (byLogin && !th.signInByLogin.acquire(loginKey)) {
        th.signInByAddress.release(client);
        th.signInByLoginAndAddress.release(pair);
        return std::nullopt;
    }
    const int match = check();
    if (match == int(PasswordMatch::None)) {
        // The wait runs from when the check is done.
        th.signInByAddress.restart(client);
        th.signInByLoginAndAddress.restart(pair);
        if (byLogin)
            th.signInByLogin.restart(loginKey);
    } else {
        // Only the pair is cleared. The address and login counters just give this attempt back, so
        // signing in to one account does not wipe out what the address has run up on others.
        th.signInByAddress.release(client);
        th.signInByLoginAndAddress.clear(pair);
        if (byLogin)
            th.signInByLogin.release(loginKey);
        th.signedInFrom.remember(loginKey, client);
    }
    return match;
}

Reply Api::authorization(const QJsonObject& params, const QString& client)
{
    const QString login = textParam(params, u"email"_s);
    const QString password = textParam(params, u"password"_s);
    // One text for empty or over-long input, an unknown login, a wrong password and a held
    // attempt, so the reply does not tell them apart.
    const QString wrong = t("Неверный логин или пароль");
    if (login.isEmpty() || password.isEmpty() || codePoints(login) > maxEmailLength ||
        codePoints(password) > maxPasswordLength)
        refuse(401, wrong);
    // Folded, so that spelling a login in another case does not open a fresh counter.
    const QString loginKey = login.toCaseFolded();
    const std::optional<UserRecord> user = m_store.userByLogin(login);
    const std::optional<int> checked = throttledCheck(loginKey, client, [&] {
        if (!user) {
            // The same work as a real check, so the answer time does not tell which logins exist.
            PasswordHash::burn(password, m_hashIterations);
            return int(PasswordMatch::None);
        }
        return int(matchPassword(*user, password));
    });
    // A login or address waiting out its back-off is refused alike, without the hash.
    if (!checked || *checked == int(PasswordMatch::None))
        refuse(401, wrong);
    // Past the refusal above `user` is certainly set, since an unknown login yields None; the
    // user-> uses below rely on that.
    const auto match = PasswordMatch(*checked);
    if (match == PasswordMatch::Mailed)
        m_store.transaction([&] { m_store.setPassword(user->id, *user->pendingPassword); });
    else if (user->pendingPassword) // the owner still knows the password: a stranger's reset ends here
        m_store.transaction([&] { m_store.setPassword(user->id, user->password); });
    // The API key is not kept by the app and is not used by this service; it is fresh for each sign-in.
    return ok(200, t("Вход выполнен"),
              QJsonObject{{u"api_key"_s, Random::hex(16)}, {u"user_name"_s, user->name}, {u"user_uid"_s, user->uid}});
}

// Makes a random password, stores its hash as the pending one and writes the clear text as a line
// in the outbox file; no mail is sent from here. A failure in either step throws and becomes the
// 503 of handle().
Reply Api::resetPassword(const QJsonObject& params, const QString& client)
{
    const QString login = textParam(params, u"email"_s);
    if (login.isEmpty())
        refuse(400, t("Введите логин"));
    limit(login, maxEmailLength, "Слишком длинный логин: не более %1 символов");
    // Same answer whether or not the login exists, and whether or not a throttle held the mail back.
    const Reply sent = ok(200, t("Новый пароль отправлен на электронную почту"), QJsonObject{{u"email"_s, login}});
    const QString loginKey = login.toCaseFolded();
    if (m_throttles) {
        // Both throttles are asked before either records, so a request held by one does not count
        // with the other.
        if (!m_throttles->resetByLogin.allowed(loginKey) || !m_throttles->resetByAddress.allowed(client))
            return sent;
        // Recorded before the login is looked up, so requests for unknown logins count as well.
        m_throttles->resetByLogin.record(loginKey);
        m_throttles->resetByAddress.record(client);
    }
    const std::optional<UserRecord> user = m_store.userByLogin(login);
    if (user) {
        // The old password keeps working until the mailed one is first used or the grace time passes.
        const QString password = Random::password();
        const PasswordHash hash = PasswordHash::make(password, m_hashIterations);
        // The outbox is written inside the transaction, so a failed write throws before the new
        // hash is committed, not after.
        m_store.transaction([&] {
            m_store.setPendingPassword(user->id, hash, QDateTime::currentSecsSinceEpoch() + resetGraceSecs);
            appendToOutbox(user->login, password);
        });
    } else {
        // Costs the hashing that a known login gets. The login serves as input only because there
        // is no password to hash.
        PasswordHash::burn(login, m_hashIterations);
    }
    // Counted when it came in, waited for from when it is done.
    if (m_throttles) {
        m_throttles->resetByLogin.restart(loginKey);
        m_throttles->resetByAddress.restart(client);
    }
    return sent;
}

// Adds one tab-separated line per reset: UTC time, login, new password. Throws on any failure, so
// a normal return means the line has been written and synced.
void Api::appendToOutbox(const QString& login, const QString& password)
{
    QFile f(QDir(m_dataDir).filePath(u"outbox.txt"_s));
    // Permissions are set on every open and before the write, so a newly created file is already
    // limited to its owner when the first password goes in.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append) ||
        !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw std::runtime_error("cannot open the outbox");
    const QByteArray line = (QDateTime::currentDateTimeUtc().toString(Qt::ISODate) + u"\tlogin: "_s + login +
                             u"\tnew password: "_s + password + u'\n')
                                .toUtf8();
    // flush() hands Qt's buffer to the system and fsync() then pushes it to the disk. Without the
    // flush, fsync() would miss whatever QFile still holds.
    if (f.write(line) != line.size() || !f.flush() || ::fsync(f.handle()) != 0)
        throw std::runtime_error("cannot write the outbox");
}

Reply Api::openBarrier(const UserRecord& user, const QJsonObject& params)
{
    const QString barrierUid = textParam(params, u"barrier_uid"_s);
    if (barrierUid.isEmpty())
        refuse(400, t("Не передан UUID устройства"), u"DEVICE_EMPTY_UUID"_s);
    const std::optional<DeviceRecord> device = m_store.deviceOfUserByUid(user.id, barrierUid);
    // The lookup takes the account along with the uid, so another account's barrier and one that
    // does not exist get the same answer.
    if (!device)
        refuse(404, t("Устройство не зарегистрировано"), u"DEVICE_UNREGISTERED"_s);
    if (!device->active)
        refuse(409, t("Устройство деактивировано"), u"DEVICE_DEACTIVATED"_s);
    qint64 visitId = 0;
    m_store.transaction([&] {
        const QJsonArray cars = m_store.carNumbersOf(user.id);
        NewVisit v;
        v.userId = user.id;
        v.deviceId = device->id;
        v.date = QDateTime::currentSecsSinceEpoch();
        v.directionOut = device->directionOut;
        v.source = u"app"_s;
        // A visit carries one number and the request does not say which car it is, so the first
        // one listed is taken. The empty check is needed because first() must not be called on an
        // empty array.
        v.carNumber = cars.isEmpty() ? QString() : cars.first().toObject().value(u"number"_s).toString();
        v.visitorName = user.name;
        visitId = m_store.addVisit(v);
    });
    return ok(200, t("Шлагбаум получил команду на открытие"),
              QJsonObject{{u"barrier_uid"_s, barrierUid}, {u"visit_id"_s, visitId}});
}

Reply Api::profile(const UserRecord& user)
{
    QJsonArray barriers;
    for (const DeviceRecord& d : m_store.devicesOf(user.id))
        barriers.append(Store::deviceJson(d));
    return ok(200, QString(),
              QJsonObject{{u"name"_s, user.name},
                          {u"phone"_s, user.phone},
                          {u"email"_s, user.email},
                          {u"carNumbers"_s, m_store.carNumbersOf(user.id)},
                          {u"barriers"_s, barriers}});
}

// Serves both saving the profile and changing the password. All checks and the hashing come first,
// and then profile and password are written in one transaction, so a refused password change
// leaves the other fields untouched too.
Reply Api::setProfile(const UserRecord& user, const QJsonObject& params, const QString& client)
{
    const QString password = textParam(params, u"password"_s);
    const QString repeat = textParam(params, u"password_repeat"_s);
    const QString current = textParam(params, u"password_current"_s);
    // Either field being filled is enough, so a new password without its repetition is refused as
    // a mismatch and not silently dropped.
    const bool changePassword = !password.isEmpty() || !repeat.isEmpty();

    // Keys that are not sent keep their stored values. A password change carries the profile as the
    // app last loaded it, which is empty when the load failed, so there an empty value changes nothing.
    auto field = [&](const QString& key, const QString& stored) {
        const QString sent = textParam(params, key);
        // An empty phone sent on its own clears the stored one; sent together with a new password
        // it leaves the stored one as it is.
        if (!hasText(params, key) || (changePassword && sent.isEmpty()))
            return stored;
        return sent;
    };
    const QString name = field(u"name"_s, user.name);
    const QString phone = field(u"phone"_s, user.phone);
    const QString email = field(u"email"_s, user.email);
    limitName(name);
    limit(phone, maxPhoneLength, "Слишком длинный номер телефона: не более %1 символов");
    limit(email, maxEmailLength, "Слишком длинный e-mail: не более %1 символов");
    // A contact address needs a part before and after one "@"; empty means none.
    const qsizetype at = email.indexOf(u'@');
    // indexOf() gives -1 without an "@" and 0 for a leading one, and both are refused. "a@b"
    // passes with at = 1; "a@" and "a@b@c" do not.
    if (!email.isEmpty() && (at <= 0 || at != email.lastIndexOf(u'@') || at == email.size() - 1))
        refuse(400, t("Некорректный e-mail"));
    std::optional<PasswordHash> newHash;
    if (changePassword) {
        if (current.isEmpty())
            refuse(400, t("Заполните текущий пароль"));
        if (password != repeat)
            refuse(400, t("Пароли не совпадают"));
        limit(password, maxPasswordLength, "Слишком длинный пароль: не более %1 символов");
        // The minimum counts visible characters while the maximum counts code points, so an accent
        // typed as a separate mark does not help to reach six.
        if (characters(password) < 6)
            refuse(400, t("Пароль должен состоять не менее, чем из 6 символов"));
        // Throttled as a sign-in is: it is as good a way to guess the password.
        const std::optional<int> checked =
            codePoints(current) > maxPasswordLength
                ? std::optional<int>(int(PasswordMatch::None))
                : throttledCheck(user.login.toCaseFolded(), client, [&] { return int(matchPassword(user, current)); });
        // An over-long current password counts as wrong without being hashed or touching the
        // throttles. A held attempt gets the same answer as a wrong password.
        if (!checked || *checked == int(PasswordMatch::None))
            refuse(403, t("Неверный текущий пароль"));
        // Hashing is slow on purpose, so it is done before the transaction opens and not inside
        // it.
        newHash = PasswordHash::make(password, m_hashIterations);
    }
    m_store.transaction([&] {
        m_store.setProfile(user.id, name, phone, email);
        if (newHash)
            m_store.setPassword(user.id, *newHash);
    });
    return ok(200, changePassword ? t("Пароль изменён") : t("Профиль сохранён"),
              QJsonObject{{u"name"_s, name}, {u"phone"_s, phone}, {u"email"_s, email}});
}

namespace {

// A number is the account's once: another of its records holding it, in any case (the app sends
// upper case, a script may not), refuses it. `except` is the record being changed.
void refuseHeldCarNumber(const QJsonArray& held, const QString& number, qint64 except)
{
    const QString wanted = number.toCaseFolded();
    for (const QJsonValue& v : held) {
        const QJsonObject car = v.toObject();
        // Leaving out the record itself lets a number be saved again unchanged or in another case.
        if (car.value(u"id"_s).toInteger() != except && car.value(u"number"_s).toString().toCaseFolded() == wanted)
            refuse(409, t("Такой номер уже есть в профиле"));
    }
}

} // namespace

Reply Api::createCarNumber(const UserRecord& user, const QJsonObject& params)
{
    const QString number = textParam(params, u"number"_s);
    // Trimming serves only the test for a blank text; the number is passed on as sent, outer
    // spaces included.
    if (number.trimmed().isEmpty())
        refuse(400, t("Заполните номер"));
    limitCarNumber(number);
    if (m_store.carNumbersOf(user.id).size() >= maxCarNumbers)
        refuse(400, t("Можно добавить не более %1 номеров").arg(maxCarNumbers));
    qint64 id = 0;
    m_store.transaction([&] {
        // A refusal thrown here leaves the transaction before anything is added. The 0 stands for
        // no record to leave out, as the new one has no id yet.
        refuseHeldCarNumber(m_store.carNumbersOf(user.id), number, 0);
        id = m_store.addCarNumber(user.id, number);
    });
    return ok(201, t("Номер добавлен"), QJsonObject{{u"id"_s, id}, {u"number"_s, number}});
}

Reply Api::updateCarNumber(const UserRecord& user, const QJsonObject& params)
{
    const std::optional<qint64> id = intParam(params, u"id"_s);
    const QString number = textParam(params, u"number"_s);
    // A missing id is a malformed request, while a missing number gets a message that says what to
    // fill in.
    if (!id)
        refuseMalformed();
    if (number.trimmed().isEmpty())
        refuse(400, t("Заполните номер"));
    limitCarNumber(number);
    // Set inside the transaction but judged after it, so the 404 is thrown once the transaction
    // has ended.
    bool found = false;
    m_store.transaction([&] {
        refuseHeldCarNumber(m_store.carNumbersOf(user.id), number, *id);
        found = m_store.setCarNumber(user.id, *id, number);
    });
    if (!found)
        refuse(404, t("Номер не найден"));
    return ok(200, t("Номер изменён"), QJsonObject{{u"id"_s, *id}, {u"number"_s, number}});
}

Reply Api::deleteCarNumber(const UserRecord& user, const QJsonObject& params)
{
    const std::optional<qint64> id = intParam(params, u"id"_s);
    if (!id)
        refuseMalformed();
    // Read before the delete because the reply returns the number. The same read shows whether the
    // account has such a record at all; if not, nothing is deleted.
    std::optional<QString> number;
    m_store.transaction([&] {
        number = m_store.carNumberOf(user.id, *id);
        if (number)
            m_store.deleteCarNumber(user.id, *id);
    });
    if (!number)
        refuse(404, t("Номер не найден"));
    return ok(200, t("Номер удалён"), QJsonObject{{u"id"_s, *id}, {u"number"_s, *number}});
}

Reply Api::guests(const UserRecord& user, const QJsonObject& params)
{
    const QString query = textParam(params, u"query"_s);
    limit(query, maxQueryLength, "Слишком длинный поисковый запрос: не более %1 символов");
    // Deleted guests have to be asked for; an absent or null key means false.
    const bool deleted = boolParam(params, u"is_deleted"_s).value_or(false);
    // From here on this local hides the limit() function, so the length check of the query has to
    // stay above it.
    qint64 limit = 0;
    qint64 offset = 0;
    pageParams(params, limit, offset);
    const Page page = m_store.guests(user.id, deleted, query, limit, offset);
    return ok(200, QString(), QJsonObject{{u"count"_s, page.count}, {u"items"_s, page.items}});
}

Reply Api::createGuest(const UserRecord& user, const QJsonObject& params)
{
    const QString name = textParam(params, u"name"_s);
    const QString carNumber = textParam(params, u"car_number"_s);
    if (name.trimmed().isEmpty())
        refuse(400, t("Заполните ФИО"));
    if (carNumber.trimmed().isEmpty())
        refuse(400, t("Заполните номер"));
    limitName(name);
    limitCarNumber(carNumber);
    qint64 id = 0;
    m_store.transaction([&] { id = m_store.addGuest(user.id, name, carNumber); });
    // The reply is read back from the store after the write and not put together from the
    // parameters.
    return ok(201, t("Гость добавлен"), m_store.guestJson(id, true));
}

Reply Api::updateGuest(const UserRecord& user, qint64 guestId, const QJsonObject& params)
{
    const QString name = textParam(params, u"name"_s);
    const QString carNumber = textParam(params, u"car_number"_s);
    // Asked before the fields are judged, so a guest id of another account gets a 404 even when
    // the name is blank.
    if (!m_store.guestBelongsTo(user.id, guestId))
        refuse(404, t("Гость не найден"));
    if (name.trimmed().isEmpty())
        refuse(400, t("Заполните ФИО"));
    if (carNumber.trimmed().isEmpty())
        refuse(400, t("Заполните номер"));
    limitName(name);
    limitCarNumber(carNumber);
    bool found = false;
    m_store.transaction([&] { found = m_store.setGuest(user.id, guestId, name, carNumber); });
    // The guest may have gone between the check above and the write, so the outcome of the write
    // itself is looked at too.
    if (!found)
        refuse(404, t("Гость не найден"));
    return ok(200, t("Гость сохранён"), m_store.guestJson(guestId, true));
}

// No separate ownership check is needed, since user.id goes into the delete and a guest that does
// not match comes back as not found.
Reply Api::deleteGuest(const UserRecord& user, qint64 guestId)
{
    bool found = false;
    m_store.transaction([&] { found = m_store.deleteGuest(user.id, guestId); });
    if (!found)
        refuse(404, t("Гость не найден"));
    return ok(200, t("Гость удалён"), QJsonObject{{u"id"_s, guestId}});
}

Reply Api::rules(const UserRecord& user, qint64 guestId)
{
    // rulesOf() takes the guest id alone, so nothing after this line would notice a guest of
    // another account.
    if (!m_store.guestBelongsTo(user.id, guestId))
        refuse(404, t("Гость не найден"));
    return ok(200, QString(), m_store.rulesOf(guestId));
}

// Reads all parameters first, so a wrong type is refused before any value is judged. The values
// are then checked one after another, and the first that fails decides the message.
Reply Api::createRule(const UserRecord& user, qint64 guestId, const QJsonObject& params)
{
    if (!m_store.guestBelongsTo(user.id, guestId))
        refuse(404, t("Гость не найден"));
    NewRule rule;
    rule.guestId = guestId;
    // deleteRule() lets an account remove only rules with this very text as creator type, so the
    // two places must change together.
    rule.creatorType = u"visitor"_s;
    rule.creatorId = user.id;
    rule.dateFrom = textParam(params, u"date_from"_s);
    rule.timeFrom = textParam(params, u"time_from"_s);
    rule.dateTo = textParam(params, u"date_to"_s);
    rule.timeTo = textParam(params, u"time_to"_s);
    rule.comment = textParam(params, u"comment"_s);
    const QJsonValue ids = params.value(u"barrier_ids"_s);
    // An absent or null list gets through here and is refused below as an empty choice, with a
    // message the user can act on.
    if (!(ids.isUndefined() || ids.isNull() || ids.isArray()))
        refuseMalformed();

    // The parsed dates serve only the checks. The rule keeps the texts, which the strict parsing
    // has shown to be in the exact format.
    const std::optional<QDate> from = strictDate(rule.dateFrom);
    const std::optional<QDate> to = strictDate(rule.dateTo);
    if (!from)
        refuse(400, t("Некорректная дата начала"));
    if (!strictTime(rule.timeFrom))
        refuse(400, t("Некорректное время начала"));
    if (!to)
        refuse(400, t("Некорректная дата окончания"));
    if (!strictTime(rule.timeTo))
        refuse(400, t("Некорректное время окончания"));
    if (*to < *from)
        refuse(400, t("Дата окончания раньше даты начала"));

    // Identifiers arrive as decimal texts; plain numbers are taken as well.
    QList<qint64> wanted;
    for (const QJsonValue& v : ids.toArray()) {
        std::optional<qint64> id;
        if (v.isString())
            id = pathId(v.toString());
        else
            id = integerOf(v);
        if (!id)
            refuseMalformed();
        // Repeats are dropped and the first position is kept: "3", 3, "5" becomes 3, 5. Otherwise
        // a barrier named twice would be put into the rule twice.
        if (!wanted.contains(*id))
            wanted.append(*id);
    }
    if (wanted.isEmpty())
        refuse(400, t("Выберите шлагбаумы для проезда"));
    const QList<DeviceRecord> own = m_store.devicesOf(user.id);
    // Looked up among the account's own barriers, so an unknown id and one of another account get
    // the same 403. One such id refuses the whole rule, as nothing has been stored yet.
    for (qint64 id : wanted) {
        const auto it = std::find_if(own.begin(), own.end(), [id](const DeviceRecord& d) { return d.id == id; });
        if (it == own.end())
            refuse(403, t("Шлагбаум недоступен"));
        rule.devices.append(*it);
    }
    if (rule.comment.trimmed().isEmpty())
        refuse(400, t("Заполните комментарий"));
    limit(rule.comment, maxCommentLength, "Слишком длинный комментарий: не более %1 символов");
    // At the maximum already a refusal, because this rule would be one more.
    if (m_store.rulesOf(guestId).size() >= maxRulesPerGuest)
        refuse(400, t("У гостя может быть не более %1 правил").arg(maxRulesPerGuest));

    qint64 id = 0;
    m_store.transaction([&] { id = m_store.addRule(rule); });
    return ok(201, t("Правило добавлено"), m_store.ruleJson(id));
}

Reply Api::deleteRule(const UserRecord& user, qint64 guestId, qint64 ruleId)
{
    // The store's deleteRule() takes the rule id alone. This check ties the guest to the account
    // and the next one ties the rule to the guest, so both must pass before the delete.
    if (!m_store.guestBelongsTo(user.id, guestId))
        refuse(404, t("Гость не найден"));
    const std::optional<QString> creator = m_store.ruleCreatorType(guestId, ruleId);
    if (!creator)
        refuse(404, t("Правило не найдено"));
    if (*creator != u"visitor"_s)
        refuse(403, t("Правило создано администратором, удалить его нельзя"));
    m_store.transaction([&] { m_store.deleteRule(ruleId); });
    return ok(200, t("Правило удалено"), QJsonObject{{u"id"_s, ruleId}});
}

// Collects the optional filters into a VisitQuery. An absent or null key is taken as not sent,
// while a wrong type refuses the request instead of quietly widening the result.
Reply Api::visits(const UserRecord& user, const QJsonObject& params)
{
    VisitQuery q;
    const QJsonValue date = params.value(u"date"_s);
    if (date.isObject()) {
        const QJsonObject period = date.toObject();
        const QString fromText = textParam(period, u"from"_s);
        const QString toText = textParam(period, u"to"_s);
        // Either end may be left out. The same day in both covers all of it in the server's local
        // time, from 00:00:00 to 23:59:59; stepping by calendar day keeps the end right when a
        // clock change makes the day 23 or 25 hours long.
        if (!fromText.isEmpty()) {
            const auto from = strictDate(fromText);
            if (!from)
                refuse(400, t("Некорректный период"));
            q.fromSecs = QDateTime(*from, QTime(0, 0)).toSecsSinceEpoch();
        }
        if (!toText.isEmpty()) {
            const auto to = strictDate(toText);
            if (!to)
                refuse(400, t("Некорректный период"));
            // Days are inclusive: up to the last second before the next local midnight.
            q.toSecs = QDateTime(to->addDays(1), QTime(0, 0)).toSecsSinceEpoch() - 1;
        }
    } else if (!(date.isUndefined() || date.isNull())) {
        refuseMalformed();
    }

    const QJsonValue devices = params.value(u"device_ids"_s);
    if (devices.isArray()) {
        const QJsonArray list = devices.toArray();
        // Checked before any entry is converted; 500 entries still pass, and repeats count.
        if (list.size() > 500)
            refuse(400, t("Слишком много устройств в фильтре"));
        QList<qint64> ids;
        for (const QJsonValue& v : list) {
            // Numbers only, unlike barrier_ids in createRule(), which takes decimal texts too.
            const auto id = integerOf(v);
            if (!id)
                refuseMalformed();
            ids.append(*id);
        }
        // An empty list leaves the filter unset, just as if the key had not been sent, and does
        // not mean "no device".
        if (!ids.isEmpty())
            q.deviceIds = ids;
    } else if (!(devices.isUndefined() || devices.isNull())) {
        refuseMalformed();
    }

    // Passed on as it comes, so "not sent" stays distinct from an explicit false.
    q.directionOut = boolParam(params, u"direction_out"_s);
    q.source = textParam(params, u"source"_s);
    pageParams(params, q.limit, q.offset);

    const QJsonValue sort = params.value(u"sort"_s);
    if (sort.isObject()) {
        const QJsonObject s = sort.toObject();
        // An empty or missing field means "date", the one field accepted, so a request can change
        // only the direction. Without an explicit asc the order is descending.
        const QString field = textParam(s, u"field"_s);
        if (!field.isEmpty() && field != u"date"_s)
            refuse(400, t("Некорректная сортировка"));
        q.ascending = boolParam(s, u"asc"_s).value_or(false);
    } else if (!(sort.isUndefined() || sort.isNull())) {
        refuseMalformed();
    }

    // The account comes from the loaded user and not from the query, so device ids or other
    // filters in the request cannot name another one.
    const Page page = m_store.visits(user.id, q);
    return ok(200, QString(), QJsonObject{{u"count"_s, page.count}, {u"items"_s, page.items}});
}
