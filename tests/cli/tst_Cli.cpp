#include "StandInService.h"
#include "TestCrypto.h"
#include "TestHttpsServer.h"
#include "exchange/Constants.h"
#include "exchange/Helper.h"
#include "kit/UserDefaults.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The tables give just the tail of a path, without a leading slash, and the slots put this prefix
// before it: "guest/17" becomes "/api/mobileVisitorApp/v1.0/guest/17". The trailing slash here is
// therefore needed.
const QString kBase = "/api/mobileVisitorApp/v1.0/";
// Distinctive enough that a search for it in the output cannot match by accident. The new password
// in the "password change" command ends with this same text, so one search covers the old and the
// new one.
const QByteArray kPassword = "secret-pw-4711";

// Ways the service can answer one request.
enum Outcome { ok, refusedKnown, refusedUnknown, badSignature, missingSignature, notJson, transport };

// Text that is not JSON, or whose top level is not an object, gives an empty object, so a
// comparison with a filled one fails instead of crashing. Two unparsable texts would compare
// equal, so an expected body written in a table has to be valid JSON.
QJsonObject parseObject(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

// The barriers alternate between inactive and active, one has no address and one no name, and the
// car numbers come with ID 2 before ID 1. This lets the expected texts show the sorting, the
// replacement texts and the order that is kept.
const QByteArray kProfile = R"({"name":"Анна Петрова","phone":"79001234567","email":"anna@example.ru",
    "carNumbers":[{"id":2,"number":"В222ВВ"},{"id":1,"number":"А111АА"}],
    "barriers":[{"id":1,"uid":"a","name":"A","address":"ул. Первая, 1","is_active":false},
                {"id":2,"uid":"b","name":"B","address":"","is_active":true},
                {"id":3,"uid":"c","name":"","address":"ул. Третья, 3","is_active":false},
                {"id":4,"uid":"d","name":"D","address":"ул. Четвёртая, 4","is_active":true}]})";

// What the profile command prints for kProfile. The barriers come in the order 2, 4, 1, 3: the
// active ones first, and within each group the order the service gave. The car numbers are not
// sorted, so 2 stays before 1. The digits 79001234567 are printed as +7 (900) 123-45-67.
const QString kProfileText = "ФИО: Анна Петрова\n"
                             "Номер телефона: +7 (900) 123-45-67\n"
                             "E-mail: anna@example.ru\n"
                             "Номера авто:\n"
                             "  2  В222ВВ\n"
                             "  1  А111АА\n"
                             "Шлагбаумы (ID для rule add --barrier, UID для open):\n"
                             "  2  b  B — Адрес не задан  (активен)\n"
                             "  4  d  D — ул. Четвёртая, 4  (активен)\n"
                             "  1  a  A — ул. Первая, 1  (неактивен)\n"
                             "  3  c  Имя не указано — ул. Третья, 3  (неактивен)";

// A page of two guests, the second one with nothing filled in, and the rules of guest 17: one of the
// user's, one of the administrator's, one without a creator type.
const QByteArray kGuestPage = R"({"count":2,"items":[
    {"id":17,"uid":"g-17","name":"Иван Петров","car_number":"а123вс77","rule_info":{"amount":2,"data":{}}},
    {"id":"18","name":"","car_number":""}]})";
// The car number is upper-cased for the table although the service sent it in lower case. The
// number of rules comes from "amount" in "rule_info", and a guest without "rule_info" counts as 0.
// The ID of the second guest arrives as the string "18" and is printed like a number.
const QString kGuestPageText = "17  Иван Петров  А123ВС77  правил: 2\n"
                               "18  Имя не указано  Номер не указан  правил: 0\n"
                               "Показаны 1–2 из 2";
const QByteArray kRules = R"([
    {"id":5,"guest_id":17,"creator_type":"visitor","date_from":"2026-12-01","time_from":"08:00",
     "date_to":"2026-12-31","time_to":"17:30","barrier_ids":["1","2"],"barriers":["Въезд","Выезд"],"comment":"Курьер"},
    {"id":6,"guest_id":17,"creator_type":"administrator","date_from":"2026-12-01","time_from":"",
     "date_to":"2026-12-02","time_to":"","barrier_ids":["1"],"barriers":["Въезд"],"comment":""},
    {"id":8,"guest_id":17,"date_from":"2026-12-03","time_from":"09:00","date_to":"2026-12-04","time_to":"10:00",
     "barrier_ids":[],"barriers":[],"comment":"Без автора"}])";
// An empty time is replaced by a text of its own for the start and for the end. Rule 8 has no
// barriers, so its line has four spaces in a row, the separators on both sides of an empty field.
// It also has no creator type and is marked as the administrator's, just like rule 6.
const QString kRulesText = "5  2026-12-01 08:00 — 2026-12-31 17:30  Въезд; Выезд  Курьер\n"
                           "6  2026-12-01 Время начала не указано — 2026-12-02 Время окончания не указано  Въезд  "
                           "Комментарий отсутсвует  (администратор)\n"
                           "8  2026-12-03 09:00 — 2026-12-04 10:00    Без автора  (администратор)";

} // namespace

// The command-line program, run as a separate process the way a script runs it.
class TestCli : public QObject {
    Q_OBJECT
    TestSigningKey m_key;
    TestSigningKey m_otherKey;
    // The server is built from this object, and writeConfig() puts its CA certificate into the
    // configuration, so that the program has the authority to check the server's certificate
    // against.
    TestTls m_tls = TestTls::make();
    // One server serves the whole test run. It is created in initTestCase(), and init() clears its
    // recorded requests, so a count taken in one test does not include another's.
    std::unique_ptr<TestHttpsServer> m_server;
    // Replaced by init(), which also deletes the previous directory with its files. defaultsPath()
    // and configPath() dereference this pointer, so they can be used only once init() has run.
    std::unique_ptr<QTemporaryDir> m_dir;
    // init() sets it back to kProfile and localChecks() puts a smaller profile here. In commands()
    // it is also the fallback for a path that m_lookups does not hold, which is how "profile set"
    // and "password change" get the profile they load first.
    QByteArray m_lookupProfile; // what a profile request is answered with when the command is a deletion
    // What the look-ups of the guest commands are answered with: the guest list, the rules of guest 17.
    QHash<QByteArray, QByteArray> m_lookups;
    // init() rebuilds it for each test from environment(). A test that needs other variables, such
    // as configurationNotGiven(), changes this copy before it calls run().
    QProcessEnvironment m_environment;                                    // what run() starts the program with
    // Merging keeps the order in which messages and results were written, which two separate
    // channels cannot show. Run::err stays empty in that mode.
    QProcess::ProcessChannelMode m_channels = QProcess::SeparateChannels; // merged: all of it in out

    struct Run {
        // -1 means that the program did not start, crashed or had to be killed. No test expects
        // that value, so such a run fails at its first check of the exit status.
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };

    QString defaultsPath() const { return m_dir->filePath("defaults.conf"); }
    QString configPath() const { return m_dir->filePath("config.json"); }

    QProcessEnvironment environment() const
    {
        // Starts from the environment of the test itself, so that whatever the binary needs to
        // load and run is still set, and then overrides what decides where its configuration and
        // session come from.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("KESTROVA_CONFIG");
        // Keeps the session file inside the temporary directory. The tests write and read the same
        // file through storeSession() and stored().
        env.insert("KESTROVA_DEFAULTS_FILE", defaultsPath());
        env.insert("KESTROVA_CONFIG", configPath());
        // A UTF-8 locale whatever the tests were started under, since the arguments, the typed
        // input and the expected texts hold Cyrillic.
        env.insert("LC_ALL", "C.UTF-8");
        return env;
    }

    void writeConfig(const QString& host)
    {
        // Can be called again within a test to point the program elsewhere, as
        // unreachableService() does, because the old content is truncated. A QVERIFY that fails
        // here marks the test as failed but leaves just this helper, so the caller still goes on.
        QFile f(configPath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The public half of m_key is what the program verifies answers with, so respond() has to
        // sign with m_key for an answer to be accepted. The host is given together with its port.
        const QJsonObject config{{"api_host", host},
                                 {"public_key_pem", m_key.publicKeyPEM()},
                                 {"ca_certificate_pem", QString::fromUtf8(m_tls.ca.toPem())}};
        f.write(QJsonDocument(config).toJson());
    }

    void storeSession(const QString& name, const QString& uid)
    {
        // Two empty strings stand for "nobody is signed in". That is also the state a sign-out
        // leaves behind: the keys are present but empty.
        kit::UserDefaults defaults(defaultsPath());
        defaults.setString("user_name", name);
        defaults.setString("user_uid", uid);
        // The program is another process and sees the session just through the file, so the values
        // have to be written before run() starts it.
        defaults.synchronize();
    }

    std::optional<QString> stored(const QString& key) const
    {
        // Opens the file anew on each call, so it sees what the program has written since the last
        // one. The result tells a missing key from an empty string, and signOutEndsTheSession()
        // depends on that difference.
        kit::UserDefaults defaults(defaultsPath());
        return defaults.string(key);
    }

    // Runs the program to its end; the local server keeps answering meanwhile.
    Run run(const QStringList& arguments, const QByteArray& input = QByteArray(), const QString& stdinFile = QString())
    {
        QProcess process;
        process.setProcessEnvironment(m_environment);
        process.setProcessChannelMode(m_channels);
        process.setProgram(KESTROVA_CLI_PATH);
        process.setArguments(arguments);
        // With a file given, the program reads its input from there and the input argument is not
        // used, as the check on stdinFile below shows.
        if (!stdinFile.isEmpty())
            process.setStandardInputFile(stdinFile);
        // A nested event loop instead of waitForFinished(), which would block this thread and with
        // it the events the test still has to handle while the program waits for an answer.
        QEventLoop loop;
        connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        // A crash or another process error ends the wait as well, so it does not have to last
        // until the timeout.
        connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        process.start();
        // A missing or non-executable binary ends here, with the exit code of a default Run, -1.
        if (!process.waitForStarted(10000))
            return {};
        // Closing the channel gives the program the end of its input. A command that reads a
        // password then gets an empty one instead of waiting forever, which the "no password" and
        // "no input at all" rows of localChecks() rely on.
        if (stdinFile.isEmpty()) {
            process.write(input);
            process.closeWriteChannel();
        }
        // Limits a hanging program to 60 seconds. The loop is the timer's context object, so a
        // timer left over from a fast run dies with the loop.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        // The program may already have ended while waitForStarted() was waiting. Its finished
        // signal then came before exec(), where quit() has no effect, and the loop would sit until
        // the timeout.
        if (process.state() != QProcess::NotRunning)
            loop.exec();
        // Reached with a live process only after the timeout. It is killed and reaped before the
        // QProcess object goes away, and the empty Run makes the caller's check fail.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
            return {};
        }
        Run r;
        // exitCode() has no meaning after a crash, so a crash is reported as -1 and cannot pass
        // for a refused answer.
        r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        r.out = process.readAllStandardOutput();
        if (m_channels != QProcess::MergedChannels)
            r.err = process.readAllStandardError();
        // The sanitizers write to standard error, which in merged mode is part of out.
        failOnSanitizerReport(m_channels == QProcess::MergedChannels ? r.out : r.err);
        return r;
    }

    // A sanitizer's report in the program's output fails the test, with the report shown, also when
    // the exit status alone would pass (the sanitizers exit 1, as a refused answer does).
    static void failOnSanitizerReport(const QByteArray& output)
    {
        // The first two marks are the headings of the address and the leak sanitizer. The third is
        // the phrase in each report line of the undefined behaviour sanitizer.
        for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"}) {
            if (output.contains(mark)) {
                // The whole output is logged first, because the failure message below does not
                // contain the report.
                qWarning("kestrova-cli wrote:\n%s", output.constData());
                // Records the failure without leaving the test function: run() still returns its
                // result, and the caller continues to its own checks.
                QTest::qFail("kestrova-cli reported a sanitizer error", __FILE__, __LINE__);
                return;
            }
        }
    }

    static QJsonObject onlyObject(const QByteArray& out)
    {
        // JSON output must be exactly one line. The final newline is trimmed first, so "{...}\n"
        // gives one line, while two objects or an extra message give several and the result is an
        // empty object. Empty output also ends as an empty object, and the callers' comparisons
        // then fail.
        const QList<QByteArray> lines = out.trimmed().split('\n');
        if (lines.size() != 1)
            return {};
        return parseObject(lines.first());
    }

    TestHttpsServer::Response respond(Outcome outcome, const QByteArray& payload) const
    {
        // The payload matters to the three outcomes that carry a signed body. The two refusals,
        // the HTML page and the dropped connection ignore it.
        switch (outcome) {
        case ok:
            return {200, Envelope::signedBody(m_key, payload), {}, 0, false};
        // Sent with status 200 and without a signature. The message in it is a text that no test
        // expects in the output, which shows that the program words the refusal by the error code.
        case refusedKnown:
            return {
                200,
                R"({"status":false,"message":"Сервис: нет","error_code":"DEVICE_DEACTIVATED","timestamp":1700000001})",
                {},
                0,
                false};
        // Differs from the known refusal in its error code and also in its HTTP status, 400, so
        // the tests can see that the "code" in the JSON output follows the status of the answer.
        case refusedUnknown:
            return {400,
                    R"({"status":false,"message":"Сервис: нет","error_code":"SOMETHING_NEW","timestamp":1700000001})",
                    {},
                    0,
                    false};
        // The body has the same form as a good answer; the key is the one difference.
        case badSignature:
            return {200, Envelope::signedBody(m_otherKey, payload), {}, 0, false};
        // Starts from a correctly signed body and takes out one field, so the missing signature is
        // the sole reason for the program to reject it.
        case missingSignature: {
            QJsonObject o = parseObject(Envelope::signedBody(m_key, payload));
            o.remove("signature");
            return {200, QJsonDocument(o).toJson(QJsonDocument::Compact), {}, 0, false};
        }
        case notJson:
            return {502, "<html>Bad gateway</html>", {}, 0, false};
        // The last field makes the server close the connection without answering, so the status
        // and the empty body are never seen by the program.
        case transport:
            return {200, {}, {}, 0, true};
        }
        // Reached only by a number outside the enumeration, which the cast from a table's int
        // column would allow.
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A failure in initTestCase() keeps the other tests from running, so a binary that was not
        // built gives one message with its path instead of a failure for each row.
        QVERIFY2(QFileInfo::exists(KESTROVA_CLI_PATH), KESTROVA_CLI_PATH);
        m_server = std::make_unique<TestHttpsServer>(m_tls);
        QVERIFY(m_server->listen());
    }

    void init()
    {
        // The directory comes first, because the configuration, the environment and both paths are
        // derived from it.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        writeConfig(m_server->hostAndPort());
        m_environment = environment();
        m_channels = QProcess::SeparateChannels;
        m_server->clearRequests();
        // The answer for a test that installs no handler of its own: a request that was not
        // planned meets an error status, not a success.
        m_server->respondWith(500, "{}");
        // Tests change these look-up answers, the environment and the channel mode, so all of them
        // are set back here and not at the end of a test, where a failed check would skip it.
        m_lookupProfile = kProfile;
        // The keys are full request paths, as the handlers look them up by the path of the
        // request. Guest 17 is the one guest with rules here, so the rule commands in the tables
        // use that ID.
        m_lookups = {{(kBase + "guest").toUtf8(), kGuestPage}, {(kBase + "guest/17/rule").toUtf8(), kRules}};
    }

    // Every command against every kind of answer: exit status, the human line and the JSON object,
    // and the request that reached the service.
    void commands_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        // Decides whether a session is stored before the run. Without one, the expected body has
        // no "user_uid" at all.
        QTest::addColumn<bool>("signedIn");
        // The Outcome travels through the table as an int and is cast back in commands().
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QByteArray>("payload");
        // The name expected under "answer" in the JSON output when the service's answer could be
        // read as JSON, also when it was refused or badly signed. Without such an answer the name
        // is plain "Answer".
        QTest::addColumn<QString>("answerClass");
        QTest::addColumn<QString>("successText");
        // The line a person sees when the exchange gave nothing readable, that is for an HTML body
        // or a dropped connection. Each command has its own text for that case.
        QTest::addColumn<QString>("otherText");
        // The path after kBase. Together with the method it separates the command's own request
        // from its look-up: "profile set" loads with POST and saves with PATCH on the same path.
        QTest::addColumn<QString>("way");
        QTest::addColumn<QByteArray>("method");
        // Compared after parsing, so the order of the keys and the spacing in the table do not
        // matter.
        QTest::addColumn<QByteArray>("body");

        // The fields are filled by position in the list below, so a new field has to be added
        // here, in each entry, in the columns and in the line that streams a row.
        struct Command {
            const char* name;
            QStringList arguments;
            QByteArray input;
            bool signedIn;
            QByteArray payload;
            QString answerClass;
            QString successText;
            QString otherText;
            QString way;
            QByteArray method;
            QByteArray body;
        };
        // The expected bodies show what the program does to its arguments: "а123вс 77" loses its
        // space and is upper-cased, "+7 (900) 111-22-33" is sent as 79001112233, and page 3
        // becomes offset (3 - 1) * 20 = 40. Where a change names one value, the others come from
        // the look-up: "guest set" with a car number alone sends the listed name too, and its line
        // shows the 2 rules of the listed guest, as the answer has no count. An option given
        // empty, as in "--name=", replaces the value with an empty one.
        const QList<Command> commands{
            {"open",
             {"open", "b-1"},
             {},
             true,
             "{}",
             "OpenBarrierAnswer",
             "Шлагбаум получил команду на открытие",
             "Шлагбаум недоступен",
             "barrier/open",
             "POST",
             R"({"user_uid":"u-1","params":{"barrier_uid":"b-1"}})"},
            {"profile",
             {"profile"},
             {},
             true,
             kProfile,
             "GetProfileAnswer",
             kProfileText,
             "Шлагбаумы недоступны. Проверьте доступность шлагбаумов и перезапустите приложение",
             "profile",
             "POST",
             R"({"user_uid":"u-1"})"},
            {"car-number add",
             {"car-number", "add", "а123вс 77"},
             {},
             true,
             R"({"id":31,"number":"А123ВС77"})",
             "CreateCarNumberAnswer",
             "Номер добавлен: А123ВС77 (ID 31)",
             "Неизвестная ошибка",
             "profile/carNumber",
             "PUT",
             R"({"user_uid":"u-1","params":{"number":"А123ВС77"}})"},
            {"car-number set",
             {"car-number", "set", "12", "в222вв-799"},
             {},
             true,
             R"({"id":12,"number":"В222ВВ799"})",
             "UpdateCarNumberAnswer",
             "Номер изменён: В222ВВ799 (ID 12)",
             "Неизвестная ошибка",
             "profile/carNumber",
             "PATCH",
             R"({"user_uid":"u-1","params":{"id":12,"number":"В222ВВ799"}})"},
            {"car-number delete",
             {"car-number", "delete", "2"},
             {},
             true,
             R"({"id":2,"number":"В222ВВ"})",
             "DeleteCarNumberAnswer",
             "Номер удалён: В222ВВ (ID 2)",
             "Неизвестная ошибка",
             "profile/carNumber",
             "DELETE",
             R"({"user_uid":"u-1","params":{"id":2}})"},
            {"reset-password",
             {"reset-password", "anna@example.ru"},
             {},
             false,
             "{}",
             "ResetPasswordAnswer",
             "Поздравляем! Пароль успешно сброшен. На вашу электронную почту отправлен новый пароль",
             "Ошибка восстановления пароля",
             "resetPassword",
             "POST",
             R"({"params":{"email":"anna@example.ru"}})"},
            {"guests",
             {"guests"},
             {},
             false,
             kGuestPage,
             "GetGuestsAnswer",
             kGuestPageText,
             "Ошибка преобразования ответа при загрузке гостей",
             "guest",
             "POST",
             R"({"params":{"is_deleted":false,"limit":20,"offset":0}})"},
            {"guests, third page as a table",
             {"guests", "--page", "3", "--format", "table"},
             {},
             true,
             R"({"count":41,"items":[{"id":41,"name":"Гость","car_number":"Х1"}]})",
             "GetGuestsAnswer",
             "41  Гость  Х1  правил: 0\nПоказаны 41–41 из 41",
             "Ошибка преобразования ответа при загрузке гостей",
             "guest",
             "POST",
             R"({"user_uid":"u-1","params":{"is_deleted":false,"limit":20,"offset":40}})"},
            {"guest add",
             {"guest", "add", "Сидоров Пётр", "е777кх 77"},
             {},
             true,
             R"({"id":31,"name":"Сидоров Пётр","car_number":"Е777КХ77","rules":[]})",
             "CreateGuestAnswer",
             "Гость добавлен: 31  Сидоров Пётр  Е777КХ77  правил: 0",
             "Ошибка преобразования ответа при загрузке гостей",
             "guest",
             "PUT",
             R"({"user_uid":"u-1","params":{"car_number":"Е777КХ77","name":"Сидоров Пётр"}})"},
            {"guest set",
             {"guest", "set", "17", "--car-number", "в222вв-799"},
             {},
             true,
             R"({"id":17,"name":"Иван Петров","car_number":"В222ВВ799"})",
             "UpdateGuestAnswer",
             "Гость изменён: 17  Иван Петров  В222ВВ799  правил: 2",
             "Ошибка преобразования ответа при загрузке гостей",
             "guest/17",
             "PATCH",
             R"({"user_uid":"u-1","params":{"car_number":"В222ВВ799","name":"Иван Петров"}})"},
            {"guest delete",
             {"guest", "delete", "17"},
             {},
             false,
             R"({"id":17})",
             "DeleteGuestAnswer",
             "Гость удалён (ID 17)",
             "Неизвестная ошибка",
             "guest/17",
             "DELETE",
             "{}"},
            {"rules",
             {"rules", "17"},
             {},
             true,
             kRules,
             "GetGuestRulesAnswer",
             kRulesText,
             "Ошибка преобразования ответа при загрузке гостей",
             "guest/17/rule",
             "POST",
             R"({"user_uid":"u-1"})"},
            {"rule add",
             {"rule", "add", "17", "--from", "2026-12-20", "--to=2026-12-21", "--time-from", "08:00", "--time-to",
              "17:00", "--barrier", "5", "--barrier", "3", "--comment", "К"},
             {},
             true,
             R"({"id":7,"guest_id":17,"creator_type":"visitor","date_from":"2026-12-20","time_from":"08:00",
                 "date_to":"2026-12-21","time_to":"17:00","barrier_ids":["5","3"],"barriers":["Выезд","Въезд"],
                 "comment":"К"})",
             "CreateGuestRuleAnswer",
             "Правило добавлено: 7  2026-12-20 08:00 — 2026-12-21 17:00  Выезд; Въезд  К",
             "Ошибка преобразования ответа",
             "guest/17/rule",
             "PUT",
             R"({"user_uid":"u-1","params":{"date_from":"2026-12-20","time_from":"08:00","date_to":"2026-12-21",
                 "time_to":"17:00","barrier_ids":["5","3"],"comment":"К"}})"},
            {"rule delete",
             {"rule", "delete", "17", "5"},
             {},
             false,
             R"({"id":5})",
             "DeleteGuestRuleAnswer",
             "Правило удалено (ID 5)",
             "Неизвестная ошибка",
             "guest/17/rule/5",
             "DELETE",
             "{}"},
            {"profile set",
             {"profile", "set", "--name", "Анна", "--phone", "+7 (900) 111-22-33"},
             {},
             true,
             R"({"name":"Анна","phone":"79001112233","email":"anna@example.ru"})",
             "SetProfileAnswer",
             "Профиль сохранён",
             "Неизвестная ошибка",
             "profile",
             "PATCH",
             R"({"user_uid":"u-1","params":{"name":"Анна","phone":"79001112233","email":"anna@example.ru",
                 "password":"","password_repeat":""}})"},
            {"profile set, name emptied",
             {"profile", "set", "--name="},
             {},
             true,
             R"({"name":"","phone":"79001234567","email":"anna@example.ru"})",
             "SetProfileAnswer",
             "Профиль сохранён",
             "Неизвестная ошибка",
             "profile",
             "PATCH",
             R"({"user_uid":"u-1","params":{"name":"","phone":"79001234567","email":"anna@example.ru",
                 "password":"","password_repeat":""}})"},
            {"password change",
             {"password", "change"},
             kPassword + "\nновый " + kPassword + "\nновый " + kPassword + "\n",
             true,
             R"({"name":"Анна Петрова","phone":"79001234567","email":"anna@example.ru"})",
             "SetProfileAnswer",
             "Пароль изменён",
             "Ошибка восстановления пароля",
             "profile",
             "PATCH",
             "{\"user_uid\":\"u-1\",\"params\":{\"name\":\"Анна Петрова\",\"phone\":\"79001234567\","
             "\"email\":\"anna@example.ru\",\"password\":\"новый " +
                 kPassword + "\",\"password_repeat\":\"новый " + kPassword + "\",\"password_current\":\"" + kPassword +
                 "\"}}"},
            {"sign-in",
             {"sign-in", "anna@example.ru"},
             kPassword + "\n",
             false,
             R"({"api_key":"k-secret","user_name":"Анна Петрова","user_uid":"u-77"})",
             "AuthorizationAnswer",
             "Вход выполнен: Анна Петрова",
             "Ошибка авторизации",
             "authorization",
             "POST",
             "{\"params\":{\"email\":\"anna@example.ru\",\"password\":\"" + kPassword + "\"}}"},
        };
        // The order follows the enumeration, but the rows depend just on the pairs, so a new
        // outcome needs an entry here, a case in respond() and a message in commands().
        const QList<QPair<const char*, Outcome>> outcomes{
            {"success", ok},
            {"refused, known code", refusedKnown},
            {"refused, unknown code", refusedUnknown},
            {"bad signature", badSignature},
            {"missing signature", missingSignature},
            {"body not JSON", notJson},
            {"transport failure", transport},
        };
        // 18 commands times 7 outcomes give 126 rows, and commands() runs the program twice for
        // each, once for a person and once with --json.
        for (const Command& c : commands) {
            for (const auto& [label, outcome] : outcomes) {
                // The values are streamed in the order in which the columns were added above.
                QTest::addRow("%s, %s", c.name, label)
                    << c.arguments << c.input << c.signedIn << int(outcome) << c.payload << c.answerClass
                    << c.successText << c.otherText << c.way << c.method << c.body;
            }
        }
    }
    void commands()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(bool, signedIn);
        QFETCH(int, outcome);
        QFETCH(QByteArray, payload);
        QFETCH(QString, answerClass);
        QFETCH(QString, successText);
        QFETCH(QString, otherText);
        QFETCH(QString, way);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);

        const QByteArray path = (kBase + way).toUtf8();
        // Only the request under test gets the outcome of the row. A look-up before it is always
        // answered well, so a failure is known to come from the command's own exchange. For "guest
        // set 17", the POST to "guest" returns the list and the PATCH to "guest/17" gets the
        // outcome.
        m_server->setHandler([&](const TestHttpsServer::Request& r) {
            // The profile or the guest list or rules a command looks its record up in.
            if (r.path != path || r.method != method)
                return respond(ok, m_lookups.value(r.path, m_lookupProfile));
            return respond(Outcome(outcome), payload);
        });

        // What each kind of answer gives.
        const bool ownClass = outcome != notJson && outcome != transport;
        // Expected under "message" in the JSON output for each outcome, and empty on success. It
        // is also the printed line when an answer was readable but not accepted.
        QString message;
        switch (outcome) {
        case ok:
            break;
        case refusedKnown:
            // Chosen by the error code DEVICE_DEACTIVATED; the service's own message in the answer
            // is not shown.
            message = "Устройство деактивированно";
            break;
        case refusedUnknown:
            // An error code the program does not know leads to this general text, again instead of
            // the service's message.
            message = "Неизвестная ошибка, проверьте версию приложения";
            break;
        case badSignature:
        case missingSignature:
        case notJson:
            // A body that is not JSON shares this message with the two signature failures, but
            // just the signature failures keep the command's own answer class.
            message = "Ответ от сервера ненадёжен";
            break;
        case transport:
            message = "Ошибка обработки ответа от сервера";
            break;
        }
        const int exitCode = outcome == ok ? 0 : 1;
        // Three cases: nothing readable gives the command's own fallback, an accepted answer its
        // success text, anything else the message. For "guests", a bad signature prints "Ответ от
        // сервера ненадёжен", while a dropped connection prints the text about loading guests.
        const QString human = !ownClass ? otherText : outcome == ok ? successText : message;

        for (const bool json : {false, true}) {
            // The first pass left its requests in the record, and the count below must see this
            // run alone.
            m_server->clearRequests();
            // Stored again for each pass, because a successful sign-in writes its own session.
            // Without this, the second pass of "sign-in" would send the new identifier and no
            // longer match the expected body.
            storeSession(signedIn ? "Анна" : "", signedIn ? "u-1" : "");
            QStringList args = arguments;
            if (json)
                args.prepend("--json");
            const Run r = run(args, input);
            QCOMPARE(r.exitCode, exitCode);
            if (json) {
                const QJsonObject o = onlyObject(r.out);
                QVERIFY2(!o.isEmpty(), r.out.constData());
                QCOMPARE(o.value("answer").toString(), ownClass ? answerClass : QString("Answer"));
                QCOMPARE(o.value("status").toBool(), outcome == ok);
                QCOMPARE(o.value("message").toString(), message);
                if (ownClass) {
                    // The HTTP status of the answer: 400 for the unknown refusal, 200 for
                    // everything else that could be read.
                    QCOMPARE(o.value("code").toInteger(), outcome == refusedUnknown ? 400 : 200);
                    const QString code = outcome == refusedKnown     ? "DEVICE_DEACTIVATED"
                                         : outcome == refusedUnknown ? "SOMETHING_NEW"
                                                                     : "";
                    // A readable answer without an error code has an empty string here, not null.
                    // Null is kept for exchanges with no readable answer.
                    QCOMPARE(o.value("error_code"), QJsonValue(code));
                    const bool refusal = outcome == refusedKnown || outcome == refusedUnknown;
                    // The refusal bodies end in 1 and the signed envelopes in 0, so the test can
                    // tell that the time was taken from the answer itself.
                    QCOMPARE(o.value("timestamp").toInteger(), refusal ? 1700000001 : 1700000000);
                } else {
                    // isNull() is false for a missing key, so these three checks also demand that
                    // the keys are present with the value null.
                    QVERIFY(o.value("code").isNull());
                    QVERIFY(o.value("error_code").isNull());
                    QVERIFY(o.value("timestamp").isNull());
                }
            } else {
                // The whole output is compared, so one additional line or a missing newline at the
                // end fails the row.
                QCOMPARE(QString::fromUtf8(r.out), human + '\n');
            }
            QVERIFY(!r.out.contains(kPassword));
            QVERIFY(!r.err.contains(kPassword));

            const QList<TestHttpsServer::Request> requests = m_server->requests();
            QVERIFY(!requests.isEmpty());
            // A look-up goes out before the command's own request, which makes the last one the
            // request under test.
            const TestHttpsServer::Request& sent = requests.last();
            QCOMPARE(sent.path, path);
            QCOMPARE(sent.method, method);
            // Sent once, also when the connection is closed without an answer.
            QCOMPARE(
                std::count_if(requests.begin(), requests.end(),
                              [&](const TestHttpsServer::Request& q) { return q.path == path && q.method == method; }),
                1);
            QCOMPARE(sent.headers.value("user-agent"), QByteArray("AppPacFromKestrovaAdminPanel"));
            // For "rule add" this also proves that the barriers keep the order of the command
            // line, 5 before 3, since the order within a JSON array counts.
            QCOMPARE(parseObject(sent.body), parseObject(body));
        }
    }

    // The records of the answers in --json.
    void jsonRecords()
    {
        storeSession("Анна", "u-1");
        // Adding a car number goes to "profile/carNumber", which does not end in "/profile", so it
        // gets the second answer.
        m_server->setHandler([this](const TestHttpsServer::Request& r) {
            if (r.path.endsWith("/profile"))
                return respond(ok, kProfile);
            return respond(ok, R"({"id":31,"number":"А123ВС77"})");
        });
        const Run profile = run({"--json", "profile"});
        QCOMPARE(profile.exitCode, 0);
        const QJsonObject visitor = onlyObject(profile.out).value("visitor").toObject();
        QCOMPARE(visitor.value("name").toString(), QString("Анна Петрова"));
        QCOMPARE(visitor.value("phone").toString(), QString("79001234567"));
        QCOMPARE(visitor.value("email").toString(), QString("anna@example.ru"));
        QCOMPARE(visitor.value("carNumbers").toArray(), QJsonArray({QJsonObject{{"ID", 2}, {"number", "В222ВВ"}},
                                                                    QJsonObject{{"ID", 1}, {"number", "А111АА"}}}));
        const QJsonArray barriers = visitor.value("barriers").toArray();
        // The order is checked by the uid of each barrier: b and d are active and come first, a
        // and c follow, each pair in the order of the profile.
        QStringList order;
        for (const QJsonValue& b : barriers)
            order << b.toObject().value("uid").toString();
        QCOMPARE(order, QStringList({"b", "d", "a", "c"}));
        // Position 2 holds the first inactive barrier. The record has an "icon" that the service
        // did not send, here the one for an inactive barrier.
        QCOMPARE(barriers.at(2).toObject(), (QJsonObject{{"ID", 1},
                                                         {"uid", "a"},
                                                         {"name", "A"},
                                                         {"address", "ул. Первая, 1"},
                                                         {"isActive", false},
                                                         {"icon", "ic_barrier_inactive"}}));
        QVERIFY(!visitor.contains("password"));

        const Run add = run({"--json", "car-number", "add", "А123ВС77"});
        QCOMPARE(add.exitCode, 0);
        QCOMPARE(onlyObject(add.out).value("carNumber").toObject(), (QJsonObject{{"ID", 31}, {"number", "А123ВС77"}}));

        // Signs out before the sign-in is tried, so the user name in its output can come only from
        // the answer.
        storeSession(QString(), QString());
        m_server->setHandler([this](const TestHttpsServer::Request&) {
            return respond(ok, R"({"api_key":"k-secret","user_name":"Анна Петрова","user_uid":"u-77"})");
        });
        const Run signIn = run({"--json", "sign-in", "anna@example.ru"}, kPassword + "\n");
        QCOMPARE(signIn.exitCode, 0);
        const QJsonObject o = onlyObject(signIn.out);
        QCOMPARE(o.value("userName").toString(), QString("Анна Петрова"));
        // The identifier and the service's key are credentials and are not printed.
        QVERIFY(!signIn.out.contains("u-77"));
        QVERIFY(!signIn.out.contains("k-secret"));
    }

    // Guests and rules in --json, with the records' own field names; the texts as received.
    void guestJsonRecords()
    {
        storeSession("Анна", "u-1");
        // A path without an entry gives an empty payload, which is still signed.
        m_server->setHandler(
            [this](const TestHttpsServer::Request& r) { return respond(ok, m_lookups.value(r.path)); });
        const Run page = run({"guests", "--format", "json"});
        QCOMPARE(page.exitCode, 0);
        const QJsonObject listed = onlyObject(page.out);
        QCOMPARE(listed.value("answer").toString(), QString("GetGuestsAnswer"));
        QCOMPARE(listed.value("count").toInteger(), 2);
        const QJsonArray guests = listed.value("guests").toArray();
        QCOMPARE(guests.size(), 2);
        // What the record of a rule looks like when the service sent an empty "data": each field
        // is present with 0, an empty text or an empty list. The creator type is empty in this
        // case, unlike for a guest with no "rule_info" at all.
        const QJsonObject emptyRule{{"ID", 0},
                                    {"guestID", 0},
                                    {"creatorType", ""},
                                    {"creatorID", 0},
                                    {"dateFrom", ""},
                                    {"timeFrom", ""},
                                    {"dateTo", ""},
                                    {"timeTo", ""},
                                    {"barrierIDs", QJsonArray()},
                                    {"barriers", QJsonArray()},
                                    {"comment", ""}};
        // The car number stays in lower case here, as the service sent it, although the table
        // prints the same guest with an upper-cased number. The counts come from the summary: 2
        // rules, while the "rules" list itself is empty.
        QCOMPARE(guests.at(0).toObject(), (QJsonObject{{"ID", 17},
                                                       {"uid", "g-17"},
                                                       {"name", "Иван Петров"},
                                                       {"carNumber", "а123вс77"},
                                                       {"rules", QJsonArray()},
                                                       {"ruleInfo", QJsonObject{{"amount", 2}, {"rule", emptyRule}}}}));
        // No summary at all: the empty rule, made by the user.
        QCOMPARE(guests.at(1).toObject().value("ruleInfo").toObject().value("rule").toObject().value("creatorType"),
                 QJsonValue("visitor"));
        // The service sent this ID as the string "18"; the output has a number.
        QCOMPARE(guests.at(1).toObject().value("ID").toInteger(), 18);

        const Run rules = run({"rules", "17", "--json"});
        QCOMPARE(rules.exitCode, 0);
        const QJsonArray list = onlyObject(rules.out).value("rules").toArray();
        QCOMPARE(list.size(), 3);
        // Shows how the names map, for example "barrier_ids" to "barrierIDs". The service sent no
        // creator ID, which is printed as 0 and not left out.
        QCOMPARE(list.at(0).toObject(), (QJsonObject{{"ID", 5},
                                                     {"guestID", 17},
                                                     {"creatorType", "visitor"},
                                                     {"creatorID", 0},
                                                     {"dateFrom", "2026-12-01"},
                                                     {"timeFrom", "08:00"},
                                                     {"dateTo", "2026-12-31"},
                                                     {"timeTo", "17:30"},
                                                     {"barrierIDs", QJsonArray{"1", "2"}},
                                                     {"barriers", QJsonArray{"Въезд", "Выезд"}},
                                                     {"comment", "Курьер"}}));
        // The missing creator type stays empty in JSON. Just the printed table turns it into the
        // mark for the administrator.
        QCOMPARE(list.at(2).toObject().value("creatorType").toString(), QString());
    }

    // Against a list of 45 guests: --all pages through it twenty at a time, and a change looks the
    // guest up page by page before it sends the update.
    void guestListIsPaged()
    {
        storeSession("Анна", "u-1");
        m_server->setHandler([this](const TestHttpsServer::Request& r) {
            // The list is asked with POST, so any other method is the update of a guest.
            if (r.method != "POST")
                return respond(ok, R"({"id":30,"name":"Новое","car_number":"Т030ТТ30"})");
            const QJsonObject params = parseObject(r.body).value("params").toObject();
            QJsonArray items;
            const qint64 offset = params.value("offset").toInteger();
            // Builds one page with the IDs after the offset, cut at 45. Offset 40 with limit 20
            // gives 41 to 45. The number in the plate is padded to three digits, so guest 30 has
            // Т030ТТ30.
            for (qint64 id = offset + 1; id <= qMin<qint64>(45, offset + params.value("limit").toInteger()); ++id)
                items.append(QJsonObject{{"id", id},
                                         {"name", QString("Гость %1").arg(id)},
                                         {"car_number", QString("Т%1ТТ30").arg(id, 3, 10, QChar('0'))}});
            return respond(ok, QJsonDocument(QJsonObject{{"count", 45}, {"items", items}}).toJson());
        });
        // The offsets of the list requests in the order they were sent. Updates are left out, as
        // they have no offset.
        auto offsets = [this] {
            QList<qint64> out;
            for (const auto& r : m_server->requests())
                if (r.method == "POST")
                    out.append(parseObject(r.body).value("params").toObject().value("offset").toInteger());
            return out;
        };

        const Run all = run({"--json", "guests", "--all"});
        QCOMPARE(all.exitCode, 0);
        const QJsonArray guests = onlyObject(all.out).value("guests").toArray();
        QCOMPARE(guests.size(), 45);
        QCOMPARE(guests.first().toObject().value("ID").toInteger(), 1);
        QCOMPARE(guests.last().toObject().value("ID").toInteger(), 45);
        // 20 + 20 + 5 guests: after the third page all 45 are there, and no fourth request
        // follows.
        QCOMPARE(offsets(), QList<qint64>({0, 20, 40}));

        m_server->clearRequests();
        const Run human = run({"guests", "--all"});
        QCOMPARE(human.exitCode, 0);
        // With --all the closing line gives the total instead of the range and the hint about the
        // next page.
        QVERIFY(human.out.endsWith(QString("45  Гость 45  Т045ТТ30  правил: 0\nВсего гостей: 45\n").toUtf8()));

        m_server->clearRequests();
        const Run second = run({"guests", "--page", "2"});
        // Page 2 covers 21 to 40 of 45, so a page remains and the line names it. The full first
        // page from kGuestPage, where nothing remains, has no such hint.
        QVERIFY(second.out.endsWith(QString("Показаны 21–40 из 45; дальше: --page 3, все: --all\n").toUtf8()));
        QCOMPARE(offsets(), QList<qint64>({20}));

        m_server->clearRequests();
        const Run changed = run({"guest", "set", "30", "--name", "Новое"});
        QCOMPARE(changed.exitCode, 0);
        // Guest 30 is on the second page, so the search stops there and does not ask for offset
        // 40.
        QCOMPARE(offsets(), QList<qint64>({0, 20}));
        const TestHttpsServer::Request update = m_server->requests().last();
        QCOMPARE(update.method, QByteArray("PATCH"));
        QCOMPARE(update.path, (kBase + "guest/30").toUtf8());
        // Only the name was given. The car number is the one the look-up found, which proves that
        // the update sends the complete pair.
        QCOMPARE(parseObject(update.body).value("params").toObject(),
                 (QJsonObject{{"name", "Новое"}, {"car_number", "Т030ТТ30"}}));

        // Not on any page: nothing but the list goes out.
        m_server->clearRequests();
        // The list ends at 45, so the guest is not found after all three pages. The exit code is
        // 2, because the program decides this itself and no update is sent.
        QCOMPARE(run({"guest", "set", "46", "--name", "X"}).exitCode, 2);
        QCOMPARE(offsets(), QList<qint64>({0, 20, 40}));
        QCOMPARE(m_server->requests().size(), 3);
    }

    // A local check that fails prints its case and sends nothing (a deletion has looked the
    // profile up first).
    void localChecks_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("signedIn");
        // The name of the case under "error" in the JSON output. The printed form shows the
        // message alone.
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("message");
        // How many look-ups go out before the check fails: 0 if the arguments and the session are
        // enough to decide, 1 if the record has to be loaded first.
        QTest::addColumn<int>("requests");
        const QString badUserUID = "Не удалось получить индентификатор пользователя";
        QTest::newRow("open, no session")
            << QStringList{"open", "b-1"} << QByteArray() << false << "badUserUID" << badUserUID << 0;
        QTest::newRow("open, empty barrier") << QStringList{"open", ""} << QByteArray() << true << "badBarrier"
                                             << "Шлагбаум недоступен" << 0;
        // Both checks would fail here, and the result shows that the session is checked before the
        // barrier.
        QTest::newRow("open, no session and empty barrier")
            << QStringList{"open", ""} << QByteArray() << false << "badUserUID" << badUserUID << 0;
        QTest::newRow("add, no session") << QStringList{"car-number", "add", "A1"} << QByteArray() << false
                                         << "badUserUID" << badUserUID << 0;
        QTest::newRow("add, empty") << QStringList{"car-number", "add", ""} << QByteArray() << true << "emptyCarNumber"
                                    << "Заполните номер" << 0;
        // Spaces, punctuation and the letter ё are dropped from a car number, so this text is
        // empty after the filter and is refused like an empty one.
        QTest::newRow("add, nothing left after the filter")
            << QStringList{"car-number", "add", " .,-ёЁ"} << QByteArray() << true << "emptyCarNumber"
            << "Заполните номер" << 0;
        QTest::newRow("set, no session") << QStringList{"car-number", "set", "5", "A1"} << QByteArray() << false
                                         << "badUserUID" << badUserUID << 0;
        QTest::newRow("set, empty") << QStringList{"car-number", "set", "5", ""} << QByteArray() << true
                                    << "emptyCarNumber"
                                    << "Заполните номер" << 0;
        QTest::newRow("delete, not in the profile")
            << QStringList{"car-number", "delete", "99"} << QByteArray() << true << "carNumberNotFound"
            << "Номер с ID 99 не найден в профиле" << 1;
        // ID 7 exists in the profile that localChecks() installs, but with an empty number. It is
        // found, and then refused for its empty number instead of as unknown.
        QTest::newRow("delete, empty number in the profile")
            << QStringList{"car-number", "delete", "7"} << QByteArray() << true << "emptyCarNumber"
            << "Заполните номер" << 1;
        QTest::newRow("guest add, no session")
            << QStringList{"guest", "add", "Иван", "А1"} << QByteArray() << false << "badUserUID" << badUserUID << 0;
        // Both values are empty; the name is reported, so it is checked first.
        QTest::newRow("guest add, nothing: the name first")
            << QStringList{"guest", "add", "", ""} << QByteArray() << true << "emptyName"
            << "Заполните ФИО" << 0;
        QTest::newRow("guest add, nothing left of the number")
            << QStringList{"guest", "add", "Иван", " .-ёЁ"} << QByteArray() << true << "emptyCarNumber"
            << "Заполните номер" << 0;
        QTest::newRow("guest set, not in the list")
            << QStringList{"guest", "set", "99", "--name", "X"} << QByteArray() << true << "guestNotFound"
            << "Гость с ID 99 не найден" << 1;
        QTest::newRow("guest set, name emptied")
            << QStringList{"guest", "set", "17", "--name", ""} << QByteArray() << true << "emptyName"
            << "Заполните ФИО" << 1;
        // Guest 18 is listed without a car number and the command gives just a name, so the number
        // taken from the list is the empty one.
        QTest::newRow("guest set, the listed guest has no number")
            << QStringList{"guest", "set", "18", "--name", "Я"} << QByteArray() << true << "emptyCarNumber"
            << "Заполните номер" << 1;
        // One request here, against none for "guest add": changing a guest loads the list before
        // the session is checked.
        QTest::newRow("guest set, no session") << QStringList{"guest", "set", "17", "--name", "X"} << QByteArray()
                                               << false << "badUserUID" << badUserUID << 1;
        // A complete command that passes the checks. The rows below spoil one value at a time, so
        // the reported case can have just one cause.
        const QStringList ruleAdd{"rule",  "add",        "17",          "--from",    "2026-12-20",
                                  "--to",  "2026-12-21", "--time-from", "08:00",     "--time-to",
                                  "17:00", "--barrier",  "3",           "--comment", "К"};
        auto ruleWith = [&](const QString& option, const QString& value) {
            QStringList args = ruleAdd;
            args.append({"--" + option, value}); // the last value given counts
            return args;
        };
        QTest::newRow("rule add, no session") << ruleAdd << QByteArray() << false << "badUserUID" << badUserUID << 0;
        QTest::newRow("rule add, no session and no comment")
            << ruleWith("comment", "") << QByteArray() << false << "badUserUID" << badUserUID << 0;
        QTest::newRow("rule add, no first day") << ruleWith("from", "") << QByteArray() << true << "emptyDateFrom"
                                                << "Заполните Дату начала" << 0;
        QTest::newRow("rule add, no end time") << ruleWith("time-to", "") << QByteArray() << true << "emptyTimeTo"
                                               << "Заполните Время окончания" << 0;
        QTest::newRow("rule add, no comment") << ruleWith("comment", "") << QByteArray() << true << "emptyComment"
                                              << "Заполните комментарий" << 0;
        // All options are present but empty, so this is a local check with exit code 2. Leaving an
        // option out is a usage error instead, as the rows in usageErrors_data() show.
        QStringList everythingEmpty{"rule", "add", "17"};
        for (const char* option : {"from", "to", "time-from", "time-to", "barrier", "comment"})
            everythingEmpty << QString("--") + option << "";
        QTest::newRow("rule add, everything empty: the first day first")
            << everythingEmpty << QByteArray() << true << "emptyDateFrom"
            << "Заполните Дату начала" << 0;
        QTest::newRow("rule delete, the administrator's")
            << QStringList{"rule", "delete", "17", "6"} << QByteArray() << true << "administratorRule"
            << "Нельзя удалить правило созданное администратором" << 1;
        // A rule with no creator type counts as the administrator's: it may be deleted only if it
        // is known to be the visitor's own.
        QTest::newRow("rule delete, no creator type")
            << QStringList{"rule", "delete", "17", "8"} << QByteArray() << true << "administratorRule"
            << "Нельзя удалить правило созданное администратором" << 1;
        QTest::newRow("rule delete, not among the rules")
            << QStringList{"rule", "delete", "17", "9"} << QByteArray() << true << "ruleNotFound"
            << "Правило с ID 9 не найдено у гостя 17" << 1;
        // The command reads three lines: the current password, the new one and its repetition. The
        // rows below follow the order of the checks.
        const QStringList change{"password", "change"};
        QTest::newRow("password change, nothing typed") << change << QByteArray("\n\n\n") << true << "emptyPassword"
                                                        << "Заполните текущий пароль" << 0;
        // A missing line counts as an empty one, so no input and three empty lines give the same
        // case.
        QTest::newRow("password change, no input at all") << change << QByteArray() << true << "emptyPassword"
                                                          << "Заполните текущий пароль" << 0;
        QTest::newRow("password change, only the current")
            << change << QByteArray("old-pw\n\n\n") << true << "emptyPasswordNew"
            << "Заполните новый пароль" << 0;
        QTest::newRow("password change, no repetition")
            << change << QByteArray("old-pw\nsecret1\n\n") << true << "emptyPasswordRepeat"
            << "Повторите новый пароль" << 0;
        // The text has 5 characters, but 6 UTF-16 units, as the emoji takes two, and 12 bytes in
        // UTF-8. It is refused, so the minimum of 6 is counted in whole characters.
        QTest::newRow("password change, five characters in more bytes")
            << change << QString("old\nёжик😀\nёжик😀\n").toUtf8() << true << "lengthNewPassword"
            << "Пароль должен состоять не менее, чем из 6 символов" << 0;
        // Six characters pass the length check, so the row gets as far as the comparison, which
        // treats f and F as different.
        QTest::newRow("password change, repetition differs")
            << change << QByteArray("old\nabcdef\nabcdeF\n") << true << "uncurrectPasswordRepeat"
            << "Пароли не совпадают" << 0;
        // The empty input would fail too, so this row shows that the session is checked before the
        // passwords.
        QTest::newRow("password change, no session before the passwords")
            << change << QByteArray("\n\n\n") << false << "badUserUID" << badUserUID << 0;
        // The values that were not given have to be loaded first, hence one request before the
        // missing session is reported.
        QTest::newRow("profile set, no session: after the load")
            << QStringList{"profile", "set", "--name", "Я"} << QByteArray() << false << "badUserUID" << badUserUID << 1;
        QTest::newRow("reset, empty login")
            << QStringList{"reset-password", ""} << QByteArray() << false << "emptyEmail"
            << "Введите логин" << 0;
        QTest::newRow("sign-in, empty login") << QStringList{"sign-in", ""} << kPassword + "\n"
                                              << false << "badUsername"
                                              << "Некорректный логин" << 0;
        QTest::newRow("sign-in, no password")
            << QStringList{"sign-in", "anna@example.ru"} << QByteArray() << false << "badPassword"
            << "Некорректный пароль" << 0;
        // An empty line and no input at all lead to the same case.
        QTest::newRow("sign-in, empty line")
            << QStringList{"sign-in", "anna@example.ru"} << QByteArray("\n") << false << "badPassword"
            << "Некорректный пароль" << 0;
        QTest::newRow("sign-in, neither: login first")
            << QStringList{"sign-in", ""} << QByteArray() << false << "badUsername"
            << "Некорректный логин" << 0;
    }
    void localChecks()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(bool, signedIn);
        QFETCH(QString, error);
        QFETCH(QString, message);
        QFETCH(int, requests);
        // Replaces the profile for this slot: number 7 is empty for the deletion row, and 99 is in
        // neither entry.
        m_lookupProfile =
            R"({"name":"Анна","carNumbers":[{"id":7,"number":""},{"id":2,"number":"В222ВВ"}],"barriers":[]})";
        m_server->setHandler([this](const TestHttpsServer::Request& r) {
            if (r.path.endsWith("/profile"))
                return respond(ok, m_lookupProfile);
            if (m_lookups.contains(r.path))
                return respond(ok, m_lookups.value(r.path));
            // Anything beyond the look-ups is answered with success. A command that wrongly sends
            // its request would then not end with 2, and the request count would be off as well.
            return respond(ok, "{}");
        });
        for (const bool json : {false, true}) {
            m_server->clearRequests();
            storeSession(signedIn ? "Анна" : "", signedIn ? "u-1" : "");
            QStringList args = arguments;
            if (json)
                args.prepend("--json");
            const Run r = run(args, input);
            QCOMPARE(r.exitCode, 2);
            if (json)
                QCOMPARE(onlyObject(r.out), (QJsonObject{{"error", error}, {"message", message}}));
            else
                QCOMPARE(QString::fromUtf8(r.out), message + '\n');
            // Checked for both forms, so the JSON form may not ask for more than the printed one.
            QCOMPARE(m_server->requests().size(), requests);
            // Only the look-ups went out.
            for (const auto& sent : m_server->requests()) {
                QVERIFY(sent.path.endsWith("/profile") || m_lookups.contains(sent.path));
                QCOMPARE(sent.method, QByteArray("POST"));
            }
        }
    }

    void usageErrors_data()
    {
        // Mistakes in the command line itself. They end with 64 and a message on standard error,
        // unlike the local checks, which end with 2 and print their message on standard output.
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("unknown command") << QStringList{"frobnicate"};
        QTest::newRow("unknown option") << QStringList{"--bogus", "profile"};
        QTest::newRow("open without barrier") << QStringList{"open"};
        QTest::newRow("open with two") << QStringList{"open", "a", "b"};
        QTest::newRow("profile with operand") << QStringList{"profile", "extra"};
        QTest::newRow("sign-out with operand") << QStringList{"sign-out", "now"};
        QTest::newRow("profile set without a value") << QStringList{"profile", "set"};
        QTest::newRow("profile set with an operand") << QStringList{"profile", "set", "Анна"};
        QTest::newRow("profile set, unknown option") << QStringList{"profile", "set", "--surname", "Я"};
        QTest::newRow("profile set, option without value") << QStringList{"profile", "set", "--name"};
        QTest::newRow("password alone") << QStringList{"password"};
        // A password is read from the input only. Given as an argument it is refused as a surplus
        // operand, and usageErrors() makes sure that the message does not repeat it.
        QTest::newRow("password on the command line of a change")
            << QStringList{"password", "change", QString(kPassword)};
        QTest::newRow("car-number alone") << QStringList{"car-number"};
        QTest::newRow("car-number unknown") << QStringList{"car-number", "remove", "5"};
        QTest::newRow("add without number") << QStringList{"car-number", "add"};
        QTest::newRow("set without number") << QStringList{"car-number", "set", "5"};
        QTest::newRow("set, ID not a number") << QStringList{"car-number", "set", "x", "A1"};
        // An ID has to be a whole number; 1.5 is refused and not rounded.
        QTest::newRow("delete, ID fractional") << QStringList{"car-number", "delete", "1.5"};
        QTest::newRow("sign-in without login") << QStringList{"sign-in"};
        QTest::newRow("password on the command line") << QStringList{"sign-in", "anna@example.ru", QString(kPassword)};
        QTest::newRow("guests with an operand") << QStringList{"guests", "all"};
        QTest::newRow("guests, all and a page") << QStringList{"guests", "--all", "--page", "2"};
        QTest::newRow("guests, page 0") << QStringList{"guests", "--page", "0"};
        QTest::newRow("guests, page not a number") << QStringList{"guests", "--page", "two"};
        QTest::newRow("guests, unknown format") << QStringList{"guests", "--format", "xml"};
        QTest::newRow("guests, format without value") << QStringList{"guests", "--format"};
        QTest::newRow("guest alone") << QStringList{"guest"};
        QTest::newRow("guest add without number") << QStringList{"guest", "add", "Иван"};
        QTest::newRow("guest set without a value") << QStringList{"guest", "set", "17"};
        QTest::newRow("guest set, ID not a number") << QStringList{"guest", "set", "x", "--name", "Y"};
        QTest::newRow("guest set, unknown option") << QStringList{"guest", "set", "17", "--nickname", "Y"};
        QTest::newRow("guest delete without ID") << QStringList{"guest", "delete"};
        QTest::newRow("rules without ID") << QStringList{"rules"};
        QTest::newRow("rules, ID fractional") << QStringList{"rules", "1.5"};
        // An option that is left out is wrong usage, while the same option with an empty value is
        // a local check with a message of its own.
        QTest::newRow("rule add, comment missing")
            << QStringList{"rule",        "add",   "17",        "--from", "2026-12-20", "--to", "2026-12-21",
                           "--time-from", "08:00", "--time-to", "17:00",  "--barrier",  "3"};
        QTest::newRow("rule add, no barrier")
            << QStringList{"rule",        "add",   "17",        "--from", "2026-12-20", "--to", "2026-12-21",
                           "--time-from", "08:00", "--time-to", "17:00",  "--comment",  "К"};
        QTest::newRow("rule delete without rule") << QStringList{"rule", "delete", "17"};
        QTest::newRow("rule delete, rule not a number") << QStringList{"rule", "delete", "17", "x"};
        QTest::newRow("--config without file") << QStringList{"--config"};
        // A configuration file that is named but does not exist counts as wrong usage. Having none
        // at all is different and is covered by configurationNotGiven().
        QTest::newRow("--config missing file") << QStringList{"--config", "/nonexistent/kestrova.json", "profile"};
        // The form is right but February has no day 30, so the date is checked against the
        // calendar and not by its pattern alone.
        QTest::newRow("visits, no such day") << QStringList{"visits", "--from", "2021-02-30"};
        // Month and day need two digits: 2021-3-5 is a real day and is still refused.
        QTest::newRow("visits, day not padded") << QStringList{"visits", "--to", "2021-3-5"};
        QTest::newRow("visits, day with time") << QStringList{"visits", "--from", "2021-03-05T00:00"};
        QTest::newRow("visits, both directions") << QStringList{"visits", "--direction", "both"};
        QTest::newRow("visits, source unknown") << QStringList{"visits", "--source", "gate"};
        QTest::newRow("visits, device not a number") << QStringList{"visits", "--device", "x"};
        // Written with "=", so the value -3 is attached to its option and cannot be taken for an
        // option itself.
        QTest::newRow("visits, device negative") << QStringList{"visits", "--device=-3"};
        QTest::newRow("visits, device without value") << QStringList{"visits", "--device"};
        QTest::newRow("visits, limit zero") << QStringList{"visits", "--limit", "0"};
        QTest::newRow("visits, format xml") << QStringList{"visits", "--format", "xml"};
        QTest::newRow("visits, operand") << QStringList{"visits", "today"};
        QTest::newRow("visits, --all with a value") << QStringList{"visits", "--all=yes"};
        // The byte order mark exists only for CSV. The default format and JSON both refuse the
        // option.
        QTest::newRow("visits, --bom without csv") << QStringList{"visits", "--bom"};
        QTest::newRow("visits, --bom with json") << QStringList{"visits", "--format", "json", "--bom"};
        QTest::newRow("visits, --bom with a value") << QStringList{"visits", "--format", "csv", "--bom=1"};
    }
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        // A session is present, so the failure cannot be blamed on a missing one.
        storeSession("Анна", "u-1");
        const Run r = run(arguments, kPassword + "\n");
        QCOMPARE(r.exitCode, 64);
        // Nothing on standard output, so a script that reads the output does not take a usage
        // message for a result.
        QCOMPARE(r.out, QByteArray());
        QVERIFY(!r.err.isEmpty());
        QVERIFY(!r.err.contains(kPassword));
        QCOMPARE(m_server->requests().size(), 0);
    }

    // A password change reads its three lines exactly as given: spaces are kept, nothing is trimmed.
    void passwordLinesAreKeptExactly()
    {
        // The POST is the load of the profile, the PATCH the change.
        m_server->setHandler([this](const TestHttpsServer::Request& r) {
            return respond(ok, r.method == "PATCH" ? QByteArray("{}") : kProfile);
        });
        storeSession("Анна", "u-1");
        // Only the line end is removed, as "\n" or as "\r\n", so the spaces around "old pw" stay.
        // The new password is six spaces: it is long enough, equals its repetition, and would be
        // empty if the program trimmed it.
        const Run r = run({"password", "change"}, "  old pw \r\n      \n      \n");
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(QString::fromUtf8(r.out), QString("Пароль изменён\n"));
        const QList<TestHttpsServer::Request> requests = m_server->requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0).method, QByteArray("POST"));
        const QJsonObject params = parseObject(requests.at(1).body).value("params").toObject();
        QCOMPARE(params.value("password_current").toString(), QString("  old pw "));
        QCOMPARE(params.value("password").toString(), QString("      "));
        QCOMPARE(params.value("password_repeat").toString(), QString("      "));
    }

    // The values not given come from the profile: a load that is not accepted sends nothing more.
    void profileSetStopsWhenTheLoadFails_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        // Only the e-mail is given, so the name and the phone have to come from the load that
        // fails.
        const QStringList set{"profile", "set", "--email", "a@b.ru"};
        const QStringList change{"password", "change"};
        // Passes the local checks: the new password has 7 characters and the repetition is the
        // same. What stops the command can then only be the load.
        const QByteArray passwords = "old-pw\nsecret1\nsecret1\n";
        QTest::newRow("set, refused") << int(refusedKnown) << set << QByteArray();
        QTest::newRow("set, not trustworthy") << int(badSignature) << set << QByteArray();
        QTest::newRow("set, transport failure") << int(transport) << set << QByteArray();
        QTest::newRow("change, refused") << int(refusedKnown) << change << passwords;
        QTest::newRow("change, transport failure") << int(transport) << change << passwords;
    }

    void profileSetStopsWhenTheLoadFails()
    {
        QFETCH(int, outcome);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        m_server->setHandler([&](const TestHttpsServer::Request&) { return respond(Outcome(outcome), kProfile); });
        storeSession("Анна", "u-1");
        const Run r = run(arguments, input);
        // A failed load is a failed exchange, so the exit code is 1 and not 2.
        QCOMPARE(r.exitCode, 1);
        QVERIFY(!m_server->requests().isEmpty());
        // Only the load went out (a dropped connection may see it repeated by the network layer).
        for (const TestHttpsServer::Request& sent : m_server->requests())
            QCOMPARE(sent.method, QByteArray("POST"));
    }

    void help()
    {
        const Run r = run({"--help"});
        QCOMPARE(r.exitCode, 0);
        const QString text = QString::fromUtf8(r.out);
        // One entry for the syntax of each command and the main options. The last one, "64",
        // requires the help to name the exit status for wrong usage.
        for (const char* word : {"sign-in ЛОГИН",
                                 "sign-out",
                                 "profile",
                                 "open UID_ШЛАГБАУМА",
                                 "car-number add НОМЕР",
                                 "car-number set ID НОМЕР",
                                 "car-number delete ID",
                                 "reset-password ЛОГИН",
                                 "guests [--all | --page N] [--format table|json]",
                                 "guest add ФИО НОМЕР_АВТО",
                                 "guest set ID [--name ФИО] [--car-number НОМЕР_АВТО]",
                                 "guest delete ID",
                                 "rules ID_ГОСТЯ",
                                 "rule add ID_ГОСТЯ --from",
                                 "--barrier ID [--barrier ID]",
                                 "rule delete ID_ГОСТЯ ID_ПРАВИЛА",
                                 "profile set [--name ФИО] [--phone ТЕЛЕФОН] [--email E-MAIL]",
                                 "password change",
                                 "visits",
                                 "--photo-dir",
                                 "--json",
                                 "--config ФАЙЛ",
                                 "64"})
            QVERIFY2(text.contains(QString::fromUtf8(word)), word);
        QCOMPARE(m_server->requests().size(), 0);
    }

    // A journal of `total` visits on the test service; offsets in `failing` are refused, and no visits
    // come after `stopAt` (the count says more).
    void serveJournal(int total, QSet<qint64> failing = {}, int stopAt = -1)
    {
        // The values are captured by copy, because the handler is called long after this function
        // has returned.
        m_server->setHandler([this, total, failing, stopAt](const TestHttpsServer::Request& r) {
            const QJsonObject params = parseObject(r.body).value("params").toObject();
            const qint64 offset = params.value("offset").toInteger();
            const qint64 limit = params.value("limit").toInteger();
            if (failing.contains(offset))
                return respond(refusedKnown, {});
            // The page ends at the limit or where the visits run out. With a total of 100 and
            // stopAt 30, offset 20 gives end 30 and ten visits, while offset 40 gives an end
            // before its start and thus an empty page.
            const qint64 end = std::min<qint64>(stopAt >= 0 ? stopAt : total, offset + limit);
            QJsonArray items;
            // Each visit is one minute older than the one before it, which matches the descending
            // order the requests ask for. The index appears in the car number and in the photo
            // path, so the visits can be told apart.
            for (qint64 i = offset; i < end; ++i)
                items.append(QJsonObject{{"device_id", 3},
                                         {"date", 1766200000 - i * 60},
                                         {"device_name", "Въезд"},
                                         {"car_number", QString("А%1ВС").arg(i)},
                                         {"direction_out", false},
                                         {"source", "app"},
                                         {"photo", QString("/photos/%1.jpg").arg(i)},
                                         {"photoExist", true}});
            return respond(ok, QJsonDocument(QJsonObject{{"count", total}, {"items", items}}).toJson());
        });
    }

    static QList<qint64> offsetsOf(const QList<TestHttpsServer::Request>& requests)
    {
        // The offsets in the order of sending. A body without an offset would count as 0.
        QList<qint64> out;
        for (const auto& r : requests)
            out.append(parseObject(r.body).value("params").toObject().value("offset").toInteger());
        return out;
    }

    // The journal request built from the options, and the pages --all asks.
    void visitsRequests_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("total");
        QTest::addColumn<QList<qint64>>("failing");
        QTest::addColumn<int>("stopAt");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QList<qint64>>("offsets");
        QTest::addColumn<int>("printed");
        QTest::addColumn<QByteArray>("firstParams"); // without "date" when empty
        const QList<qint64> none;
        // The same in each request, as there is no option for the sorting; it is added to the
        // expected parameters below.
        const QByteArray sort = R"("sort":{"field":"date","asc":false})";
        QTest::newRow("defaults: one page of 20") << QStringList{"visits"} << 45 << none << -1 << 0 << QList<qint64>{0}
                                                  << 20 << QByteArray(R"({"limit":20,"offset":0,)" + sort + "}");
        // A repeated --device collects into one list, [3,5], and the direction "in" is sent as
        // "direction_out": false. Both spellings, "--from X" and "--to=X", are used.
        QTest::newRow("every filter")
            << QStringList{"visits", "--from",      "2026-12-01", "--to=2026-12-10", "--device", "3",       "--device",
                           "5",      "--direction", "in",         "--source",        "app",      "--limit", "5"}
            << 45 << none << -1 << 0 << QList<qint64>{0} << 5
            << QByteArray(R"({"date":{"from":"2026-12-01","to":"2026-12-10"},"device_ids":[3,5],"direction_out":false,)"
                          R"("source":"app","limit":5,"offset":0,)" +
                          sort + "}");
        // The period is given backwards and is sent with the earlier day first.
        QTest::newRow("exits from the barrier, period swapped")
            << QStringList{"visits",      "--from", "2026-12-10", "--to",   "2026-12-01",
                           "--direction", "out",    "--source",   "barrier"}
            << 3 << none << -1 << 0 << QList<qint64>{0} << 3
            << QByteArray(R"({"date":{"from":"2026-12-01","to":"2026-12-10"},"direction_out":true,"source":"barrier",)"
                          R"("limit":20,"offset":0,)" +
                          sort + "}");
        QTest::newRow("all of 45") << QStringList{"visits", "--all"} << 45 << none << -1 << 0
                                   << QList<qint64>{0, 20, 40} << 45 << QByteArray();
        // The count is reached exactly with the second page, so no third request for an empty page
        // follows.
        QTest::newRow("all of exactly 40")
            << QStringList{"visits", "--all"} << 40 << none << -1 << 0 << QList<qint64>{0, 20} << 40 << QByteArray();
        // Limit 7 is the page size here and not a cap on the whole: 7 + 7 + 1 visits from three
        // requests.
        QTest::newRow("all, pages of 7") << QStringList{"visits", "--all", "--limit", "7"} << 15 << none << -1 << 0
                                         << QList<qint64>{0, 7, 14} << 15 << QByteArray();
        // The count promises 100, but the visits end at 30. The pages bring 20, 10 and 0, and the
        // empty one ends the loop, which would otherwise never reach the count. The exit is still
        // a success.
        QTest::newRow("all, the service runs out early") << QStringList{"visits", "--all"} << 100 << none << 30 << 0
                                                         << QList<qint64>{0, 20, 40} << 30 << QByteArray();
        // The first page was received, yet none of it is printed: an export is either whole or
        // fails with code 1.
        QTest::newRow("all, a page refused") << QStringList{"visits", "--all"} << 100 << QList<qint64>{20} << -1 << 1
                                             << QList<qint64>{0, 20} << 0 << QByteArray();
        // An empty journal still gives the CSV header, and one request is enough to learn the
        // count.
        QTest::newRow("all of nothing") << QStringList{"visits", "--all"} << 0 << none << -1 << 0 << QList<qint64>{0}
                                        << 0 << QByteArray();
    }
    void visitsRequests()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, total);
        QFETCH(QList<qint64>, failing);
        QFETCH(int, stopAt);
        QFETCH(QByteArray, firstParams);
        storeSession("Анна", "u-1");
        serveJournal(total, QSet<qint64>(failing.begin(), failing.end()), stopAt);
        // CSV makes the visits easy to count, since each record ends in CRLF and the generated
        // texts hold no line break.
        const Run r = run(arguments + QStringList{"--format", "csv"});
        QTEST(r.exitCode, "exitCode");
        const auto requests = m_server->requests();
        QTEST(offsetsOf(requests), "offsets");
        for (const auto& sent : requests) {
            QVERIFY(sent.path.endsWith("/visits"));
            QCOMPARE(sent.method, QByteArray("POST"));
            QCOMPARE(parseObject(sent.body).value("user_uid").toString(), QString("u-1"));
        }
        // One line end belongs to the header, so 45 visits give 46 of them. After a refusal the
        // output is the message alone, without a header.
        if (r.exitCode == 0)
            QTEST(int(r.out.count("\r\n")) - 1, "printed");
        else
            QCOMPARE(QString::fromUtf8(r.out), QString("Устройство деактивированно\n"));
        if (!firstParams.isEmpty()) {
            // Not const, because take() below removes the default period. What remains can then be
            // compared with the expected parameters as a whole.
            QJsonObject params = parseObject(requests.first().body).value("params").toObject();
            QJsonObject expected = parseObject(firstParams);
            if (!expected.contains("date")) {
                // The default period: the last week up to today.
                const QJsonObject date = params.take("date").toObject();
                QCOMPARE(date.value("to").toString(), QDate::currentDate().toString("yyyy-MM-dd"));
                QCOMPARE(date.value("from").toString(), QDate::currentDate().addDays(-7).toString("yyyy-MM-dd"));
            }
            QCOMPARE(params, expected);
        }
    }

    void visitsWithoutSessionSendNoUserUID()
    {
        // init() has just made an empty directory, so there is no stored session. The journal is
        // asked for all the same, without an identifier, and it is left to the service to accept
        // or refuse it.
        serveJournal(2);
        const Run r = run({"visits"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(m_server->requests().size(), 1);
        const QJsonObject body = parseObject(m_server->requests().first().body);
        QVERIFY(!body.contains("user_uid"));
        QVERIFY(body.contains("params"));
    }

    // CSV as RFC 4180 has it, the table, and JSON with the record's field names.
    void visitsFormats()
    {
        storeSession("Анна", "u-1");
        // The service sends photo paths without a host, and the output shows them as full
        // addresses on this origin.
        const QString origin = "https://" + m_server->hostAndPort();
        // Each visit has one special feature. The first has a comma and quotes in its device name.
        // The second has a line break, no direction and a photo on another host. The third has
        // "photoExist": false and its source written "App". The fourth has no date.
        const QJsonArray items{QJsonObject{{"device_id", 3},
                                           {"date", 1766221200},
                                           {"device_name", "Въезд, \"главный\""},
                                           {"car_number", "А1ВС"},
                                           {"direction_out", true},
                                           {"source", "app"},
                                           {"photo", "/photos/a.jpg"},
                                           {"photoExist", true}},
                               QJsonObject{{"device_id", 4},
                                           {"date", 1766221201},
                                           {"device_name", "Две\nстроки"},
                                           {"car_number", ""},
                                           {"source", "barrier"},
                                           {"photo", "//evil.example/x.jpg"},
                                           {"photoExist", true}},
                               QJsonObject{{"device_id", 5},
                                           {"date", 1766221202},
                                           {"device_name", "Без фото"},
                                           {"source", "App"},
                                           {"photo", "/photos/b.jpg"},
                                           {"photoExist", false}},
                               QJsonObject{{"device_id", 6},
                                           {"device_name", "Без даты"},
                                           {"source", "app"},
                                           {"photo", "/photos/c.jpg"},
                                           {"photoExist", true}}};
        const QByteArray payload = QJsonDocument(QJsonObject{{"count", 4}, {"items", items}}).toJson();
        m_server->setHandler([&](const TestHttpsServer::Request&) { return respond(ok, payload); });

        const Run csv = run({"visits", "--format", "csv"});
        QCOMPARE(csv.exitCode, 0);
        // ISO 8601 with the offset of the time zone the process runs in (the test's).
        const QString first =
            QDateTime::fromSecsSinceEpoch(1766221200, QTimeZone::systemTimeZone()).toString(Qt::ISODate);
        const QString second =
            QDateTime::fromSecsSinceEpoch(1766221201, QTimeZone::systemTimeZone()).toString(Qt::ISODate);
        const QString third =
            QDateTime::fromSecsSinceEpoch(1766221202, QTimeZone::systemTimeZone()).toString(Qt::ISODate);
        // Fields with a comma, a quote or a line break are quoted, and quotes inside are doubled.
        // A missing direction is printed as "in". Any source other than exactly "app" is printed
        // as "barrier", here also "App". The photo column is empty when the photo lies on another
        // host or does not exist, and a missing date leaves the first field empty.
        QCOMPARE(QString::fromUtf8(csv.out), "date,device,direction,source,car_number,photo\r\n" + first +
                                                 ",\"Въезд, \"\"главный\"\"\",out,app,А1ВС," + origin +
                                                 "/photos/a.jpg\r\n" + second + ",\"Две\nстроки\",in,barrier,,\r\n" +
                                                 third + ",Без фото,in,barrier,,\r\n" + ",Без даты,in,app,," + origin +
                                                 "/photos/c.jpg\r\n");

        // --bom: the same bytes after a UTF-8 byte order mark, also when given first.
        const Run bom = run({"visits", "--bom", "--format", "csv"});
        QCOMPARE(bom.exitCode, 0);
        // Compared with the bytes of the run before, so the mark is the only difference the option
        // may make.
        QCOMPARE(bom.out, "\xEF\xBB\xBF" + csv.out);

        const Run table = run({"visits"});
        QCOMPARE(table.exitCode, 0);
        const QString text = QString::fromUtf8(table.out);
        QVERIFY(text.contains("Номер не указан"));
        QVERIFY(text.contains("Дата посещения не указана"));
        QVERIFY(text.endsWith("Показано 4 из 4\n"));

        // Three ways to ask for the same output: the general option before or after the command,
        // and the command's own format.
        for (const QStringList& arguments : {QStringList{"visits", "--json"}, QStringList{"--json", "visits"},
                                             QStringList{"visits", "--format", "json"}}) {
            const Run json = run(arguments);
            QCOMPARE(json.exitCode, 0);
            const QJsonObject o = onlyObject(json.out);
            const QStringList keys = o.keys();
            // Compared as sets, so a key that is missing and a key that is new both fail, while
            // their order does not matter.
            QCOMPARE(
                QSet<QString>(keys.begin(), keys.end()),
                (QSet<QString>{"answer", "status", "message", "code", "error_code", "timestamp", "count", "visits"}));
            QCOMPARE(o.value("answer").toString(), QString("GetVisitsAnswer"));
            QCOMPARE(o.value("count").toInteger(), 4);
            const QJsonArray visits = o.value("visits").toArray();
            QCOMPARE(visits.size(), 4);
            const QJsonObject v = visits.first().toObject();
            const QStringList fields = v.keys();
            // The full set of names for a visit. Fields the service did not send, such as
            // "visitorName", are present too.
            QCOMPARE(
                QSet<QString>(fields.begin(), fields.end()),
                (QSet<QString>{"deviceID", "departmentID", "date", "deviceType", "source", "carNumber", "directionOut",
                               "visitorName", "departmentName", "deviceName", "photo", "photoExist"}));
            QCOMPARE(v.value("deviceName").toString(), QString("Въезд, \"главный\""));
            QCOMPARE(v.value("photo").toString(), origin + "/photos/a.jpg");
            // The undated visit is last on its page, as in the app.
            QCOMPARE(visits.last().toObject().value("deviceName").toString(), QString("Без даты"));
        }
    }

    // A signed answer whose texts hold terminal controls: a screen clear, a window title, BEL, DEL and the
    // C1 control CSI. The table and the CSV show each as "\xHH"; JSON keeps the texts exactly, with no
    // control character left in its bytes either.
    void controlCharactersDoNotReachTheTerminal_data()
    {
        // The C1 control is added as a code point, because the single byte 0x9B is not valid UTF-8
        // and would not survive fromUtf8(). Ordinary letters stand between the controls, and a tab
        // and a line feed come at the end.
        const QString hostile = QString::fromUtf8("\x1b[2J\x1b]0;pwned\x07Имя\x7f") + QChar(0x9B) + "31m\tx\ny";
        // A raw string, so each \x1B is four printable characters and not an escape. The table
        // also replaces the tab and the line feed, as either would break its columns or lines.
        const QString shown = R"(\x1B[2J\x1B]0;pwned\x07Имя\x7F\x9B31m\x09x\x0Ay)";
        // CSV keeps the line feed, because a quoted field may contain one. It is the sole
        // difference from the table's form.
        const QString csvShown = R"(\x1B[2J\x1B]0;pwned\x07Имя\x7F\x9B31m\x09x)"
                                 "\ny";
        // The text is in the device name and in the car number, hence the 2 expected for the
        // journal rows.
        const QJsonObject visit{{"device_id", 3},        {"date", 1766221200}, {"device_name", hostile},
                                {"car_number", hostile}, {"source", "app"},    {"photoExist", false}};
        const QByteArray visits =
            QJsonDocument(QJsonObject{{"count", 1}, {"items", QJsonArray{visit}}}).toJson(QJsonDocument::Compact);
        const QByteArray guests =
            QJsonDocument(
                QJsonObject{{"count", 1},
                            {"items", QJsonArray{QJsonObject{{"id", 17}, {"name", hostile}, {"car_number", "А1"}}}}})
                .toJson(QJsonDocument::Compact);
        QJsonObject profile = parseObject(kProfile);
        // Name and email both get the text, so the profile row expects it twice.
        profile.insert("name", hostile);
        profile.insert("email", hostile);
        QJsonArray rules = QJsonDocument::fromJson(kRules).array();
        // Only the first of the three rules is changed, and the two others keep the output normal
        // around it. toObject() returns a copy, so the changed rule has to be put back with
        // replace().
        QJsonObject rule = rules.first().toObject();
        rule.insert("comment", hostile);
        rules.replace(0, rule);

        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("expected"); // in the output, once for each hostile text shown
        QTest::addColumn<int>("times");
        QTest::newRow("guests") << QStringList{"guests"} << guests << shown << 1;
        QTest::newRow("profile") << QStringList{"profile"} << QJsonDocument(profile).toJson() << shown << 2;
        QTest::newRow("rules") << QStringList{"rules", "17"} << QJsonDocument(rules).toJson() << shown << 1;
        QTest::newRow("journal table") << QStringList{"visits"} << visits << shown << 2;
        QTest::newRow("journal CSV") << QStringList{"visits", "--format", "csv"} << visits << csvShown << 2;
        // The JSON rows expect the original text, not the replaced form, because it is compared
        // after parsing.
        QTest::newRow("guests JSON") << QStringList{"guests", "--json"} << guests << hostile << 1;
        QTest::newRow("journal JSON") << QStringList{"visits", "--json"} << visits << hostile << 2;
    }
    void controlCharactersDoNotReachTheTerminal()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, payload);
        QFETCH(QString, expected);
        QFETCH(int, times);
        storeSession("Анна", "u-1");
        m_server->setHandler([&](const TestHttpsServer::Request&) { return respond(ok, payload); });
        const Run r = run(arguments);
        QCOMPARE(r.exitCode, 0);
        // No control byte but the line ends (CR only in the CSV's CRLF), in UTF-8 or as a C1 code point.
        const QString out = QString::fromUtf8(r.out);
        // Goes through the output character by character. A line feed is allowed anywhere, a
        // carriage return only right before a line feed. Refused are the codes below 0x20 and
        // those from 0x7F to 0x9F, which takes in DEL and the C1 controls.
        for (qsizetype i = 0; i < out.size(); ++i) {
            const char16_t c = out.at(i).unicode();
            const bool lineEnd = c == u'\n' || (c == u'\r' && i + 1 < out.size() && out.at(i + 1) == u'\n');
            QVERIFY2(lineEnd || !(c < 0x20 || (c >= 0x7F && c < 0xA0)),
                     qPrintable(QStringLiteral("U+%1 at %2 of: %3").arg(int(c), 4, 16, QChar(u'0')).arg(i).arg(out)));
        }
        if (arguments.contains("--json")) {
            // Exact once parsed: the texts equal to the hostile one, anywhere in the object.
            std::function<int(const QJsonValue&)> equal = [&](const QJsonValue& v) {
                // Walks through objects and arrays and counts the equal texts, wherever in the
                // answer they are. It is a std::function because the lambda calls itself by name.
                int n = v.isString() && v.toString() == expected ? 1 : 0;
                if (v.isObject())
                    for (const QJsonValue& child : v.toObject())
                        n += equal(child);
                if (v.isArray())
                    for (const QJsonValue& child : v.toArray())
                        n += equal(child);
                return n;
            };
            const QJsonObject o = onlyObject(r.out);
            QVERIFY(!o.isEmpty());
            QCOMPARE(equal(o), times);
        } else {
            // The texts hold no quotes, so CSV quoting adds something only around them and the
            // same search works for both forms.
            QCOMPARE(out.count(expected), times);
        }
    }

    // Photographs saved by the moment in UTC and the device, fetched only from the service's origin.
    void visitsPhotoFolder()
    {
        storeSession("Анна", "u-1");
        const QByteArray jpeg = QByteArray::fromHex("ffd8ffe000104a464946") + QByteArray(200, 'x');
        auto item = [](int device, qint64 date, const QString& name, const QString& photo) {
            return QJsonObject{
                {"device_id", device}, {"date", date}, {"device_name", name}, {"photo", photo}, {"photoExist", true}};
        };
        // The first two visits have the same device and the same second, so their file names
        // collide. The third photo is on another host, and the fourth is not found by the server.
        const QJsonArray items{item(3, 1766221200, "A", "/photos/a.jpg"), item(3, 1766221200, "A", "/photos/b.jpg"),
                               item(4, 1766221260, "B", "//evil.example/c.jpg"),
                               item(5, 1766221320, "C", "/photos/missing.jpg")};
        const QByteArray payload = QJsonDocument(QJsonObject{{"count", 4}, {"items", items}}).toJson();
        m_server->setHandler([&](const TestHttpsServer::Request& r) {
            // Each photo ends with its own path, so the test can later tell which of the two went
            // into which file.
            if (r.path == "/photos/a.jpg" || r.path == "/photos/b.jpg")
                return TestHttpsServer::Response{200, jpeg + r.path, {}, 0, false};
            if (r.path.startsWith("/photos/"))
                return TestHttpsServer::Response{404, "no", {}, 0, false};
            return respond(ok, payload);
        });
        const QString folder = m_dir->filePath("photos");
        const Run r = run({"visits", "--format", "csv", "--photo-dir", folder});
        QCOMPARE(r.exitCode, 0);
        const QStringList lines = QString::fromUtf8(r.out).split("\r\n", Qt::SkipEmptyParts);
        // The header and four visits: a photo that could not be saved does not remove its visit
        // from the export.
        QCOMPARE(lines.size(), 5);
        // 1766221200 is 2025-12-20 09:00:00 in UTC, followed by the device number 3. The column
        // holds the name of the saved file instead of the address.
        QVERIFY(lines.at(1).endsWith(",20251220-090000_3.jpg"));
        // The same moment and device again: the second file gets the suffix -2 and the first is
        // not overwritten.
        QVERIFY(lines.at(2).endsWith(",20251220-090000_3-2.jpg"));
        QVERIFY(lines.at(3).endsWith(",")); // another host: not fetched
        QVERIFY(lines.at(4).endsWith(",")); // 404: not saved
        QFile a(folder + "/20251220-090000_3.jpg");
        QVERIFY(a.open(QIODevice::ReadOnly));
        QCOMPARE(a.readAll(), jpeg + "/photos/a.jpg");
        QFile b(folder + "/20251220-090000_3-2.jpg");
        QVERIFY(b.open(QIODevice::ReadOnly));
        QCOMPARE(b.readAll(), jpeg + "/photos/b.jpg");
        // Exactly the two photos, so nothing was left behind for the visit with the 404 answer or
        // the one on the other host.
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);
        for (const auto& sent : m_server->requests())
            QVERIFY(!sent.path.contains("evil"));
        // A second run does not overwrite: the names move on.
        const Run again = run({"visits", "--format", "csv", "--photo-dir", folder});
        QVERIFY(QString::fromUtf8(again.out).contains(",20251220-090000_3-3.jpg"));
    }

    // Signed in with one process, signed in for the next; the password goes only to the service.
    void signInIsStoredForTheNextProcess()
    {
        m_server->setHandler([this](const TestHttpsServer::Request& r) {
            if (r.path.endsWith("/authorization"))
                return respond(ok, R"({"api_key":"k-secret","user_name":"Анна Петрова","user_uid":"u-77"})");
            return respond(ok, "{}");
        });
        const Run signIn = run({"sign-in", "anna@example.ru"}, kPassword + "\n");
        QCOMPARE(signIn.exitCode, 0);
        QCOMPARE(stored("user_uid"), std::optional<QString>("u-77"));
        QCOMPARE(stored("user_name"), std::optional<QString>("Анна Петрова"));
        // Masks the two read permissions and expects none of them, so no other user can read the
        // stored session.
        QCOMPARE(QFileInfo(defaultsPath()).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFileDevice::Permissions());

        // A new process with no arguments about the user: it can know the identifier only from the
        // file the sign-in wrote.
        const Run open = run({"open", "b-1"});
        QCOMPARE(open.exitCode, 0);
        // One request for each process: the authorization, then the opening.
        QCOMPARE(m_server->requests().size(), 2);
        QCOMPARE(parseObject(m_server->requests().at(0).body).value("params").toObject().value("password").toString(),
                 QString(kPassword));
        QCOMPARE(parseObject(m_server->requests().at(1).body).value("user_uid").toString(), QString("u-77"));

        // Nowhere else: not in any output, not in the stored file, and the service's key is not kept.
        for (const Run& r : {signIn, open}) {
            QVERIFY(!r.out.contains(kPassword));
            QVERIFY(!r.err.contains(kPassword));
        }
        // Reads the raw file, so the password and the key would be found under whatever name they
        // had been stored.
        QFile f(defaultsPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray file = f.readAll();
        QVERIFY(!file.contains(kPassword));
        QVERIFY(!file.contains("k-secret"));
    }

    void refusedSignInKeepsTheSession()
    {
        storeSession("Анна", "u-1");
        // The service refuses, so the session from before has to stay usable.
        m_server->setHandler([this](const TestHttpsServer::Request&) { return respond(refusedKnown, "{}"); });
        const Run r = run({"sign-in", "anna@example.ru"}, kPassword + "\n");
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(stored("user_uid"), std::optional<QString>("u-1"));
        // The request still carried the stored identifier.
        QCOMPARE(parseObject(m_server->requests().last().body).value("user_uid").toString(), QString("u-1"));
    }

    void signOutEndsTheSession()
    {
        storeSession("Анна", "u-1");
        {
            // In a block of its own, so that this object is gone before the program opens and
            // rewrites the same file.
            kit::UserDefaults defaults(defaultsPath());
            defaults.setBool("isViewWithCatalog", true);
            defaults.synchronize();
        }
        const Run r = run({"--json", "sign-out"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(onlyObject(r.out), (QJsonObject{{"signedOut", true}}));
        // The keys are emptied, not removed. An empty identifier counts as not signed in, as the
        // command at the end of this test shows.
        QCOMPARE(stored("user_uid"), std::optional<QString>(""));
        QCOMPARE(stored("user_name"), std::optional<QString>(""));
        // This setting is put back to false by the sign-out and stays in the file, hence one check
        // for the key and one for its value.
        QVERIFY(kit::UserDefaults(defaultsPath()).contains("isViewWithCatalog"));
        QVERIFY(!kit::UserDefaults(defaultsPath()).boolValue("isViewWithCatalog"));

        const Run open = run({"--json", "open", "b-1"});
        QCOMPARE(open.exitCode, 2);
        QCOMPARE(onlyObject(open.out).value("error").toString(), QString("badUserUID"));
        // Counts both runs: the sign-out is done locally without telling the service, and the
        // opening stops at its own check.
        QCOMPARE(m_server->requests().size(), 0);
    }

    // On a terminal the password is read without echo, and the terminal is left as it was.
    void passwordIsNotEchoedOnATerminal()
    {
        // A pseudo-terminal: the program gets the slave side as its input, and the test types and
        // listens on the master side. O_NOCTTY keeps it from becoming the controlling terminal of
        // the test process.
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0);
        // A failing check returns from the function at once, so the descriptor is closed by the
        // guard and not by a last line.
        auto closeMaster = qScopeGuard([master] { ::close(master); });
        // The slave side can be opened only after both calls have succeeded.
        QVERIFY(grantpt(master) == 0);
        QVERIFY(unlockpt(master) == 0);
        // ptsname() returns a static buffer, so the name is copied right away.
        const QString slave = QString::fromLocal8Bit(ptsname(master));
        termios initial{};
        QVERIFY(tcgetattr(master, &initial) == 0);
        // Echo has to be on at the start. Otherwise the waiting below would end at once and the
        // test would prove nothing.
        QVERIFY(initial.c_lflag & ECHO);
        // Without this, the reading loop at the end could block once all echoed bytes are taken.
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

        m_server->setHandler([this](const TestHttpsServer::Request&) {
            return respond(ok, R"({"api_key":"k","user_name":"Анна","user_uid":"u-9"})");
        });
        // Started by hand and not through run(), because the test has to look at the terminal and
        // type while the program is running.
        QProcess process;
        process.setProcessEnvironment(environment());
        process.setProgram(KESTROVA_CLI_PATH);
        process.setArguments({"sign-in", "anna@example.ru"});
        process.setStandardInputFile(slave);
        process.start();
        QVERIFY(process.waitForStarted(10000));
        // Type only once the program has turned echo off.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                termios now{};
                return tcgetattr(master, &now) == 0 && !(now.c_lflag & ECHO);
            }(),
            20000);
        // The newline is needed, since a terminal hands over its input line by line.
        const QByteArray typed = kPassword + "\n";
        QCOMPARE(::write(master, typed.constData(), size_t(typed.size())), ssize_t(typed.size()));
        // The macro keeps processing events while it waits, so the server can answer the request
        // and the end of the process is noticed.
        QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, 30000);
        QCOMPARE(process.exitCode(), 0);

        // Collects what the terminal sent back to the side that typed. The password would be among
        // it if echo had still been on. The loop ends with the first read that brings nothing or
        // fails.
        QByteArray echoed;
        char buffer[256];
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
            echoed.append(buffer, n);
        QVERIFY2(!echoed.contains(kPassword), echoed.constData());
        const QByteArray err = process.readAllStandardError();
        // run() does this for the other tests; here it has to be called directly.
        failOnSanitizerReport(err);
        // The prompt goes to standard error, so it does not mix with the result on standard
        // output.
        QVERIFY(err.contains("Пароль: "));
        QVERIFY(!err.contains(kPassword));
        QVERIFY(!process.readAllStandardOutput().contains(kPassword));
        // The program has ended by now, and the echo it turned off must be on again, or the user's
        // shell would stay silent.
        termios after{};
        QVERIFY(tcgetattr(master, &after) == 0);
        QVERIFY(after.c_lflag & ECHO);
        QCOMPARE(parseObject(m_server->requests().last().body).value("params").toObject().value("password").toString(),
                 QString(kPassword));
        QCOMPARE(stored("user_uid"), std::optional<QString>("u-9"));
    }

    // The whole round against the stand-in service: sign in, profile, open, car numbers, sign out,
    // and what an untrusted key and an unreachable service give.
    void againstTheStandInService()
    {
        // A build without the service skips this test instead of failing it.
        if (StandInService::program().isEmpty() || !QFileInfo::exists(StandInService::program()))
            QSKIP("kestrova-service is not built in this build tree");
        StandInService service(m_dir->filePath("service"));
        QVERIFY2(service.start(), qPrintable(service.failure()));
        const QString clientConfig = service.configPath();
        const QString login = service.demoLogin();
        const QString password = service.demoPassword();
        // The CLI uses the configuration file that the service wrote.
        QFile::remove(configPath());
        QVERIFY(QFile::copy(clientConfig, configPath()));
        const QByteArray secret = password.toUtf8();

        // Keeps the result of each call, so that the loop at the end can search the output of all
        // of them for the password.
        QList<Run> runs;
        // Returns a copy of the last result, so it stays valid when the list grows with the next
        // call.
        auto cli = [&](const QStringList& arguments, const QByteArray& input = QByteArray()) {
            runs.append(run(arguments, input));
            return runs.last();
        };
        auto json = [&](const QStringList& arguments) {
            return onlyObject(cli(QStringList{"--json"} + arguments).out);
        };

        QCOMPARE(cli({"open", "anything"}).exitCode, 2); // nobody signed in yet

        const Run wrong = cli({"--json", "sign-in", login}, "not-the-password\n");
        QCOMPARE(wrong.exitCode, 1);
        QCOMPARE(onlyObject(wrong.out).value("answer").toString(), QString("AuthorizationAnswer"));
        // The refused sign-in may leave the key missing or empty; either way there is no session.
        QCOMPARE(stored("user_uid").value_or(QString()), QString());

        const Run signIn = cli({"sign-in", login}, secret + "\n");
        QCOMPARE(signIn.exitCode, 0);
        QVERIFY(signIn.out.startsWith(QString("Вход выполнен").toUtf8()));
        QVERIFY(!stored("user_uid").value_or(QString()).isEmpty());

        const QJsonObject profile = json({"profile"});
        QCOMPARE(profile.value("answer").toString(), QString("GetProfileAnswer"));
        QVERIFY(profile.value("status").toBool());
        const QJsonArray barriers = profile.value("visitor").toObject().value("barriers").toArray();
        QString active;
        QString inactive;
        // Once an inactive barrier has been seen, an active one may not follow. The loop also
        // picks the first of each kind for the commands below.
        bool seenInactive = false;
        for (const QJsonValue& v : barriers) {
            const QJsonObject b = v.toObject();
            if (b.value("isActive").toBool()) {
                QVERIFY2(!seenInactive, "active barriers come first");
                if (active.isEmpty())
                    active = b.value("uid").toString();
            } else {
                seenInactive = true;
                if (inactive.isEmpty())
                    inactive = b.value("uid").toString();
            }
        }
        QVERIFY(!active.isEmpty());
        QVERIFY(!inactive.isEmpty());

        // The demo journal exported whole: as many CSV rows as the service counts, each with its photograph.
        const QJsonObject journal =
            json({"visits", "--from", QDate::currentDate().addDays(-60).toString("yyyy-MM-dd")});
        QVERIFY(journal.value("status").toBool());
        const qint64 count = journal.value("count").toInteger();
        // More than one page of 20, so the export with --all really has to put pages together.
        QVERIFY(count > 20);
        const Run all = cli(
            {"visits", "--all", "--format", "csv", "--from", QDate::currentDate().addDays(-60).toString("yyyy-MM-dd")});
        QCOMPARE(all.exitCode, 0);
        const QStringList rows = QString::fromUtf8(all.out).split("\r\n", Qt::SkipEmptyParts);
        // The header is one of the rows, so it is subtracted before the comparison with the
        // service's count.
        QCOMPARE(rows.size() - 1, count);
        QVERIFY(std::any_of(rows.begin() + 1, rows.end(), [](const QString& row) { return row.contains("/photos/"); }));

        const Run opened = cli({"open", active});
        QCOMPARE(opened.exitCode, 0);
        QCOMPARE(QString::fromUtf8(opened.out), QString("Шлагбаум получил команду на открытие\n"));
        // The program itself does not stop the opening of an inactive barrier. The service refuses
        // it, hence code 1 and not 2.
        const Run deactivated = cli({"open", inactive});
        QCOMPARE(deactivated.exitCode, 1);
        QCOMPARE(QString::fromUtf8(deactivated.out), QString("Устройство деактивированно\n"));
        QCOMPARE(cli({"open", "no-such-barrier"}).exitCode, 1);

        const QJsonObject added = json({"car-number", "add", "е001кх 50"});
        QVERIFY(added.value("status").toBool());
        const QJsonObject number = added.value("carNumber").toObject();
        // The lower-case text with a space arrives upper-cased and without the space.
        QCOMPARE(number.value("number").toString(), QString("Е001КХ50"));
        const qint64 id = number.value("ID").toInteger();
        QVERIFY(id != 0);
        QVERIFY(json({"car-number", "set", QString::number(id), "е002кх50"}).value("status").toBool());
        // A number the profile already has (the demo's first one), in lower case as a user types it.
        const Run twice = cli({"car-number", "add", "а123вс77"});
        QCOMPARE(twice.exitCode, 1);
        QVERIFY2(QString::fromUtf8(twice.out + twice.err).contains(QString("Такой номер уже есть в профиле")),
                 (twice.out + twice.err).constData());
        // The change is refused like the addition was. The number keeps its value, which the list
        // read below confirms.
        QCOMPARE(json({"car-number", "set", QString::number(id), "А123ВС77"}).value("message").toString(),
                 QString("Такой номер уже есть в профиле"));
        // Loads the profile anew on each call and gives entries of the form ID:number, so an ID
        // and its value are checked together.
        auto numbers = [&] {
            QStringList out;
            for (const QJsonValue& v : json({"profile"}).value("visitor").toObject().value("carNumbers").toArray())
                out << QString::number(v.toObject().value("ID").toInteger()) + ':' +
                           v.toObject().value("number").toString();
            return out;
        };
        QVERIFY(numbers().contains(QString::number(id) + ":Е002КХ50"));
        QCOMPARE(cli({"car-number", "delete", QString::number(id)}).exitCode, 0);
        QVERIFY(!numbers().contains(QString::number(id) + ":Е002КХ50"));
        // The deletion looks the number up in the profile, no longer finds it, and ends with the
        // local code 2 without asking the service to delete.
        QCOMPARE(cli({"car-number", "delete", QString::number(id)}).exitCode, 2); // no longer in the profile

        // Personal data: the phone keeps its digits, what is not given stays.
        const QJsonObject before = json({"profile"}).value("visitor").toObject();
        QCOMPARE(cli({"profile", "set", "--phone", "+7 (921) 000-11-22"}).exitCode, 0);
        const QJsonObject after = json({"profile"}).value("visitor").toObject();
        QCOMPARE(after.value("phone").toString(), QString("79210001122"));
        QCOMPARE(after.value("name"), before.value("name"));
        QCOMPARE(after.value("email"), before.value("email"));

        // A new password signs in; the old one no longer does.
        const QByteArray fresh = "new " + secret;
        // The wrong current password passes the local checks, since just the service can know it,
        // so the code is 1.
        QCOMPARE(cli({"password", "change"}, "wrong\n" + fresh + "\n" + fresh + "\n").exitCode, 1);
        const Run changed = cli({"password", "change"}, secret + "\n" + fresh + "\n" + fresh + "\n");
        QCOMPARE(changed.exitCode, 0);
        QCOMPARE(cli({"sign-out"}).exitCode, 0);
        QCOMPARE(cli({"sign-in", login}, secret + "\n").exitCode, 1);
        QCOMPARE(cli({"sign-in", login}, fresh + "\n").exitCode, 0);

        // The same service with a key it does not sign with: its answers are not trusted.
        {
            QFile f(configPath());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QJsonObject config = parseObject(f.readAll());
            f.close();
            // Only the key is exchanged. Host and certificate stay as they were, so the connection
            // works and the signature check alone decides.
            config.insert("public_key_pem", m_otherKey.publicKeyPEM());
            const QString untrusting = m_dir->filePath("untrusting.json");
            QFile out(untrusting);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(QJsonDocument(config).toJson());
            out.close();
            const QJsonObject untrusted = json({"--config", untrusting, "profile"});
            // The answer keeps its own class, as for a bad signature in commands(); a failed
            // connection would give plain "Answer".
            QCOMPARE(untrusted.value("answer").toString(), QString("GetProfileAnswer"));
            QVERIFY(!untrusted.value("status").toBool());
            QCOMPARE(untrusted.value("message").toString(), QString("Ответ от сервера ненадёжен"));
            QCOMPARE(cli({"--config", untrusting, "profile"}).exitCode, 1);
        }

        QCOMPARE(cli({"sign-out"}).exitCode, 0);
        QCOMPARE(json({"open", active}).value("error").toString(), QString("badUserUID"));
        QCOMPARE(cli({"reset-password", login}).exitCode, 0);

        for (const Run& r : runs) {
            QVERIFY(!r.out.contains(secret));
            QVERIFY(!r.err.contains(secret));
        }
        QFile defaults(defaultsPath());
        QVERIFY(defaults.open(QIODevice::ReadOnly));
        QVERIFY(!defaults.readAll().contains(secret));
    }

    // Guests and rules against the stand-in service, as a resident meets them: the demo account's 45
    // guests, a guest added, changed and deleted, a rule added and deleted, an administrator's rule kept.
    void guestsAgainstTheStandInService()
    {
        if (StandInService::program().isEmpty() || !QFileInfo::exists(StandInService::program()))
            QSKIP("kestrova-service is not built in this build tree");
        StandInService service(m_dir->filePath("service"));
        QVERIFY2(service.start(), qPrintable(service.failure()));
        const QString clientConfig = service.configPath();
        const QString login = service.demoLogin();
        const QString password = service.demoPassword();
        QFile::remove(configPath());
        QVERIFY(QFile::copy(clientConfig, configPath()));
        // Checks the exit code of each call on the way, 0 unless the caller expects another, and
        // returns the JSON object.
        auto json = [&](const QStringList& arguments, int exitCode = 0) {
            const Run r = run(QStringList{"--json"} + arguments);
            // QCOMPARE contains a plain return, which does not compile in a lambda that returns an
            // object, so it sits in a small void lambda of its own. If it fails, the test is
            // marked as failed but goes on.
            [&] { QCOMPARE(r.exitCode, exitCode); }();
            return onlyObject(r.out);
        };
        auto allGuests = [&] { return json({"guests", "--all"}).value("guests").toArray(); };
        // Gives an empty object if no guest has the ID. The check after the deletion relies on
        // that.
        auto guestWith = [](const QJsonArray& guests, qint64 id) {
            for (const QJsonValue& g : guests)
                if (g.toObject().value("ID").toInteger() == id)
                    return g.toObject();
            return QJsonObject();
        };

        // Without a session the list goes out without "user_uid" and the service refuses it.
        QCOMPARE(json({"guests"}, 1).value("error_code").toString(), QString("VISITOR_EMPTY_ID"));
        QCOMPARE(run({"sign-in", login}, password.toUtf8() + "\n").exitCode, 0);

        const QJsonObject first = json({"guests"});
        QCOMPARE(first.value("count").toInteger(), 45);
        QCOMPARE(first.value("guests").toArray().size(), 20);
        const QJsonArray demoGuests = allGuests();
        QCOMPARE(demoGuests.size(), 45);
        // A set keeps each ID once, so 45 entries show that the pages neither overlap nor leave a
        // guest out.
        QSet<qint64> ids;
        for (const QJsonValue& g : demoGuests)
            ids.insert(g.toObject().value("ID").toInteger());
        QCOMPARE(ids.size(), 45);

        const QJsonObject added = json({"guest", "add", "Тестов Тест", "a123bc77"});
        QCOMPARE(added.value("answer").toString(), QString("CreateGuestAnswer"));
        QCOMPARE(added.value("code").toInteger(), 201);
        QVERIFY(added.value("existRules").toBool());
        const qint64 id = added.value("guest").toObject().value("ID").toInteger();
        QVERIFY(id > 0);
        // Latin letters are upper-cased and stay Latin; they are not turned into the similar
        // Cyrillic ones.
        QCOMPARE(added.value("guest").toObject().value("carNumber").toString(), QString("A123BC77"));
        const QString guestID = QString::number(id);

        QVERIFY(json({"guest", "set", guestID, "--name", "Тестов Пётр"}).value("status").toBool());
        const QJsonObject changed = guestWith(allGuests(), id);
        QCOMPARE(changed.value("name").toString(), QString("Тестов Пётр"));
        // Only the name was given, so the car number must have been taken from the look-up and
        // sent unchanged.
        QCOMPARE(changed.value("carNumber").toString(), QString("A123BC77"));
        QCOMPARE(json({"rules", guestID}).value("rules").toArray(), QJsonArray());

        // Two of the account's barriers, the second one first.
        const QJsonArray barriers = json({"profile"}).value("visitor").toObject().value("barriers").toArray();
        QVERIFY(barriers.size() >= 2);
        const QString one = QString::number(barriers.at(0).toObject().value("ID").toInteger());
        const QString two = QString::number(barriers.at(1).toObject().value("ID").toInteger());
        const QJsonObject rule =
            json({"rule", "add", guestID, "--from", "2026-12-20", "--to", "2026-12-21", "--time-from", "08:00",
                  "--time-to", "17:00", "--barrier", two, "--barrier", one, "--comment", "Курьер"})
                .value("rule")
                .toObject();
        // The second barrier was named first, and the service returns the IDs in that order, so
        // neither side sorts them.
        QCOMPARE(rule.value("barrierIDs").toArray(), QJsonArray({two, one}));
        QCOMPARE(rule.value("creatorType").toString(), QString("visitor"));
        QCOMPARE(rule.value("guestID").toInteger(), id);
        const QJsonArray rules = json({"rules", guestID}).value("rules").toArray();
        QCOMPARE(rules.size(), 1);
        // The record read back from the list equals the one the creation returned, field by field.
        QCOMPARE(rules.first().toObject(), rule);
        QCOMPARE(guestWith(allGuests(), id).value("ruleInfo").toObject().value("amount").toInteger(), 1);

        // An administrator's rule among the demo guests is refused before anything is sent.
        QString adminGuest;
        QString adminRule;
        for (const QJsonValue& g : demoGuests) {
            const QString gid = QString::number(g.toObject().value("ID").toInteger());
            for (const QJsonValue& r : json({"rules", gid}).value("rules").toArray()) {
                // Takes the first rule that is not marked as the visitor's own. The outer loop
                // stops after the guest who has it, so no further rule lists are asked.
                if (r.toObject().value("creatorType").toString() != "visitor" && adminRule.isEmpty()) {
                    adminGuest = gid;
                    adminRule = QString::number(r.toObject().value("ID").toInteger());
                }
            }
            if (!adminRule.isEmpty())
                break;
        }
        QVERIFY(!adminRule.isEmpty());
        // Code 2 shows that the program looked up the rule and stopped by itself.
        const Run refused = run({"rule", "delete", adminGuest, adminRule});
        QCOMPARE(refused.exitCode, 2);
        QCOMPARE(QString::fromUtf8(refused.out), QString("Нельзя удалить правило созданное администратором\n"));

        const QString ruleID = QString::number(rule.value("ID").toInteger());
        QCOMPARE(run({"rule", "delete", guestID, ruleID}).exitCode, 0);
        QCOMPARE(json({"rules", guestID}).value("rules").toArray(), QJsonArray());
        // A second deletion looks for the rule in the guest's list, does not find it and ends with
        // the local code 2.
        QCOMPARE(json({"rule", "delete", guestID, ruleID}, 2).value("error").toString(), QString("ruleNotFound"));

        QCOMPARE(run({"guest", "delete", guestID}).exitCode, 0);
        QVERIFY(guestWith(allGuests(), id).isEmpty());
        // Deleting a guest has no look-up, so the service reports the missing guest and the code
        // is 1. Changing a guest, in the next line, searches the list first and ends with 2.
        QCOMPARE(json({"guest", "delete", guestID}, 1).value("message").toString(), QString("Гость не найден"));
        QCOMPARE(json({"guest", "set", guestID, "--name", "X"}, 2).value("error").toString(), QString("guestNotFound"));
    }

    // With no configuration file and no key built in, the program says so, and how to give one,
    // before the command fails; a file given either way is used without a word.
    void configurationNotGiven_data()
    {
        QTest::addColumn<QStringList>("arguments"); // CONFIG stands for the test's configuration file
        QTest::addColumn<bool>("environmentNamesFile");
        // Whether the notice about the missing configuration is expected. It appears in addition
        // to the command's result and does not replace it.
        QTest::addColumn<bool>("note");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("result");
        const QString unavailable = "Шлагбаумы недоступны. Проверьте доступность шлагбаумов и перезапустите приложение";
        QTest::newRow("none, profile") << QStringList{"profile"} << false << true << 1 << unavailable;
        QTest::newRow("none, open") << QStringList{"open", "b-1"} << false << true << 1 << "Шлагбаум недоступен";
        // A sign-out works on the stored session alone, so it succeeds without a configuration and
        // without the notice.
        QTest::newRow("none, sign-out needs none")
            << QStringList{"sign-out"} << false << false << 0 << "Сеанс завершён";
        QTest::newRow("--config") << QStringList{"--config", "CONFIG", "open", "b-1"} << false << false << 0
                                  << "Шлагбаум получил команду на открытие";
        QTest::newRow("KESTROVA_CONFIG") << QStringList{"open", "b-1"} << true << false << 0
                                         << "Шлагбаум получил команду на открытие";
        // USER: the file is the one the app keeps for the user, $XDG_CONFIG_HOME/kestrova/client.json.
        QTest::newRow("the user's file") << QStringList{"USER", "open", "b-1"} << false << false << 0
                                         << "Шлагбаум получил команду на открытие";
    }
    void configurationNotGiven()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, environmentNamesFile);
        QFETCH(bool, note);
        QFETCH(int, exitCode);
        QFETCH(QString, result);
        // With a key built into the program, a missing configuration is no longer the case this
        // test is about.
        if (Helper::publicKeyFromPEM(Constants::defaultPublicKeyPEM()))
            QSKIP("this build has a service key built in");
        // Anchored at both ends, so it replaces an argument that is exactly CONFIG and nothing
        // that merely contains the word.
        arguments.replaceInStrings(QRegularExpression("^CONFIG$"), configPath());
        if (!environmentNamesFile)
            m_environment.remove("KESTROVA_CONFIG");
        // Never the real home's configuration; the user's file only where the row asks for it.
        const QString xdg = m_dir->filePath("xdg-" + QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(xdg + "/kestrova"));
        m_environment.insert("XDG_CONFIG_HOME", xdg);
        // Removes the marker, so the program never sees it, and uses the count to learn whether
        // the row asked for the user's file.
        if (arguments.removeAll("USER") > 0)
            QVERIFY(QFile::copy(configPath(), xdg + "/kestrova/client.json"));
        // One channel for both, so the test can check that the notice comes before the result.
        m_channels = QProcess::MergedChannels;
        m_server->setHandler([this](const TestHttpsServer::Request&) { return respond(ok, "{}"); });
        storeSession("Анна", "u-1");

        const Run r = run(arguments);
        QCOMPARE(r.exitCode, exitCode);
        const QString out = QString::fromUtf8(r.out);
        QVERIFY2(out.endsWith(result + "\n"), qPrintable(out));
        const qsizetype at = out.indexOf("kestrova-cli: конфигурация не задана");
        QCOMPARE(at >= 0, note);
        if (note) {
            // What comes before the result line: the length of the result and one newline are cut
            // from the end. The notice has to name the ways to give a configuration.
            const QString told = out.left(out.size() - result.size() - 1);
            for (const char* word : {"--config ФАЙЛ", "KESTROVA_CONFIG", ".run/client.json"})
                QVERIFY2(told.contains(QString::fromUtf8(word)), qPrintable(out));
            QCOMPARE(m_server->requests().size(), 0);
        } else {
            // With a configuration, or for a command that needs none, the output is the result and
            // nothing more.
            QCOMPARE(out, result + "\n");
        }
    }

    void configurationErrorIsTold()
    {
        const Run r = run({"--config", "/nonexistent/kestrova.json", "profile"});
        QCOMPARE(r.exitCode, 64);
        // The complete text on standard error: it names the file and the reason, with no usage
        // text after it.
        QCOMPARE(QString::fromUtf8(r.err), "kestrova-cli: конфигурация /nonexistent/kestrova.json: файл не найден\n");
    }

    // Nothing listens on the configured port: the exchange fails in transport.
    void unreachableService()
    {
        // Port 0 lets the system choose a free port. Closing the listener again leaves a number on
        // which nothing listens at that moment.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        // Replaces the configuration from init(); key and certificate stay the same, so the
        // address is the one thing that is wrong.
        writeConfig(QString("127.0.0.1:%1").arg(port));
        storeSession("Анна", "u-1");
        const Run r = run({"--json", "open", "b-1"});
        QCOMPARE(r.exitCode, 1);
        const QJsonObject o = onlyObject(r.out);
        QCOMPARE(o.value("answer").toString(), QString("Answer"));
        QCOMPARE(o.value("message").toString(), QString("Ошибка обработки ответа от сервера"));
        const Run human = run({"open", "b-1"});
        QCOMPARE(human.exitCode, 1);
        QCOMPARE(QString::fromUtf8(human.out), QString("Шлагбаум недоступен\n"));
    }

    // The program is built from the exchange core alone: no widgets, no GUI library. Qt Network comes
    // with the network module that the first request loads, which brings no GUI either.
    void linksNoUserInterface_data()
    {
        QTest::addColumn<QString>("binary");
        QTest::addColumn<bool>("network");
        // The program itself must not list Qt Network, because the module that contains it is
        // loaded only when a request is made.
        QTest::newRow("the program") << QString(KESTROVA_CLI_PATH) << false;
        QTest::newRow("its network module") << QString(KESTROVA_NETWORK_MODULE) << true;
    }
    void linksNoUserInterface()
    {
        QFETCH(QString, binary);
        QFETCH(bool, network);
        QProcess ldd;
        // ldd also lists the libraries that other libraries bring along, so an indirect GUI
        // dependency would be found too.
        ldd.start("ldd", {binary});
        QVERIFY(ldd.waitForFinished(30000));
        const QByteArray libraries = ldd.readAllStandardOutput();
        // Proves that ldd gave a real list. On empty output the checks for absent libraries would
        // pass without meaning anything.
        QVERIFY2(libraries.contains("libQt6Core"), libraries.constData());
        // Compares with the expected value, so the row for the module demands Qt Network and the
        // row for the program forbids it.
        QVERIFY2(libraries.contains("libQt6Network") == network, libraries.constData());
        QVERIFY2(!libraries.contains("libQt6Widgets"), libraries.constData());
        QVERIFY2(!libraries.contains("libQt6Gui"), libraries.constData());
    }
};

// Starts a QCoreApplication without a GUI, so the tests need no display but still have the event
// loop that QProcess and the server depend on.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_Cli.moc"
