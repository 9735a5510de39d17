/*
 * Checks a car number on its way from parsed JSON through the setters into a signed request, and
 * back out of the service's answer. Most slots are driven by a table whose rows carry the request
 * kind as an integer, which question() turns into a request object. The requests read the user
 * from shared session state, so a slot that depends on it calls setSession() before it makes a
 * request. Answers are signed with one of two keys and built through the connector's answer table,
 * so the choice of class and the signature check are tested together.
 */
#include "RecordTesting.h"
#include "TestCrypto.h"
#include "core/AnswerTable.h"
#include "exchange/Configuration.h"
#include "exchange/Connector.h"
#include "exchange/KestrovaException.h"
#include "exchange/StorageAuthentication.h"
#include "profile/CarNumber.h"
#include "profile/CreateCarNumberAnswer.h"
#include "profile/CreateCarNumberQuestion.h"
#include "profile/DeleteCarNumberAnswer.h"
#include "profile/DeleteCarNumberQuestion.h"
#include "profile/UpdateCarNumberAnswer.h"
#include "profile/UpdateCarNumberQuestion.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The values double as indexes into the names arrays of checks_data() and answers_data(), so the
// order here must stay the same as the order there: 0 create, 1 update, 2 delete.
enum Kind { Create, Update, Delete };

std::shared_ptr<CarNumber> record(qint64 id, const QString& number)
{
    auto r = std::make_shared<CarNumber>();
    r->setID(id);
    r->setNumber(number);
    return r;
}

// Takes an int because the kind comes from a table column of that type. Whatever is neither Create
// nor Update becomes a delete request. The record may be null, which missingRecordIsEmpty() relies
// on.
std::shared_ptr<CarNumberQuestion> question(int kind, std::shared_ptr<CarNumber> carNumber)
{
    switch (kind) {
    case Create:
        return std::make_shared<CreateCarNumberQuestion>(std::move(carNumber));
    case Update:
        return std::make_shared<UpdateCarNumberQuestion>(std::move(carNumber));
    default:
        return std::make_shared<DeleteCarNumberQuestion>(std::move(carNumber));
    }
}

} // namespace

// The car-number record, its three requests and their answers.
class TestCarNumberRecords : public QObject {
    Q_OBJECT
    TestSigningKey m_key;
    // Not handed to prepareRecordTests(), so a body signed with it stands for an answer signed by
    // somebody else.
    TestSigningKey m_otherKey;

private Q_SLOTS:
    void initTestCase() { prepareRecordTests(m_key); }
    // Qt Test calls this before each table row, not just once per slot, so a session set by one
    // row does not reach the next.
    void init() { resetRecordTest(m_key); }

    void fromJSON_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("number");
        QTest::newRow("both") << QByteArray(R"({"id":12,"number":"А123ВС77"})") << qint64(12) << "А123ВС77";
        // An ID has to be a whole JSON number. The text "12" and the fraction 12.5 both give 0,
        // with no conversion or rounding.
        QTest::newRow("id as text") << QByteArray(R"({"id":"12","number":"X1"})") << qint64(0) << "X1";
        QTest::newRow("id fractional") << QByteArray(R"({"id":12.5})") << qint64(0) << "";
        // Fields are read independently: a number of the wrong type becomes empty while the ID 3
        // beside it is kept.
        QTest::newRow("number as number") << QByteArray(R"({"id":3,"number":77})") << qint64(3) << "";
        QTest::newRow("flags in the payload are ignored")
            << QByteArray(R"({"id":4,"number":"B","isActive":true,"isCreate":true,"is_active":true})") << qint64(4)
            << "B";
        QTest::newRow("empty") << QByteArray("{}") << qint64(0) << "";
    }
    void fromJSON()
    {
        QFETCH(QByteArray, json);
        const CarNumber c(parseObject(json));
        QTEST(c.ID(), "id");
        QTEST(c.number(), "number");
        QVERIFY(!c.isActive());
        QVERIFY(!c.isCreate());
    }

    // The limit is ten characters as a reader sees them, not ten UTF-16 units. Longer text is cut
    // at the end, and text of ten or fewer is unchanged.
    void numberKeepsTenCharacters_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("kept");
        QTest::newRow("twelve") << "AB123456789C"
                                << "AB12345678";
        QTest::newRow("ten") << "А123ВС7777"
                             << "А123ВС7777";
        QTest::newRow("nine") << "А123ВС777"
                              << "А123ВС777";
        QTest::newRow("empty") << ""
                               << "";
        // Eleven letters with a combining accent: 22 UTF-16 units, 11 characters.
        const QString accented = QString("е\u0301").repeated(11);
        QTest::newRow("combining marks") << accented << QString("е\u0301").repeated(10);
        // Twelve flags: each two regional indicators, four UTF-16 units.
        const QString flag = QString::fromUtf8("\xF0\x9F\x87\xB7\xF0\x9F\x87\xBA");
        // 48 units are cut to 40. A cut after ten units would leave two flags and half of a third.
        QTest::newRow("flags") << flag.repeated(12) << flag.repeated(10);
    }
    void numberKeepsTenCharacters()
    {
        QFETCH(QString, given);
        CarNumber c;
        c.setNumber(given);
        QTEST(c.number(), "kept");
    }

    void initialisers()
    {
        // The constructor's argument sets the create flag and leaves the active flag off.
        const CarNumber local(true);
        QCOMPARE(local.ID(), 0);
        QCOMPARE(local.number(), QString());
        QVERIFY(local.isCreate());
        QVERIFY(!local.isActive());

        CarNumber original(false);
        original.setID(5);
        original.setNumber("M777MM");
        original.setIsActive(true);
        original.setIsCreate(true);
        CarNumber copy(original);
        QCOMPARE(copy.ID(), 5);
        QCOMPARE(copy.number(), QString("M777MM"));
        QVERIFY(copy.isActive());
        QVERIFY(copy.isCreate());
        // A copy has its own number: changing it must not reach the record it was made from.
        copy.setNumber("K001KK");
        QCOMPARE(original.number(), QString("M777MM"));
    }

    // Each kind sends just the fields it needs: create has no ID, delete has no number although
    // the record holds one, update has both. With an empty session the key "user_uid" is left out
    // altogether, not sent as an empty string.
    void requests_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("session");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("create") << int(Create) << "u-1" << qint64(0) << "А123ВС77"
                                << "PUT" << QByteArray(R"({"user_uid":"u-1","params":{"number":"А123ВС77"}})");
        QTest::newRow("update") << int(Update) << "u-1" << qint64(12) << "А123ВС77"
                                << "PATCH"
                                << QByteArray(R"({"user_uid":"u-1","params":{"id":12,"number":"А123ВС77"}})");
        QTest::newRow("delete") << int(Delete) << "u-1" << qint64(12) << "А123ВС77"
                                << "DELETE" << QByteArray(R"({"user_uid":"u-1","params":{"id":12}})");
        QTest::newRow("create, no session") << int(Create) << "" << qint64(0) << "X"
                                            << "PUT" << QByteArray(R"({"params":{"number":"X"}})");
        QTest::newRow("delete, no session") << int(Delete) << "" << qint64(3) << "X"
                                            << "DELETE" << QByteArray(R"({"params":{"id":3}})");
    }
    void requests()
    {
        QFETCH(int, kind);
        QFETCH(QString, session);
        QFETCH(qint64, id);
        QFETCH(QString, number);
        QFETCH(QByteArray, body);
        setSession(session);
        const auto q = question(kind, record(id, number));
        QCOMPARE(q->way(), QString("profile/carNumber"));
        QTEST(q->method(), "method");
        const QByteArray sent = Connector::buildRequest(*q).body;
        // Compared as parsed objects, so the order of keys in the sent text does not matter.
        QCOMPARE(parseObject(sent), parseObject(body));
        // "id" travels as a JSON integer.
        const QJsonObject params = parseObject(sent).value("params").toObject();
        if (params.contains("id")) {
            // isDouble() is true for any JSON number, so the text is searched as well: for 12 it
            // has to contain "id":12, which a form such as 1.2e1 would fail.
            QVERIFY(params.value("id").isDouble());
            QVERIFY(sent.contains("\"id\":" + QByteArray::number(id)));
        }
    }

    // The session is checked before the number, so a request that lacks both reports the missing
    // user. Delete refuses an empty number too, even though its body carries the ID alone.
    void checks_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("result");
        const int none = -1;
        // Copied into plain ints because the result column is declared as int and Qt Test wants
        // the streamed type to match the column exactly.
        const int badUserUID = KestrovaException::badUserUID;
        const int emptyCarNumber = KestrovaException::emptyCarNumber;
        const char* names[] = {"create", "update", "delete"};
        for (int kind : {Create, Update, Delete}) {
            const QByteArray n = names[kind];
            QTest::newRow(n + ", passes") << kind << "u-1"
                                          << "X1" << none;
            QTest::newRow(n + ", no session") << kind << ""
                                              << "X1" << badUserUID;
            QTest::newRow(n + ", no session and no number: session first") << kind << ""
                                                                           << "" << badUserUID;
            QTest::newRow(n + ", no number") << kind << "u-1"
                                             << "" << emptyCarNumber;
        }
    }
    void checks()
    {
        QFETCH(int, kind);
        QFETCH(QString, session);
        QFETCH(QString, number);
        setSession(session);
        QTEST(checkResult(*question(kind, record(9, number))), "result");
    }

    // A null record is reported like an empty number, and the body can still be built, with 0 in
    // place of the ID.
    void missingRecordIsEmpty()
    {
        setSession("u-1");
        const auto q = question(Delete, nullptr);
        QCOMPARE(checkResult(*q), int(KestrovaException::emptyCarNumber));
        QCOMPARE(q->body(), parseObject(R"({"user_uid":"u-1","params":{"id":0}})"));
    }

    void answers_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("status");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("number");
        const QJsonValue created(QJsonObject{{"id", 31}, {"number", "Е001КХ"}});
        const char* names[] = {"create", "update", "delete"};
        for (int kind : {Create, Update, Delete}) {
            const QByteArray n = names[kind];
            QTest::newRow(n + ", verified object")
                << kind << Envelope::signedBody(m_key, created) << true << qint64(31) << "Е001КХ";
            // The signature is valid but the payload is an array, so the answer succeeds with a
            // default record: ID 0 and no number.
            QTest::newRow(n + ", verified list")
                << kind << Envelope::signedBody(m_key, QJsonValue(QJsonArray{created})) << true << qint64(0) << "";
            QTest::newRow(n + ", no payload") << kind << QByteArray(R"({"status":true})") << true << qint64(0) << "";
            // A foreign signature turns the status to false and keeps the payload out of the
            // record.
            QTest::newRow(n + ", another key")
                << kind << Envelope::signedBody(m_otherKey, created) << false << qint64(0) << "";
        }
        QTest::newRow("id as text") << int(Create)
                                    << Envelope::signedBody(m_key,
                                                            QJsonValue(QJsonObject{{"id", "31"}, {"number", "A"}}))
                                    << true << qint64(0) << "A";
        // Here the status is false because the service refused, yet the payload is verified and
        // still fills the record. A false status therefore does not imply an empty record.
        QTest::newRow("refused, verified object")
            << int(Update) << Envelope::signedBody(m_key, created, 1700000000, false, "нет") << false << qint64(31)
            << "Е001КХ";
    }
    void answers()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, body);
        // Built through the table, as the connector builds them.
        Connector connector;
        // Must come before makeAnswer(), which picks the answer class by the type of the question.
        // The question's own record is 1 and "X", values no row expects, so data copied from the
        // question would show up as a failure.
        installAnswerTable(connector);
        const auto answer = connector.makeAnswer(*question(kind, record(1, "X")), http(), body);
        std::shared_ptr<CarNumberAnswer> carAnswer;
        // Cast to the concrete class: a check against the common base would also pass if the table
        // mixed up two kinds.
        switch (kind) {
        case Create:
            carAnswer = std::dynamic_pointer_cast<CreateCarNumberAnswer>(answer);
            break;
        case Update:
            carAnswer = std::dynamic_pointer_cast<UpdateCarNumberAnswer>(answer);
            break;
        default:
            carAnswer = std::dynamic_pointer_cast<DeleteCarNumberAnswer>(answer);
            break;
        }
        QVERIFY2(carAnswer, "the table gives the answer class of the request");
        QTEST(carAnswer->status(), "status");
        // The record exists even when the body has no payload or fails verification, so the lines
        // below can dereference it.
        QVERIFY(carAnswer->carNumber());
        QTEST(carAnswer->carNumber()->ID(), "id");
        QTEST(carAnswer->carNumber()->number(), "number");
        QVERIFY(!carAnswer->carNumber()->isActive());
        QVERIFY(!carAnswer->carNumber()->isCreate());
    }
};

// Needs no windows, so the guiless main runs it with a core application.
QTEST_GUILESS_MAIN(TestCarNumberRecords)
#include "tst_CarNumberRecords.moc"
