/*
 * Tests how a request is put together and checked before it is sent: its path and method, its JSON
 * body and the order of its validation. A Question takes the user identifier from the shared
 * StorageAuthentication when it is constructed, so each test signs in first and builds the
 * question afterwards. A small subclass stands for requests with parameters, and
 * AuthorizationQuestion for the one that must work without a session. The shared store outlives
 * single tests, which is why init() empties the session each time.
 */
#include "barriers/AuthorizationQuestion.h"
#include "exchange/KestrovaException.h"
#include "exchange/Question.h"
#include "exchange/StorageAuthentication.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A request with one value of its own, built as every subclass builds its body and check.
class ValueQuestion : public Question {
public:
    explicit ValueQuestion(const QString& value)
        : Question(QStringLiteral("thing/7"), QStringLiteral("PATCH")),
          m_value(value)
    {
    }
    QJsonObject body() const override { return bodyWithParams({{"value", m_value}}); }
    void validate() const override
    {
        // The base check comes first, so a missing session is reported before an empty value.
        // Swapping the two would turn the first row of validateOrder_data into emptyName.
        Question::validate();
        if (m_value.isEmpty())
            throw KestrovaException(KestrovaException::emptyName);
    }

private:
    QString m_value;
};

// Replaces the whole record in the shared store; an empty uid stands for being signed out.
// Questions built earlier keep the identifier they already took.
void signIn(const QString& uid)
{
    StorageAuthentication::shared().setAuthentication(std::make_shared<const Authentication>("Имя", uid));
}
} // namespace

class TestQuestion : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
private Q_SLOTS:
    // Runs once, before the first init() touches the shared store, so the settings path is already
    // in the environment by then.
    void initTestCase() { qputenv("KESTROVA_DEFAULTS_FILE", m_dir.filePath("defaults.conf").toLocal8Bit()); }
    // Runs before each test and each data row, so they all start signed out whatever the previous
    // one left.
    void init() { signIn(QString()); }

    void constructors()
    {
        const Question none;
        QCOMPARE(none.way(), QString());
        QCOMPARE(none.method(), QStringLiteral("POST"));
        const Question way(QStringLiteral("profile"));
        QCOMPARE(way.way(), QStringLiteral("profile"));
        QCOMPARE(way.method(), QStringLiteral("POST"));
        const Question both(QStringLiteral("profile/carNumber"), QStringLiteral("DELETE"));
        QCOMPARE(both.way(), QStringLiteral("profile/carNumber"));
        QCOMPARE(both.method(), QStringLiteral("DELETE"));
    }

    void bodyWithoutAndWithSession()
    {
        // Without a session the user_uid key is left out altogether, not sent as an empty text.
        QCOMPARE(Question(QStringLiteral("profile")).body(), QJsonObject());
        signIn(QStringLiteral("uid-1"));
        const QJsonObject body = Question(QStringLiteral("profile")).body();
        QCOMPARE(body, QJsonObject({{"user_uid", "uid-1"}}));
    }

    void questionKeepsTheSessionOfItsMaking()
    {
        // Built while signed out, so it must stay without an identifier after uid-2 signs in. The
        // second question is built under uid-2 and keeps it although uid-3 follows.
        const Question before(QStringLiteral("profile"));
        signIn(QStringLiteral("uid-2"));
        QCOMPARE(before.userUID(), QString());
        QCOMPARE(before.body(), QJsonObject());
        const Question after(QStringLiteral("profile"));
        signIn(QStringLiteral("uid-3"));
        QCOMPARE(after.userUID(), QStringLiteral("uid-2"));
    }

    void overrideBuildsUserUIDAndParams()
    {
        signIn(QStringLiteral("u"));
        QCOMPARE(ValueQuestion("x").body(), QJsonObject({{"user_uid", "u"}, {"params", QJsonObject{{"value", "x"}}}}));
        signIn(QString());
        // Only user_uid depends on the session; params is present either way.
        QCOMPARE(ValueQuestion("x").body(), QJsonObject({{"params", QJsonObject{{"value", "x"}}}}));
    }

    void validateOrder_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("expected"); // -1: passes
        QTest::newRow("no session, no value: base test first") << ""
                                                               << "" << int(KestrovaException::badUserUID);
        QTest::newRow("no session") << ""
                                    << "v" << int(KestrovaException::badUserUID);
        QTest::newRow("own test") << "u"
                                  << "" << int(KestrovaException::emptyName);
        QTest::newRow("passes") << "u"
                                << "v" << -1;
    }
    void validateOrder()
    {
        QFETCH(QString, uid);
        QFETCH(QString, value);
        QFETCH(int, expected);
        signIn(uid);
        const ValueQuestion q(value);
        try {
            q.validate();
            // Reached only if validate() did not throw, so it fails for the rows that expect a
            // case number. A failing QCOMPARE returns from the test and does not end up in the
            // handler below.
            QCOMPARE(-1, expected);
        } catch (const KestrovaException& e) {
            QCOMPARE(int(e.kind()), expected);
        }
    }

    void authorizationBody()
    {
        const AuthorizationQuestion q(QStringLiteral("a@b.ru"), QStringLiteral("secret"));
        QCOMPARE(q.way(), QStringLiteral("authorization"));
        QCOMPARE(q.method(), QStringLiteral("POST"));
        // init() left no session, so the body holds nothing but params.
        QCOMPARE(q.body(), QJsonObject({{"params", QJsonObject{{"email", "a@b.ru"}, {"password", "secret"}}}}));
        // Right after a sign-out in memory-keeping form, the old identifier still travels.
        signIn(QStringLiteral("old"));
        QCOMPARE(AuthorizationQuestion("", "").body().value("user_uid").toString(), QStringLiteral("old"));
        // Empty fields still appear as keys: building the body does not validate, that is left to
        // validate().
        QCOMPARE(AuthorizationQuestion("", "").body().value("params").toObject(),
                 QJsonObject({{"email", ""}, {"password", ""}}));
    }

    void authorizationValidate_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("expected");
        QTest::newRow("both empty: login first") << ""
                                                 << "" << int(KestrovaException::badUsername);
        QTest::newRow("empty login") << ""
                                     << "p" << int(KestrovaException::badUsername);
        QTest::newRow("empty password") << "a"
                                        << "" << int(KestrovaException::badPassword);
        // The fields are tested for emptiness without trimming, so one space passes for both.
        QTest::newRow("a space is a login") << " "
                                            << " " << -1;
        // Passes while signed out, where Question::validate() would throw badUserUID: signing in
        // cannot require a session.
        QTest::newRow("no session needed") << "a"
                                           << "p" << -1;
    }
    void authorizationValidate()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(int, expected);
        const AuthorizationQuestion q(email, password);
        try {
            q.validate();
            QCOMPARE(-1, expected);
        } catch (const KestrovaException& e) {
            QCOMPARE(int(e.kind()), expected);
        }
    }
};

QTEST_GUILESS_MAIN(TestQuestion)
#include "tst_Question.moc"
