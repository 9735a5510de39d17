/*
 * Checks how guest and rule records are read from JSON, how requests on them are built and
 * validated, and how signed bodies become answers. Most checks are Qt data tables: a _data slot
 * fills the rows and the slot of the same name runs once per row. Rows hold functions that build a
 * question, not the question itself, because a question takes the user from the session when it is
 * built. The session and the Configuration are shared by all tests: initTestCase installs the
 * public key and init signs in again. The closing test sends two requests through the shared
 * Connector to a local HTTPS server.
 */
#include "TestCrypto.h"
#include "TestHttpsServer.h"
#include "core/AnswerTable.h"
#include "exchange/Configuration.h"
#include "exchange/Connector.h"
#include "exchange/KestrovaException.h"
#include "exchange/StorageAuthentication.h"
#include "guests/CreateGuestAnswer.h"
#include "guests/CreateGuestQuestion.h"
#include "guests/CreateGuestRuleAnswer.h"
#include "guests/CreateGuestRuleQuestion.h"
#include "guests/DeleteGuestAnswer.h"
#include "guests/DeleteGuestQuestion.h"
#include "guests/DeleteGuestRuleAnswer.h"
#include "guests/DeleteGuestRuleQuestion.h"
#include "guests/GetGuestRulesAnswer.h"
#include "guests/GetGuestsAnswer.h"
#include "guests/GetGuestsQuestion.h"
#include "guests/GetGuestsRulesQuestion.h"
#include "guests/UpdateGuestAnswer.h"
#include "guests/UpdateGuestQuestion.h"
#include "kit/DispatchQueue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace {

using MakeQuestion = std::function<std::shared_ptr<Question>()>;
using IsAnswer = std::function<bool(const Answer&)>;

// A response with just a status; the answers take their body as a separate argument.
kit::HttpResponse http(int status = 200)
{
    return kit::HttpResponse{status, {}, {}};
}

// Bodies are compared as parsed objects, so key order and white space do not matter. Text that is
// not a JSON object gives an empty object.
QJsonObject parseObject(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

// Replaces the shared authentication, which stays in force for later code until it is set again.
// The tests use an empty uid for "no session".
void setSession(const QString& uid)
{
    StorageAuthentication::shared().setAuthentication(std::make_shared<const Authentication>("Тест", uid));
}

// The record is shared, so a test can change it after a question has been built on it. ID 0 serves
// as a guest not stored yet.
std::shared_ptr<Guest> guest(qint64 id, const QString& name = "Иван", const QString& carNumber = "А123ВС77")
{
    auto g = std::make_shared<Guest>();
    g->setID(id);
    g->setName(name);
    g->setCarNumber(carNumber);
    return g;
}

// A rule as the editor builds it.
std::shared_ptr<GuestRule> rule(qint64 guestID, const QStringList& barrierIDs = {"3", "5"},
                                const QString& comment = "К")
{
    // The ID is left at 0 and the creator type at its default, so a delete request built from this
    // rule ends in /rule/0.
    auto r = std::make_shared<GuestRule>();
    r->setGuestID(guestID);
    r->setDateFrom("2026-12-20");
    r->setTimeFrom("08:00");
    r->setDateTo("2026-12-20");
    r->setTimeTo("17:00");
    r->setBarrierIDs(barrierIDs);
    r->setComment(comment);
    return r;
}

// The question is built (the rule request checks itself there) and checked: the case that stops
// it, or -1.
int checkResult(const MakeQuestion& make)
{
    try {
        make()->validate();
        return -1;
    } catch (const KestrovaException& e) {
        // The kind is returned as a plain int so that one table column can hold both it and the -1
        // of a pass.
        return e.kind();
    }
}

// Wraps a type check in a function, so a table row can name the answer class it expects. A class
// derived from A would pass too.
template <class A> IsAnswer is()
{
    return [](const Answer& a) { return dynamic_cast<const A*>(&a) != nullptr; };
}

// Reduces the records to their IDs in list order, so one comparison covers which records came, how
// many and in what order.
QList<qint64> ids(const QList<std::shared_ptr<Guest>>& guests)
{
    QList<qint64> out;
    for (const auto& g : guests)
        out.append(g->ID());
    return out;
}

// The same for rules; the overload lets the answer tests call ids on either list.
QList<qint64> ids(const QList<std::shared_ptr<GuestRule>>& rules)
{
    QList<qint64> out;
    for (const auto& r : rules)
        out.append(r->ID());
    return out;
}

// A valid rule, 5 of guest 17, from which the rows derive broken variants through with. Its
// creator type is "administrator", so a value that was read can be told from the default
// "visitor".
const QJsonObject kRuleJSON{{"id", 5},
                            {"guest_id", 17},
                            {"creator_type", "administrator"},
                            {"creator_id", 1000},
                            {"date_from", "2026-12-01"},
                            {"time_from", "08:00"},
                            {"date_to", "2026-12-31"},
                            {"time_to", "17:30"},
                            {"barrier_ids", QJsonArray{"3", "5"}},
                            {"barriers", QJsonArray{"Въезд", "Выезд"}},
                            {"comment", "Курьер"}};

// Works on a copy, so kRuleJSON and the other base objects stay intact and calls can be nested to
// change several keys.
QJsonObject with(QJsonObject object, const QString& key, const QJsonValue& value)
{
    // Undefined stands for an absent key, while a JSON null is inserted as a value; the tables
    // test the two separately.
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

} // namespace

// Test columns keep their values by meta type, so both function types are declared to Qt. The
// macro has to stand at global scope, hence after the namespace is closed.
Q_DECLARE_METATYPE(MakeQuestion)
Q_DECLARE_METATYPE(IsAnswer)

// The guest, rule and rule-summary records, the guest and rule requests and their answers.
class TestGuestRecords : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Signs the bodies that the answers are expected to accept; initTestCase gives its public part
    // to the Configuration.
    TestSigningKey m_key;
    // Its public part is not configured, so a body signed with it fails the signature check.
    TestSigningKey m_otherKey;

    // Wraps a payload in an envelope signed with the accepted key. With status false the envelope
    // also carries a refusal text, but the payload is still there, which the "refused with a page"
    // row relies on.
    QByteArray signedPayload(const QJsonValue& payload, bool status = true)
    {
        return Envelope::signedBody(m_key, payload, 1700000000, status, status ? QString() : QString("отказ"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The path lies in the temporary directory, which is removed together with the test
        // object. The variable is set before the first use of Configuration here.
        qputenv("KESTROVA_DEFAULTS_FILE", m_dir.filePath("defaults.conf").toLocal8Bit());
        Configuration::current().setPublicKeyPEM(m_key.publicKeyPEM());
    }
    // Qt calls this before each test function and each data row, so a row that clears the session
    // does not affect the next one.
    void init() { setSession("u-1"); }

    // --- records ---------------------------------------------------------------------------------

    void guestID_data()
    {
        // Text is an ID when it is an optional sign and plain digits within the qint64 range, and
        // a number is one when it is whole. The other rows expect 0, not an error.
        QTest::addColumn<QJsonValue>("id");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("digits as text") << QJsonValue("17") << qint64(17);
        QTest::newRow("number") << QJsonValue(17) << qint64(17);
        QTest::newRow("whole number written as a fraction") << QJsonValue(17.0) << qint64(17);
        QTest::newRow("negative text") << QJsonValue("-17") << qint64(-17);
        QTest::newRow("text with a plus sign") << QJsonValue("+17") << qint64(17);
        QTest::newRow("letters") << QJsonValue("abc") << qint64(0);
        QTest::newRow("empty text") << QJsonValue("") << qint64(0);
        QTest::newRow("sign alone") << QJsonValue("-") << qint64(0);
        // The text is not trimmed, so even one leading space makes it invalid.
        QTest::newRow("text with spaces") << QJsonValue(" 17") << qint64(0);
        QTest::newRow("text with a fraction") << QJsonValue("17.0") << qint64(0);
        // These are Arabic-Indic digits for 17; only ASCII digits count.
        QTest::newRow("other digits") << QJsonValue(QString::fromUtf8("١٧")) << qint64(0);
        // Twenty digits exceed the largest qint64, 9223372036854775807. The result is 0, not a
        // value clipped to the limit.
        QTest::newRow("text out of range") << QJsonValue("99999999999999999999") << qint64(0);
        QTest::newRow("fraction") << QJsonValue(17.5) << qint64(0);
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << qint64(0);
        QTest::newRow("boolean") << QJsonValue(true) << qint64(0);
        // A list is not unwrapped, even when its single element would be a valid ID.
        QTest::newRow("list") << QJsonValue(QJsonArray{17}) << qint64(0);
        // The helper removes the key for an undefined value, so this row reads an object that has
        // only a name.
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << qint64(0);
    }
    void guestID()
    {
        QFETCH(QJsonValue, id);
        // The name stays valid in each row, so only the ID decides the result.
        QTEST(Guest(with(QJsonObject{{"name", "Иван"}}, "id", id)).ID(), "expected");
    }

    void guestFields_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("carNumber");
        // This column is the guest's own rule list; the amount and the two "shown" columns come
        // from the separate rule_info summary.
        QTest::addColumn<QList<qint64>>("rules");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("shownCreatorType");
        QTest::addColumn<QString>("shownComment");
        // The rows below mostly change one key of this object and expect the remaining columns to
        // stay as in the "full" row.
        const QJsonObject full{{"id", 17},
                               {"uid", "g-17"},
                               {"name", "Иван"},
                               {"car_number", "А123ВС77"},
                               {"rules", QJsonArray{kRuleJSON, with(kRuleJSON, "id", 6)}},
                               {"rule_info", QJsonObject{{"amount", 2}, {"data", kRuleJSON}}}};
        QTest::newRow("full") << full << "g-17"
                              << "Иван"
                              << "А123ВС77" << QList<qint64>{5, 6} << qint64(2) << "administrator"
                              << "Курьер";
        // A number, a null and a boolean are not converted to text but give empty texts. With no
        // rule_info, the summary holds its default visitor rule.
        QTest::newRow("texts of other types")
            << QJsonObject{{"uid", 1}, {"name", QJsonValue::Null}, {"car_number", false}} << ""
            << ""
            << "" << QList<qint64>{} << qint64(0) << "visitor"
            << "";
        // One bad element discards the good rule 5 beside it as well. The summary is read on its
        // own and keeps its amount of 2.
        QTest::newRow("a rule that is not an object empties the list")
            << with(full, "rules", QJsonArray{kRuleJSON, 6}) << "g-17"
            << "Иван"
            << "А123ВС77" << QList<qint64>{} << qint64(2) << "administrator"
            << "Курьер";
        // A single rule object in place of the list is not taken as a list of one.
        QTest::newRow("rules not a list") << with(full, "rules", kRuleJSON) << "g-17"
                                          << "Иван"
                                          << "А123ВС77" << QList<qint64>{} << qint64(2) << "administrator"
                                          << "Курьер";
        // The guest's own rules 5 and 6 are not used to fill the summary: its amount stays 0 and
        // its rule is the default one.
        QTest::newRow("no rule_info: the empty summary") << with(full, "rule_info", QJsonValue::Undefined) << "g-17"
                                                         << "Иван"
                                                         << "А123ВС77" << QList<qint64>{5, 6} << qint64(0) << "visitor"
                                                         << "";
        QTest::newRow("rule_info not an object") << with(full, "rule_info", QJsonArray{}) << "g-17"
                                                 << "Иван"
                                                 << "А123ВС77" << QList<qint64>{5, 6} << qint64(0) << "visitor"
                                                 << "";
        // The amount and the rule are read independently, so 3 is kept although there is no rule
        // to show.
        QTest::newRow("summary without data keeps the empty rule")
            << with(full, "rule_info", QJsonObject{{"amount", 3}}) << "g-17"
            << "Иван"
            << "А123ВС77" << QList<qint64>{5, 6} << qint64(3) << "visitor"
            << "";
        QTest::newRow("summary data not an object")
            << with(full, "rule_info", QJsonObject{{"amount", 3}, {"data", "x"}}) << "g-17"
            << "Иван"
            << "А123ВС77" << QList<qint64>{5, 6} << qint64(3) << "visitor"
            << "";
        // Here data is an object, so the rule is read from it and its absent creator type gives an
        // empty text. The default "visitor" appears only when there is no object to read, as in
        // the two rows above.
        QTest::newRow("summary rule without a creator type")
            << with(full, "rule_info",
                    QJsonObject{{"amount", 0}, {"data", with(kRuleJSON, "creator_type", QJsonValue::Undefined)}})
            << "g-17"
            << "Иван"
            << "А123ВС77" << QList<qint64>{5, 6} << qint64(0) << ""
            << "Курьер";
        // The amount is stricter than the guest's ID: the text "2" gives 0 here, while an ID of
        // "17" as text gives 17.
        QTest::newRow("amount as text") << with(full, "rule_info", QJsonObject{{"amount", "2"}, {"data", kRuleJSON}})
                                        << "g-17"
                                        << "Иван"
                                        << "А123ВС77" << QList<qint64>{5, 6} << qint64(0) << "administrator"
                                        << "Курьер";
    }
    void guestFields()
    {
        QFETCH(QJsonObject, json);
        const Guest g(json);
        QTEST(g.uid(), "uid");
        QTEST(g.name(), "name");
        QTEST(g.carNumber(), "carNumber");
        QTEST(ids(g.rules()), "rules");
        // The summary and its rule are pointers that have to exist for each row, even without
        // rule_info. QVERIFY leaves the function on failure, before the pointer is used.
        QVERIFY(g.ruleInfo());
        QTEST(g.ruleInfo()->amount(), "amount");
        QVERIFY(g.ruleInfo()->rule());
        QTEST(g.ruleInfo()->rule()->creatorType(), "shownCreatorType");
        QTEST(g.ruleInfo()->rule()->comment(), "shownComment");
    }

    void ruleFields_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<qint64>("guestID");
        QTest::addColumn<QString>("creatorType");
        QTest::addColumn<qint64>("creatorID");
        // Four values in the order first day, start time, last day, end time.
        QTest::addColumn<QStringList>("times");
        QTest::addColumn<QStringList>("barrierIDs");
        QTest::addColumn<QStringList>("barriers");
        QTest::addColumn<QString>("comment");
        const QStringList times{"2026-12-01", "08:00", "2026-12-31", "17:30"};
        QTest::newRow("full") << kRuleJSON << qint64(5) << qint64(17) << "administrator" << qint64(1000) << times
                              << QStringList{"3", "5"} << QStringList{"Въезд", "Выезд"} << "Курьер";
        // A rule's numbers have to be JSON numbers. The text "5" gives 0, unlike a guest's own ID,
        // which may come as text.
        QTest::newRow("numbers as texts give 0")
            << with(with(with(kRuleJSON, "id", "5"), "guest_id", "17"), "creator_id", "1000") << qint64(0) << qint64(0)
            << "administrator" << qint64(0) << times << QStringList{"3", "5"} << QStringList{"Въезд", "Выезд"}
            << "Курьер";
        // Numbers are not turned into texts, and the names in "barriers" are still read, since the
        // two lists do not depend on each other.
        QTest::newRow("barrier IDs as numbers give none")
            << with(kRuleJSON, "barrier_ids", QJsonArray{3, 5}) << qint64(5) << qint64(17) << "administrator"
            << qint64(1000) << times << QStringList{} << QStringList{"Въезд", "Выезд"} << "Курьер";
        // One element of another type empties the whole list; "3" is not kept alone, which would
        // show a rule with fewer barriers than it has.
        QTest::newRow("barrier IDs mixed give none")
            << with(kRuleJSON, "barrier_ids", QJsonArray{"3", 5}) << qint64(5) << qint64(17) << "administrator"
            << qint64(1000) << times << QStringList{} << QStringList{"Въезд", "Выезд"} << "Курьер";
        QTest::newRow("barrier names with a null give none")
            << with(kRuleJSON, "barriers", QJsonArray{"Въезд", QJsonValue::Null}) << qint64(5) << qint64(17)
            << "administrator" << qint64(1000) << times << QStringList{"3", "5"} << QStringList{} << "Курьер";
        QTest::newRow("no creator type: empty, not visitor")
            << with(kRuleJSON, "creator_type", QJsonValue::Undefined) << qint64(5) << qint64(17) << "" << qint64(1000)
            << times << QStringList{"3", "5"} << QStringList{"Въезд", "Выезд"} << "Курьер";
        // A fraction is neither rounded nor cut: 5.5 gives 0, not 5 or 6.
        QTest::newRow("fractional ID") << with(kRuleJSON, "id", 5.5) << qint64(0) << qint64(17) << "administrator"
                                       << qint64(1000) << times << QStringList{"3", "5"}
                                       << QStringList{"Въезд", "Выезд"} << "Курьер";
        // The start time 8 and the null last day become empty texts in the second and third
        // places, and the other two values stay.
        QTest::newRow("times as numbers")
            << with(with(kRuleJSON, "time_from", 8), "date_to", QJsonValue::Null) << qint64(5) << qint64(17)
            << "administrator" << qint64(1000) << QStringList{"2026-12-01", "", "", "17:30"} << QStringList{"3", "5"}
            << QStringList{"Въезд", "Выезд"} << "Курьер";
        // No key is required: reading goes through and gives zeros, empty texts and empty lists.
        QTest::newRow("empty object") << QJsonObject() << qint64(0) << qint64(0) << "" << qint64(0)
                                      << QStringList{"", "", "", ""} << QStringList{} << QStringList{} << "";
    }
    void ruleFields()
    {
        QFETCH(QJsonObject, json);
        const GuestRule r(json);
        QTEST(r.ID(), "id");
        QTEST(r.guestID(), "guestID");
        QTEST(r.creatorType(), "creatorType");
        QTEST(r.creatorID(), "creatorID");
        // The four getters are put in the order of the "times" column, so a pair of mixed-up
        // fields shows as a difference.
        QTEST(QStringList({r.dateFrom(), r.timeFrom(), r.dateTo(), r.timeTo()}), "times");
        QTEST(r.barrierIDs(), "barrierIDs");
        QTEST(r.barriers(), "barriers");
        QTEST(r.comment(), "comment");
    }

    // The empty records, and how they differ from records read from an empty object.
    void emptyRecords()
    {
        const Guest empty;
        const Guest read{QJsonObject()};
        // For a guest the two ways of making an empty record give the same result, so one set of
        // checks serves both. The difference is in GuestRule, checked below.
        for (const Guest* g : {&empty, &read}) {
            QCOMPARE(g->ID(), 0);
            QCOMPARE(g->uid(), QString());
            QCOMPARE(g->name(), QString());
            QCOMPARE(g->carNumber(), QString());
            QVERIFY(g->rules().isEmpty());
            QCOMPARE(g->ruleInfo()->amount(), 0);
            QCOMPARE(g->ruleInfo()->rule()->creatorType(), QString("visitor"));
        }
        const GuestRule made;
        QCOMPARE(made.creatorType(), QString("visitor"));
        QCOMPARE(made.ID(), 0);
        QVERIFY(made.barrierIDs().isEmpty());
        // A rule read from an object takes the creator type from it, and an absent one gives an
        // empty text, while a rule made without JSON starts as "visitor".
        QCOMPARE(GuestRule(QJsonObject()).creatorType(), QString());
        QCOMPARE(RuleInfo().rule()->creatorType(), QString("visitor"));
        // An empty summary object has no data to read a rule from, so the default rule stays, with
        // its "visitor".
        QCOMPARE(RuleInfo(QJsonObject()).rule()->creatorType(), QString("visitor"));
    }

    void listsKeepTheOrder()
    {
        // The IDs are neither ascending nor descending, so sorting either way would be noticed.
        // The middle one is text, to show that list items are read like single guests.
        const auto guests = guestsFromJSON({{{"id", 3}}, {{"id", "1"}}, {{"id", 2}}});
        QCOMPARE(ids(guests), QList<qint64>({3, 1, 2}));
        QVERIFY(guestsFromJSON({}).isEmpty());
        // Rule 9 comes before rule 5, so sorting by ID would be noticed here too.
        const auto rules = rulesFromJSON({with(kRuleJSON, "id", 9), kRuleJSON});
        QCOMPARE(ids(rules), QList<qint64>({9, 5}));
        QVERIFY(rulesFromJSON({}).isEmpty());
    }

    // A guest's rules are shared records: appending through the guest is seen by every holder.
    void addRuleAppends()
    {
        auto g = guest(17);
        // One rule is there beforehand, so appending (two rules) can be told from replacing (one).
        g->setRules(rulesFromJSON({kRuleJSON}));
        const auto added = std::make_shared<GuestRule>();
        g->addRule(added);
        QCOMPARE(g->rules().size(), 2);
        // Shared pointers compare by address, so this requires the very same rule object and not
        // an equal copy.
        QCOMPARE(g->rules().last(), added);
    }

    // --- requests --------------------------------------------------------------------------------

    void requests_data()
    {
        QTest::addColumn<QString>("session");
        QTest::addColumn<MakeQuestion>("make");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QByteArray>("body");
        // No query, limit 20, offset 40. The same builder is used with and without a session, so
        // those two rows differ only in user_uid.
        const MakeQuestion page = [] { return std::make_shared<GetGuestsQuestion>(std::nullopt, 20, 40); };
        QTest::newRow("list, no query")
            << "u-1" << page << "guest"
            << "POST" << QByteArray(R"({"user_uid":"u-1","params":{"is_deleted":false,"limit":20,"offset":40}})");
        // An empty query is left out of params, just as an absent one is.
        QTest::newRow("list, empty query")
            << "u-1" << MakeQuestion([] { return std::make_shared<GetGuestsQuestion>(QString(""), 20, 0); }) << "guest"
            << "POST" << QByteArray(R"({"user_uid":"u-1","params":{"is_deleted":false,"limit":20,"offset":0}})");
        // The query is not trimmed: a single space counts as text and is sent.
        QTest::newRow("list, one space is sent")
            << "u-1" << MakeQuestion([] { return std::make_shared<GetGuestsQuestion>(QString(" "), 20, 0); }) << "guest"
            << "POST"
            << QByteArray(R"({"user_uid":"u-1","params":{"query":" ","is_deleted":false,"limit":20,"offset":0}})");
        // Without a session the user_uid key is left out, not sent as an empty text.
        QTest::newRow("list, no session")
            << "" << page << "guest"
            << "POST" << QByteArray(R"({"params":{"is_deleted":false,"limit":20,"offset":40}})");
        // The guest's ID of 0 appears neither in the way nor in the body.
        QTest::newRow("create") << "u-1" << MakeQuestion([] { return std::make_shared<CreateGuestQuestion>(guest(0)); })
                                << "guest"
                                << "PUT"
                                << QByteArray(R"({"user_uid":"u-1","params":{"car_number":"А123ВС77","name":"Иван"}})");
        // requests does not call validate, so a guest that the checks would refuse still shows how
        // its body is built.
        QTest::newRow("create, empty texts are sent as such")
            << "" << MakeQuestion([] { return std::make_shared<CreateGuestQuestion>(guest(0, "", "")); }) << "guest"
            << "PUT" << QByteArray(R"({"params":{"car_number":"","name":""}})");
        // The ID goes into the way only; the body has the same two fields as for creating.
        QTest::newRow("update") << "u-1"
                                << MakeQuestion([] { return std::make_shared<UpdateGuestQuestion>(guest(17)); })
                                << "guest/17"
                                << "PATCH"
                                << QByteArray(R"({"user_uid":"u-1","params":{"car_number":"А123ВС77","name":"Иван"}})");
        // No params key is expected, since the way alone names the guest.
        QTest::newRow("delete") << "u-1"
                                << MakeQuestion([] { return std::make_shared<DeleteGuestQuestion>(guest(17)); })
                                << "guest/17"
                                << "DELETE" << QByteArray(R"({"user_uid":"u-1"})");
        QTest::newRow("delete, no session")
            << "" << MakeQuestion([] { return std::make_shared<DeleteGuestQuestion>(guest(17)); }) << "guest/17"
            << "DELETE" << QByteArray("{}");
        // Listing rules and creating one share the way guest/17/rule; only the method, POST or
        // PUT, tells them apart.
        QTest::newRow("rules") << "u-1"
                               << MakeQuestion([] { return std::make_shared<GetGuestsRulesQuestion>(guest(17)); })
                               << "guest/17/rule"
                               << "POST" << QByteArray(R"({"user_uid":"u-1"})");
        QTest::newRow("rules, no session")
            << "" << MakeQuestion([] { return std::make_shared<GetGuestsRulesQuestion>(guest(17)); }) << "guest/17/rule"
            << "POST" << QByteArray("{}");
        // Both numbers in the way come from the rule itself: its guest_id 17 and its id 5.
        QTest::newRow("rule delete") << "u-1" << MakeQuestion([] {
            return std::make_shared<DeleteGuestRuleQuestion>(rulesFromJSON({kRuleJSON})[0]);
        }) << "guest/17/rule/5"
                                     << "DELETE" << QByteArray(R"({"user_uid":"u-1"})");
        QTest::newRow("rule delete, no session")
            << ""
            << MakeQuestion([] { return std::make_shared<DeleteGuestRuleQuestion>(rulesFromJSON({kRuleJSON})[0]); })
            << "guest/17/rule/5"
            << "DELETE" << QByteArray("{}");
        // The expected text is broken over two lines between two keys, where JSON allows white
        // space, so parsing it gives the same object.
        QTest::newRow("rule create: barriers as texts in the order chosen")
            << "u-1" << MakeQuestion([] { return std::make_shared<CreateGuestRuleQuestion>(rule(17)); })
            << "guest/17/rule"
            << "PUT" << QByteArray(R"({"user_uid":"u-1","params":{"date_from":"2026-12-20","time_from":"08:00",
                   "date_to":"2026-12-20","time_to":"17:00","barrier_ids":["3","5"],"comment":"К"}})");
        // A guest ID of 0 is not refused but goes into the way. The barriers stay as chosen, "5"
        // before "3".
        QTest::newRow("rule create for a guest not stored")
            << "u-1" << MakeQuestion([] {
                   return std::make_shared<CreateGuestRuleQuestion>(rule(0, {"5", "3"}));
               })
            << "guest/0/rule"
            << "PUT" << QByteArray(R"({"user_uid":"u-1","params":{"date_from":"2026-12-20","time_from":"08:00",
                   "date_to":"2026-12-20","time_to":"17:00","barrier_ids":["5","3"],"comment":"К"}})");
    }
    void requests()
    {
        QFETCH(QString, session);
        QFETCH(MakeQuestion, make);
        QFETCH(QByteArray, body);
        // This has to come before make(): otherwise the rows without a session would take the u-1
        // set by init and send a user_uid.
        setSession(session);
        const auto q = make();
        QTEST(q->way(), "way");
        QTEST(q->method(), "method");
        // Builds the HTTP request without sending it, so no server is needed.
        const kit::UrlRequest request = Connector::buildRequest(*q);
        QCOMPARE(parseObject(request.body), parseObject(body));
        // Numbers travel as JSON integers, never as texts or fractions.
        const QJsonObject params = parseObject(request.body).value("params").toObject();
        // Looks at the raw bytes, since the parsed comparison above does not show how a number was
        // written. For a limit of 20 the body must contain "limit":20, with no space after the
        // colon.
        for (const char* key : {"limit", "offset"}) {
            // Only the list request has these keys; the others skip both checks.
            if (params.contains(key))
                QVERIFY(request.body.contains('"' + QByteArray(key) +
                                              "\":" + QByteArray::number(params.value(key).toInteger())));
        }
    }

    void checks_data()
    {
        QTest::addColumn<QString>("session");
        QTest::addColumn<MakeQuestion>("make");
        QTest::addColumn<int>("result");
        // The value checkResult gives when nothing was thrown.
        const int pass = -1;
        using K = KestrovaException;
        // Creating and updating have to refuse the same input in the same order, so one set of
        // rows is run over both builders.
        const auto guestRequests = {
            std::pair{"create", std::function([](std::shared_ptr<Guest> g) -> std::shared_ptr<Question> {
                          return std::make_shared<CreateGuestQuestion>(std::move(g));
                      })},
            std::pair{"update", std::function([](std::shared_ptr<Guest> g) -> std::shared_ptr<Question> {
                          return std::make_shared<UpdateGuestQuestion>(std::move(g));
                      })}};
        for (const auto& [name, build] : guestRequests) {
            auto row = [&, build = build](const char* what, const QString& session, const QString& guestName,
                                          const QString& carNumber, int result) {
                // The row runs after this function has returned, so the stored function holds its
                // own copies of the builder and the texts.
                QTest::addRow("%s, %s", name, what) << session << MakeQuestion([build, guestName, carNumber] {
                    return build(guest(17, guestName, carNumber));
                }) << result;
            };
            row("passes", "u-1", "Иван", "А1", pass);
            // Only emptiness is tested, not whether the text says anything, so a space is enough.
            row("one space passes", "u-1", " ", " ", pass);
            row("no session", "", "Иван", "А1", K::badUserUID);
            // All three values are missing, and only the first in the order session, name, car
            // number is reported.
            row("no session and nothing else: session first", "", "", "", K::badUserUID);
            row("no name and no car number: name first", "u-1", "", "", K::emptyName);
            row("no car number", "u-1", "Иван", "", K::emptyCarNumber);
        }

        // The rule editor's order: session, first day, start time, last day, end time, barriers, comment.
        using Setter = void (GuestRule::*)(const QString&);
        // Pointers to the setters, in the order in which the request checks the fields. They let
        // one loop empty any of the four.
        const std::pair<const char*, Setter> fields[] = {{"first day", &GuestRule::setDateFrom},
                                                         {"start time", &GuestRule::setTimeFrom},
                                                         {"last day", &GuestRule::setDateTo},
                                                         {"end time", &GuestRule::setTimeTo}};
        // Matched to the fields by index: an empty fields[i] has to give cases[i]. A change in the
        // order of one array needs the same change in the other.
        const int cases[] = {K::emptyDateFrom, K::emptyTimeFrom, K::emptyDateTo, K::emptyTimeTo};
        // Makes a row from a complete rule and one change to it. The change is stored and applied
        // only when the row runs.
        auto ruleRow = [](const QByteArray& what, const QString& session, std::function<void(GuestRule&)> change,
                          int result) {
            QTest::newRow("rule, " + what) << session << MakeQuestion([change] {
                // A new valid rule for each run, changed before the request is built, because the
                // constructor already checks it.
                auto r = rule(17);
                change(*r);
                return std::make_shared<CreateGuestRuleQuestion>(r);
            }) << result;
        };
        ruleRow(
            "passes", "u-1", [](GuestRule&) {}, pass);
        ruleRow(
            "no session before the fields", "",
            [](GuestRule& r) {
                // Several fields are emptied as well, so the row shows that the session is checked
                // before them.
                r.setDateFrom(QString());
                r.setBarrierIDs({});
                r.setComment(QString());
            },
            K::badUserUID);
        // Each field gives two rows. For i = 1 the first empties only the start time, the second
        // also the last day, end time, barriers and comment; both expect emptyTimeFrom.
        for (int i = 0; i < 4; ++i) {
            const Setter set = fields[i].second;
            ruleRow(
                QByteArray("no ") + fields[i].first, "u-1", [set](GuestRule& r) { (r.*set)(QString()); }, cases[i]);
            // Every later field empty too: the earlier one is reported.
            ruleRow(
                QByteArray("no ") + fields[i].first + " and nothing after it", "u-1",
                [i, fields](GuestRule& r) {
                    // Starts at the field under test, so the fields before it stay filled and
                    // cannot be the ones reported.
                    for (int j = i; j < 4; ++j)
                        (r.*fields[j].second)(QString());
                    r.setBarrierIDs({});
                    r.setComment(QString());
                },
                cases[i]);
        }
        ruleRow(
            "no barriers", "u-1", [](GuestRule& r) { r.setBarrierIDs({}); }, K::emptyBarrierIDs);
        // Both are empty and the barriers are reported, which fixes the comment as the last check.
        ruleRow(
            "no barriers and no comment", "u-1",
            [](GuestRule& r) {
                r.setBarrierIDs({});
                r.setComment(QString());
            },
            K::emptyBarrierIDs);
        ruleRow(
            "no comment", "u-1", [](GuestRule& r) { r.setComment(QString()); }, K::emptyComment);
        // The request checks only that the fields are filled. Days in reverse order and a time
        // that is no time at all go through.
        ruleRow(
            "last day before the first and times swapped pass", "u-1",
            [](GuestRule& r) {
                r.setDateFrom("2026-12-31");
                r.setDateTo("2026-01-01");
                r.setTimeFrom("23:00");
                r.setTimeTo("nonsense");
            },
            pass);
    }
    void checks()
    {
        QFETCH(QString, session);
        QFETCH(MakeQuestion, make);
        setSession(session);
        // make is called inside checkResult, so an exception from a constructor is caught as well
        // as one from validate.
        QTEST(checkResult(make), "result");
    }

    // The update's way follows the guest's ID until it is sent; the other ways are fixed when built.
    // The bodies read the shared records when they are built.
    void waysAndBodiesFollowTheRecords()
    {
        // One guest is shared by four questions, so each change below reaches whatever they read
        // late and misses what they copied when built.
        auto g = guest(0);
        const UpdateGuestQuestion update(g);
        const CreateGuestQuestion create(g);
        const DeleteGuestQuestion remove(g);
        const GetGuestsRulesQuestion rules(g);
        QCOMPARE(update.way(), QString("guest/0"));
        // Gives the guest its ID after the questions exist. From here the update points to
        // guest/17, while the delete and the rule list keep guest/0.
        g->setID(17);
        g->setName("Пётр");
        QCOMPARE(update.way(), QString("guest/17"));
        // The stored way has no ID in it; way() adds the current one on each call, which is how
        // the update can follow the guest.
        QCOMPARE(update.wayField(), QString("guest"));
        QCOMPARE(remove.way(), QString("guest/0"));
        QCOMPARE(rules.way(), QString("guest/0/rule"));
        // The name was changed after both questions were built, so the new value shows that body()
        // reads the record when called.
        QCOMPARE(update.body().value("params").toObject().value("name").toString(), QString("Пётр"));
        QCOMPARE(create.body().value("params").toObject().value("name").toString(), QString("Пётр"));

        auto r = rule(17);
        const CreateGuestRuleQuestion createRule(r);
        const DeleteGuestRuleQuestion deleteRule(r);
        // The guest ID, rule ID and barriers all change after the two requests were built: the
        // ways keep 17 and 0, but the body gives the new barrier "7".
        r->setGuestID(18);
        r->setID(4);
        r->setBarrierIDs({"7"});
        QCOMPARE(createRule.way(), QString("guest/17/rule"));
        QCOMPARE(deleteRule.way(), QString("guest/17/rule/0"));
        QCOMPARE(createRule.body().value("params").toObject().value("barrier_ids").toArray(), QJsonArray{"7"});
    }

    // A question made before sign-in keeps no identifier, and null records count as empty ones.
    void sessionAndNullRecords()
    {
        setSession(QString());
        // Built while nobody is signed in; signing in on the next line does not change it.
        const UpdateGuestQuestion before(guest(3));
        setSession("u-2");
        // A new question on the same guest takes the u-2 session and passes, so it is the time of
        // building that counts, not the record.
        QCOMPARE(checkResult([&] { return std::make_shared<UpdateGuestQuestion>(before.guest()); }), -1);
        QCOMPARE(before.userUID(), QString());
        // A null guest gives the way of an empty one, with ID 0, instead of a crash.
        QCOMPARE(DeleteGuestQuestion(nullptr).way(), QString("guest/0"));
        QCOMPARE(DeleteGuestRuleQuestion(nullptr).way(), QString("guest/0/rule/0"));
        // The session is u-2 here, so the first check passes and the empty name is the first thing
        // to be refused.
        QCOMPARE(checkResult([] { return std::make_shared<CreateGuestQuestion>(nullptr); }),
                 int(KestrovaException::emptyName));
        // For a rule the first check after the session is the first day, so a null rule is
        // reported as having none.
        QCOMPARE(checkResult([] { return std::make_shared<CreateGuestRuleQuestion>(nullptr); }),
                 int(KestrovaException::emptyDateFrom));
    }

    // --- answers ---------------------------------------------------------------------------------

    void guestsAnswer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("status");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QList<qint64>>("guests");
        // One ID is a number and the other a text; both forms are expected to be read in a page.
        const QJsonArray items{QJsonObject{{"id", 3}, {"name", "А"}}, QJsonObject{{"id", "4"}, {"name", "Б"}}};
        // The count is the total the service reports, 45, and not the two guests in this page.
        QTest::newRow("a page") << signedPayload(QJsonObject{{"count", 45}, {"items", items}}) << true << qint64(45)
                                << QList<qint64>{3, 4};
        // One bad item drops the valid guest 3 too, so a page is read whole or not at all.
        QTest::newRow("an item not an object: no guests, the count kept")
            << signedPayload(QJsonObject{{"count", 45}, {"items", QJsonArray{items[0], 4}}}) << true << qint64(45)
            << QList<qint64>{};
        // A count given as text is 0, and the guests are read regardless.
        QTest::newRow("count as text") << signedPayload(QJsonObject{{"count", "45"}, {"items", items}}) << true
                                       << qint64(0) << QList<qint64>{3, 4};
        QTest::newRow("empty page") << signedPayload(QJsonObject{{"count", 0}, {"items", QJsonArray{}}}) << true
                                    << qint64(0) << QList<qint64>{};
        // A bare list of guests is not taken for a page; the items have to be under their key.
        QTest::newRow("payload a list") << signedPayload(items) << true << qint64(0) << QList<qint64>{};
        // A refusal does not hide the payload: the status is false while the count and guests are
        // still read. Callers have to look at the status themselves.
        QTest::newRow("refused with a page") << signedPayload(QJsonObject{{"count", 45}, {"items", items}}, false)
                                             << false << qint64(45) << QList<qint64>{3, 4};
        // With a signature by the wrong key the payload is not used: the count is 0 although the
        // body says 45, unlike in the row above.
        QTest::newRow("another key") << Envelope::signedBody(m_otherKey, QJsonValue(QJsonObject{{"count", 45}}))
                                     << false << qint64(0) << QList<qint64>{};
    }
    void guestsAnswer()
    {
        QFETCH(QByteArray, body);
        const GetGuestsAnswer a(http(), body);
        QTEST(a.status(), "status");
        QTEST(a.count(), "count");
        QTEST(ids(a.guests()), "guests");
    }

    void createAnswer_data()
    {
        QTest::addColumn<int>("http");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("guestID");
        // The rules read into the guest record. The next two columns belong to the answer itself
        // and also depend on the HTTP status.
        QTest::addColumn<QList<qint64>>("guestsOwnRules");
        QTest::addColumn<QList<qint64>>("guestRules");
        QTest::addColumn<bool>("existRules");
        const QJsonObject created{{"id", 31},
                                  {"name", "Иван"},
                                  {"car_number", "А1"},
                                  {"rules", QJsonArray{kRuleJSON, with(kRuleJSON, "id", 6)}}};
        // All conditions hold together: status 201, a rules list, and objects only in it.
        QTest::newRow("201 with rules") << 201 << signedPayload(created) << qint64(31) << QList<qint64>{5, 6}
                                        << QList<qint64>{5, 6} << true;
        // The guest is read the same for any status, but the answer fills its own list only on
        // 201.
        QTest::newRow("200 with rules: only the guest's own")
            << 200 << signedPayload(created) << qint64(31) << QList<qint64>{5, 6} << QList<qint64>{} << false;
        // An empty list still counts as existing, so existRules tells whether the service sent a
        // readable list and not whether it has rules in it.
        QTest::newRow("201 with no rules") << 201 << signedPayload(with(created, "rules", QJsonArray{})) << qint64(31)
                                           << QList<qint64>{} << QList<qint64>{} << true;
        // Both lists are empty as in the row above; only existRules tells an absent key from an
        // empty list.
        QTest::newRow("201 without the key") << 201 << signedPayload(with(created, "rules", QJsonValue::Undefined))
                                             << qint64(31) << QList<qint64>{} << QList<qint64>{} << false;
        // The string spoils the whole list, and it then counts as not sent.
        QTest::newRow("201 with a rule not an object")
            << 201 << signedPayload(with(created, "rules", QJsonArray{kRuleJSON, "x"})) << qint64(31) << QList<qint64>{}
            << QList<qint64>{} << false;
        // The guest inside the list is not picked out, so the answer holds an empty guest with ID
        // 0.
        QTest::newRow("201, payload a list")
            << 201 << signedPayload(QJsonArray{created}) << qint64(0) << QList<qint64>{} << QList<qint64>{} << false;
        QTest::newRow("201, no payload") << 201 << QByteArray(R"({"status":true})") << qint64(0) << QList<qint64>{}
                                         << QList<qint64>{} << false;
    }
    void createAnswer()
    {
        QFETCH(int, http);
        QFETCH(QByteArray, body);
        // The fetched int named http hides the helper function, which is why the call needs the
        // global scope.
        const CreateGuestAnswer a(::http(http), body);
        // The guest has to exist for each row, including the one without a payload, so users of
        // the answer need no null check.
        QVERIFY(a.guest());
        QTEST(a.guest()->ID(), "guestID");
        QTEST(ids(a.guest()->rules()), "guestsOwnRules");
        QTEST(ids(a.guestRules()), "guestRules");
        QTEST(a.existRules(), "existRules");
    }

    void updateAnswer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("guestID");
        QTest::addColumn<QString>("name");
        // The ID comes as text and is read as 17, by the same rule as for a guest in a list.
        QTest::newRow("object") << signedPayload(QJsonObject{{"id", "17"}, {"name", "Пётр"}}) << qint64(17) << "Пётр";
        // A list holding the guest is not unwrapped; the result is the empty guest.
        QTest::newRow("list") << signedPayload(QJsonArray{QJsonObject{{"id", 17}}}) << qint64(0) << "";
        QTest::newRow("no payload") << QByteArray(R"({"status":true})") << qint64(0) << "";
    }
    void updateAnswer()
    {
        QFETCH(QByteArray, body);
        const UpdateGuestAnswer a(http(), body);
        // Checked before the fields, because the rows without a usable payload also have to give a
        // guest.
        QVERIFY(a.guest());
        QTEST(a.guest()->ID(), "guestID");
        QTEST(a.guest()->name(), "name");
    }

    void rulesAnswer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QList<qint64>>("rules");
        QTest::newRow("a list of rules") << signedPayload(QJsonArray{kRuleJSON, with(kRuleJSON, "id", 6)})
                                         << QList<qint64>{5, 6};
        QTest::newRow("an empty list") << signedPayload(QJsonArray{}) << QList<qint64>{};
        // The payload itself has to be the list. One inside an object is ignored, whether under
        // "items" or "rules".
        QTest::newRow("an object holding a list")
            << signedPayload(QJsonObject{{"items", QJsonArray{kRuleJSON}}, {"rules", QJsonArray{kRuleJSON}}})
            << QList<qint64>{};
        // A body without a payload gives an empty list, the same as a guest without rules.
        QTest::newRow("no payload") << QByteArray(R"({"status":true})") << QList<qint64>{};
    }
    void rulesAnswer()
    {
        QFETCH(QByteArray, body);
        QTEST(ids(GetGuestRulesAnswer(http(), body).rules()), "rules");
    }

    void createRuleAnswer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("creatorType");
        // The creator type equals the default here, so the ID of 5 is what shows that the rule was
        // read.
        QTest::newRow("object") << signedPayload(with(kRuleJSON, "creator_type", "visitor")) << qint64(5) << "visitor";
        // Rule 5 was read, so the absent creator type stays empty and is not filled with
        // "visitor".
        QTest::newRow("object without a creator type")
            << signedPayload(with(kRuleJSON, "creator_type", QJsonValue::Undefined)) << qint64(5) << "";
        // An ID of 0 together with "visitor" marks the default rule, put in place when the payload
        // is not an object.
        QTest::newRow("list: the empty rule") << signedPayload(QJsonArray{kRuleJSON}) << qint64(0) << "visitor";
        QTest::newRow("no payload: the empty rule") << QByteArray(R"({"status":true})") << qint64(0) << "visitor";
    }
    void createRuleAnswer()
    {
        QFETCH(QByteArray, body);
        const CreateGuestRuleAnswer a(http(201), body);
        // Holds for all rows: without a usable payload there is a default rule and no null.
        QVERIFY(a.rule());
        QTEST(a.rule()->ID(), "id");
        QTEST(a.rule()->creatorType(), "creatorType");
    }

    // The table gives each request its own answer class; a refusal keeps the service's message.
    void answerTable_data()
    {
        QTest::addColumn<MakeQuestion>("make");
        // Each row pairs a request with a test for its answer class, so a new request type needs a
        // row of its own here.
        QTest::addColumn<IsAnswer>("isExpected");
        QTest::newRow("list") << MakeQuestion([] { return std::make_shared<GetGuestsQuestion>(std::nullopt, 20, 0); })
                              << is<GetGuestsAnswer>();
        QTest::newRow("create") << MakeQuestion([] { return std::make_shared<CreateGuestQuestion>(guest(0)); })
                                << is<CreateGuestAnswer>();
        QTest::newRow("update") << MakeQuestion([] { return std::make_shared<UpdateGuestQuestion>(guest(1)); })
                                << is<UpdateGuestAnswer>();
        QTest::newRow("delete") << MakeQuestion([] { return std::make_shared<DeleteGuestQuestion>(guest(1)); })
                                << is<DeleteGuestAnswer>();
        QTest::newRow("rules") << MakeQuestion([] { return std::make_shared<GetGuestsRulesQuestion>(guest(1)); })
                               << is<GetGuestRulesAnswer>();
        QTest::newRow("rule delete") << MakeQuestion([] {
            // A default rule will do, since only the type of the request matters and it is not
            // sent.
            return std::make_shared<DeleteGuestRuleQuestion>(std::make_shared<GuestRule>());
        }) << is<DeleteGuestRuleAnswer>();
        QTest::newRow("rule create") << MakeQuestion([] { return std::make_shared<CreateGuestRuleQuestion>(rule(1)); })
                                     << is<CreateGuestRuleAnswer>();
    }
    void answerTable()
    {
        QFETCH(MakeQuestion, make);
        QFETCH(IsAnswer, isExpected);
        // A connector of its own, so installing the table here does not touch the shared one.
        Connector connector;
        installAnswerTable(connector);
        const auto answer =
            connector.makeAnswer(*make(), http(500), R"({"status":false,"error_code":"TEMPORARY_UNAVAILABLE"})");
        // Has to precede the lines that dereference the answer; a failure here ends the test.
        QVERIFY(answer);
        QVERIFY(isExpected(*answer));
        QVERIFY(!answer->status());
        // The body has an error code but no text, so this wording is supplied on the application's
        // side.
        QCOMPARE(answer->message(), QString("Действие временное не доступно"));
        // The code is the HTTP status of the response, not the error_code in the body.
        QCOMPARE(answer->code(), std::optional<qint64>(500));
    }

    // Over HTTPS, as the detail screen saves twice: create (answered 201 with the new guest), then
    // update of the same shared guest, which now goes to the new guest's way.
    void createThenUpdateOverHttps()
    {
        // Makes the certificates for the local server; its CA is handed to the Configuration below
        // so that the client accepts the connection.
        const TestTls tls = TestTls::make();
        TestHttpsServer server(tls);
        QVERIFY(server.listen());
        // Answers as guest 31 whatever the way, and sends back the name and car number it
        // received, so the checks on the answer also cover what was sent.
        server.setHandler([this](const TestHttpsServer::Request& r) {
            const QJsonObject params = parseObject(r.body).value("params").toObject();
            QJsonObject stored{{"id", 31},
                               {"name", params.value("name")},
                               {"car_number", params.value("car_number")},
                               {"rules", QJsonArray{}}};
            // Only PUT gives 201. Together with the empty rules list above, that makes existRules
            // true for the create answer.
            return TestHttpsServer::Response{r.method == "PUT" ? 201 : 200, signedPayload(stored), {}, 0, false};
        });
        Configuration::current().setApiHost(server.hostAndPort());
        Configuration::current().setCaCertificatesPem(tls.ca.toPem());
        // The shared connector is used from here on, and it needs the table to turn replies into
        // the answer classes the casts below expect.
        installAnswerTable(Connector::shared());

        auto send = [](std::shared_ptr<Question> q) {
            // The outer pointer is a slot shared by the callback and the test, which outlives this
            // call; the inner one stays null until the answer arrives.
            auto received = std::make_shared<std::shared_ptr<Answer>>();
            Connector::shared().send(std::move(q), [received](std::shared_ptr<Answer> answer) {
                // The slot is filled on the main queue, where the test polls it, and not directly
                // in the connector's callback.
                kit::DispatchQueue::main().async([received, answer] { *received = answer; });
            });
            return received;
        };

        // Both requests use this one record, as an editor that stays open after the first save
        // would.
        auto held = guest(0, "Иван", "А123ВС77");
        const auto created = send(std::make_shared<CreateGuestQuestion>(held));
        // Keeps the event loop running until the slot is filled, for at most 20 seconds, and
        // leaves the test if nothing comes.
        QTRY_VERIFY_WITH_TIMEOUT(*created, 20000);
        const auto createAnswer = std::dynamic_pointer_cast<CreateGuestAnswer>(*created);
        QVERIFY(createAnswer);
        QVERIFY(createAnswer->status());
        QCOMPARE(createAnswer->code(), std::optional<qint64>(201));
        QVERIFY(createAnswer->existRules());
        // The step that joins the two requests: with the ID 31 from the answer the update goes to
        // guest/31. Without it the way would be guest/0.
        held->setID(createAnswer->guest()->ID());
        held->setName("Пётр");

        const auto updated = send(std::make_shared<UpdateGuestQuestion>(held));
        QTRY_VERIFY_WITH_TIMEOUT(*updated, 20000);
        const auto updateAnswer = std::dynamic_pointer_cast<UpdateGuestAnswer>(*updated);
        QVERIFY(updateAnswer);
        // The server repeats the name it was sent, so this shows that the new name went out and
        // came back.
        QCOMPARE(updateAnswer->guest()->name(), QString("Пётр"));

        // Exactly one request per save: a repeated or additional one would fail here.
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(server.requests().at(0).method, QByteArray("PUT"));
        // The connector puts the service's path prefix before the question's way.
        QCOMPARE(server.requests().at(0).path, QByteArray("/api/mobileVisitorApp/v1.0/guest"));
        QCOMPARE(server.requests().at(1).method, QByteArray("PATCH"));
        // Ends in the ID that the first answer brought.
        QCOMPARE(server.requests().at(1).path, QByteArray("/api/mobileVisitorApp/v1.0/guest/31"));
        // The ID is absent from the body, and the car number is sent again although only the name
        // changed.
        QCOMPARE(parseObject(server.requests().at(1).body),
                 parseObject(R"({"user_uid":"u-1","params":{"car_number":"А123ВС77","name":"Пётр"}})"));
        // Drops the host and certificates of the local server. The public key is set again because
        // initTestCase, which installs it, runs only once.
        Configuration::current().reset();
        Configuration::current().setPublicKeyPEM(m_key.publicKeyPEM());
    }
};

// Starts the tests with a QCoreApplication, which gives the event loop for the waits above without
// a GUI. The moc output is included after it because the Q_OBJECT class is defined in a source
// file and not in a header.
QTEST_GUILESS_MAIN(TestGuestRecords)
#include "tst_GuestRecords.moc"
