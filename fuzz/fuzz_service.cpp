// Any request into the service's request handling. The input is the method on its first line, the path
// on its second and the body after it. It runs against a throwaway database in a temporary folder: the
// demo account, with a fixed "user_uid" so that the seeds reach the ways behind a good session, and a
// second account whose guests and car numbers carry a marker. Every input starts from the same data
// (the database is copied back whenever an input changed it).
// What must hold: the answer is one complete HTTP response; under the API base path it is an envelope
// with a status, a message and a time stamp, a payload only on success, as base64 of a JSON object or
// list; no request makes the database or the signing fail (5xx); and an answer never shows the second
// account's records unless the request names that account or the marker itself.
#include "Api.h"
#include "DemoSeed.h"
#include "PasswordHash.h"
#include "RequestHandler.h"
#include "Store.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString demoUid = u"0123456789abcdef0123456789abcdef"_s;
const QString otherUid = u"fedcba9876543210fedcba9876543210"_s;
const QString otherLogin = u"other@kestrova.test"_s;
const QString marker = u"ЧУЖОЙ"_s;
// Hashes of one round: the password hash is not what this target looks at, and each round costs.
constexpr int hashIterations = 1;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_service: %s\n", what);
    std::abort();
}

void exec(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(sqlite3_errmsg(db));
}

qint64 dataVersion(sqlite3* db)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &statement, nullptr) != SQLITE_OK)
        fail(sqlite3_errmsg(db));
    qint64 version = -1;
    if (sqlite3_step(statement) == SQLITE_ROW)
        version = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return version;
}

sqlite3* open(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        fail("cannot open a database");
    sqlite3_busy_timeout(db, 5000);
    return db;
}

struct Setup {
    QTemporaryDir dir;
    QString dataDir;
    QString outbox;
    sqlite3* pristine = nullptr;
    sqlite3* work = nullptr;
    qint64 version = 0;
    std::unique_ptr<Store> store;
    std::unique_ptr<Api> api;
    std::unique_ptr<RequestHandler> handler;

    Setup()
        : dir(QDir(QFile::exists(u"/dev/shm"_s) ? u"/dev/shm"_s : QDir::tempPath()).filePath(u"fuzz-service-XXXXXX"_s))
    {
        if (!dir.isValid())
            fail("cannot make the temporary folder");
        dataDir = dir.path();
        outbox = QDir(dataDir).filePath(u"outbox.txt"_s);
        const QString seedPath = QDir(dataDir).filePath(u"seed.db"_s);
        const QString workPath = QDir(dataDir).filePath(u"work.db"_s);
        Store::configureLibrary();
        {
            Store seed(seedPath);
            seedDemo(seed, dataDir);
            addAccount(seed, otherLogin, u"other-secret-1"_s);
            const std::optional<UserRecord> demo = seed.userByLogin(u"demo@kestrova.local"_s);
            const std::optional<UserRecord> other = seed.userByLogin(otherLogin);
            if (!demo || !other)
                fail("the seed has no accounts");
            seed.transaction([&] {
                seed.setPassword(demo->id, PasswordHash::make(u"demo-secret-1"_s, hashIterations));
                seed.setPassword(other->id, PasswordHash::make(u"other-secret-1"_s, hashIterations));
                seed.addGuest(other->id, marker + u" Гость"_s, marker + u"777"_s);
                seed.addCarNumber(other->id, marker + u"999"_s);
            });
        }
        // Fixed identifiers, so that the seeds in the corpus name them.
        pristine = open(seedPath);
        exec(pristine,
             ("UPDATE users SET uid = '" + demoUid.toLatin1() + "' WHERE login = 'demo@kestrova.local'").constData());
        exec(pristine,
             ("UPDATE users SET uid = '" + otherUid.toLatin1() + "' WHERE login = '" + otherLogin.toLatin1() + "'")
                 .constData());
        exec(pristine, "UPDATE devices SET uid = printf('%032x', id)");
        store = std::make_unique<Store>(workPath);
        work = open(workPath);
        restore();
        api = std::make_unique<Api>(*store, dataDir, nullptr, hashIterations);
        // A stand-in signature: the signing is not what this target looks at, and RSA would be most of
        // each run.
        handler = std::make_unique<RequestHandler>(*store, *api, QDir(dataDir).filePath(u"photos"_s),
                                                   [](const QByteArray&) { return QByteArray(256, '\x5a'); });
    }

    // The working database back to the seed, when something changed it.
    void restore()
    {
        sqlite3_backup* backup = sqlite3_backup_init(work, "main", pristine, "main");
        if (!backup || sqlite3_backup_step(backup, -1) != SQLITE_DONE)
            fail(sqlite3_errmsg(work));
        if (sqlite3_backup_finish(backup) != SQLITE_OK)
            fail(sqlite3_errmsg(work));
        version = dataVersion(work);
    }

    void afterInput()
    {
        if (dataVersion(work) != version)
            restore();
        QFile::remove(outbox);
    }
};

Setup* setup = nullptr;

struct Response {
    int status = 0;
    QByteArray head;
    QByteArray body;
};

Response parseResponse(const QByteArray& bytes)
{
    if (!bytes.startsWith("HTTP/1.1 ") || bytes.size() < 12)
        fail("not an HTTP/1.1 response");
    Response r;
    bool ok = false;
    r.status = bytes.mid(9, 3).toInt(&ok);
    if (!ok || bytes.at(12) != ' ')
        fail("no status code");
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0)
        fail("the head does not end");
    r.head = bytes.left(end + 2);
    r.body = bytes.mid(end + 4);
    const qsizetype at = r.head.indexOf("\r\nContent-Length: ");
    if (at < 0)
        fail("no content length");
    const qsizetype from = at + 18;
    const qint64 length = r.head.mid(from, r.head.indexOf("\r\n", from) - from).toLongLong(&ok);
    if (!ok || length != r.body.size())
        fail("the content length is not the body's");
    return r;
}

// The payload text of an envelope, empty when there is none.
QByteArray checkEnvelope(const Response& r)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(r.body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        fail("the envelope is not a JSON object");
    const QJsonObject e = doc.object();
    if (!e.value(u"status"_s).isBool() || !e.value(u"message"_s).isString() || !e.value(u"timestamp"_s).isDouble())
        fail("the envelope lacks its status, message or time stamp");
    const bool status = e.value(u"status"_s).toBool();
    if (status != (r.status / 100 == 2))
        fail("the envelope's status disagrees with the HTTP status");
    const QJsonValue data = e.value(u"data"_s);
    if (data.isUndefined())
        return {};
    if (!status || !data.isString() || !e.value(u"signature"_s).isString())
        fail("a payload on a refusal, or without its signature");
    const auto payload =
        QByteArray::fromBase64Encoding(data.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!payload)
        fail("the payload is not base64");
    const QJsonDocument inner = QJsonDocument::fromJson(*payload, &error);
    if (error.error != QJsonParseError::NoError || (!inner.isObject() && !inner.isArray()))
        fail("the payload is not a JSON object or list");
    return *payload;
}

// Whether the request names the second account or its marker, also through JSON escapes.
bool mentionsOther(const QByteArray& input, const QByteArray& body)
{
    const QByteArray markerText = marker.toUtf8();
    if (input.contains(otherUid.toLatin1()) || input.contains(markerText))
        return true;
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    const QByteArray canonical = doc.isObject()  ? doc.toJson(QJsonDocument::Compact)
                                 : doc.isArray() ? doc.toJson(QJsonDocument::Compact)
                                                 : QByteArray();
    return canonical.contains(otherUid.toLatin1()) || canonical.contains(markerText);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Photographs of the demo journal are drawn with QPainter, which needs a GUI application.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(*argc, *argv);
    setup = new Setup;
    // libFuzzer ends with exit() and never destroys the setup: the folder goes here.
    std::atexit([] { QDir(setup->dataDir).removeRecursively(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype first = input.indexOf('\n');
    const qsizetype second = first < 0 ? -1 : input.indexOf('\n', first + 1);
    if (second < 0)
        return 0;
    Request request;
    request.method = QString::fromLatin1(input.left(first));
    // The path as the HTTP layer gives it: the request target read as a URL.
    request.path = QUrl(QString::fromLatin1(input.mid(first + 1, second - first - 1))).path(QUrl::FullyEncoded);
    request.body = input.mid(second + 1);
    request.client = u"127.0.0.1"_s;

    const Response response = parseResponse(setup->handler->respond(request));
    // FUZZ_SERVICE_SHOW=1 prints each answer: what a new seed reaches.
    static const bool show = qEnvironmentVariableIsSet("FUZZ_SERVICE_SHOW");
    if (show)
        std::fprintf(stderr, "%s %s -> %s\n", qPrintable(request.method), qPrintable(request.path),
                     response.head.left(response.head.indexOf('\r')).constData());
    if (request.path.startsWith(RequestHandler::basePath)) {
        if (response.status >= 500)
            fail("a request made the service fail");
        const QByteArray payload = checkEnvelope(response);
        if (show)
            std::fprintf(stderr, "   %s\n   %s\n", response.body.left(160).constData(), payload.left(240).constData());
        if (payload.contains(marker.toUtf8()) && !mentionsOther(input, request.body))
            fail("an answer shows the second account's records");
    } else if (response.status != 200 && response.status != 404) {
        fail("a path outside the API answered other than 200 or 404");
    }
    setup->afterInput();
    return 0;
}
