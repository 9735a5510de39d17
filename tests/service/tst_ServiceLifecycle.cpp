// The service as a program: what its first start leaves in the data folder, the TLS it offers,
// what survives a restart, how it stops, and what it refuses to start with.

#include "StandInService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

#include <csignal>
#include <sys/types.h>

using namespace Qt::StringLiterals;

namespace {

bool ownerOnly(const QString& path)
{
    const QFileDevice::Permissions p = QFileInfo(path).permissions();
    return !(p & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                  QFileDevice::WriteOther | QFileDevice::ExeOther));
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The answer to PRAGMA integrity_check of a database the service is not running on.
QString integrityOf(const QString& path)
{
    QString result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"check"_s);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(u"PRAGMA integrity_check"_s) && q.next())
                result = q.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(u"check"_s);
    return result;
}

// Adds guests one after another on one connection; every guest the service acknowledged is noted.
class GuestWriter : public QObject {
public:
    GuestWriter(const ServiceClient& like, quint16 port, QString uid, QString tag, QMap<qint64, QString>& acknowledged)
        : m_tls(like.tls()),
          m_port(port),
          m_uid(std::move(uid)),
          m_tag(std::move(tag)),
          m_acknowledged(acknowledged)
    {
        send();
    }
    ~GuestWriter() override
    {
        m_active = false;
        if (m_reply)
            m_reply->abort();
    }

private:
    void send()
    {
        QNetworkRequest request(QUrl(u"https://127.0.0.1:%1/api/mobileVisitorApp/v1.0/guest"_s.arg(m_port)));
        request.setSslConfiguration(m_tls);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        request.setTransferTimeout(30000);
        const QString name = u"%1 %2"_s.arg(m_tag).arg(++m_sent);
        const QByteArray body =
            QJsonDocument(ServiceClient::body(m_uid, {{u"name"_s, name}, {u"car_number"_s, u"А%1ВС77"_s.arg(m_sent)}}))
                .toJson(QJsonDocument::Compact);
        m_reply = m_nam.sendCustomRequest(request, "PUT", body);
        connect(m_reply, &QNetworkReply::finished, this, [this, name] {
            QNetworkReply* reply = std::exchange(m_reply, nullptr);
            reply->deleteLater();
            const QJsonObject e = QJsonDocument::fromJson(reply->readAll()).object();
            if (e.value(u"status"_s).toBool()) {
                const QJsonObject guest =
                    QJsonDocument::fromJson(QByteArray::fromBase64(e.value(u"data"_s).toString().toLatin1())).object();
                if (guest.value(u"name"_s).toString() == name)
                    m_acknowledged.insert(guest.value(u"id"_s).toInteger(), name);
            }
            if (m_active && reply->error() == QNetworkReply::NoError)
                send();
        });
    }

    QNetworkAccessManager m_nam;
    QSslConfiguration m_tls;
    quint16 m_port;
    QString m_uid;
    QString m_tag;
    QMap<qint64, QString>& m_acknowledged;
    QNetworkReply* m_reply = nullptr;
    bool m_active = true;
    int m_sent = 0;
};

} // namespace

class ServiceLifecycleTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstStartMakesKeysAndConfiguration()
    {
        QTemporaryDir root;
        StandInService service(QDir(root.path()).filePath(u"data"_s));
        QVERIFY(service.start({}));
        const QDir data(service.dataDir());

        // Key files, database and configuration are the owner's alone.
        QVERIFY(ownerOnly(data.path()));
        for (const QString& name : {u"signing-key.pem"_s, u"signing-public.pem"_s, u"tls-ca-key.pem"_s, u"tls-ca.pem"_s,
                                    u"tls-server-key.pem"_s, u"tls-server.pem"_s, u"kestrova.db"_s}) {
            QVERIFY2(QFile::exists(data.filePath(name)), qPrintable(name));
            QVERIFY2(ownerOnly(data.filePath(name)), qPrintable(name));
        }
        QVERIFY(ownerOnly(service.configPath()));

        // The configuration the app reads.
        const QJsonObject config = service.clientConfig();
        QCOMPARE(config.value(u"api_host"_s).toString(), u"127.0.0.1:%1"_s.arg(service.port()));
        const QString pem = config.value(u"public_key_pem"_s).toString();
        QCOMPARE(pem.toLatin1(), readAll(data.filePath(u"signing-public.pem"_s)).trimmed());
        const QStringList lines = pem.split(u'\n');
        QCOMPARE(lines.first(), u"-----BEGIN PUBLIC KEY-----"_s);
        QCOMPARE(lines.last(), u"-----END PUBLIC KEY-----"_s);
        QCOMPARE(lines.size(), 9);
        for (qsizetype i = 1; i < lines.size() - 2; ++i)
            QCOMPARE(lines.at(i).size(), 64);
        QCOMPARE(pem.size(), 450); // SubjectPublicKeyInfo of a 2048-bit RSA key

        const QList<QSslCertificate> ca =
            QSslCertificate::fromData(config.value(u"ca_certificate_pem"_s).toString().toLatin1(), QSsl::Pem);
        QCOMPARE(ca.size(), 1);
        QVERIFY(ca.first().isSelfSigned());
        const QList<QSslCertificate> server = QSslCertificate::fromPath(data.filePath(u"tls-server.pem"_s), QSsl::Pem);
        QCOMPARE(server.size(), 1);
        const auto names = server.first().subjectAlternativeNames();
        QVERIFY(names.values(QSsl::IpAddressEntry).contains(u"127.0.0.1"_s));
        QVERIFY(names.values(QSsl::DnsEntry).contains(u"localhost"_s));
        QCOMPARE(server.first().issuerDisplayName(), ca.first().subjectDisplayName());
        QVERIFY(!server.first().isSelfSigned());
        QVERIFY(service.stop());
    }

    void tlsIsCheckedAgainstTheWrittenCa_data()
    {
        QTest::addColumn<bool>("trustCa");
        QTest::addColumn<QString>("peerName");
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("CA trusted, by address") << true << u"127.0.0.1"_s << true;
        QTest::newRow("CA trusted, by name localhost") << true << u"localhost"_s << true;
        QTest::newRow("CA trusted, another name") << true << u"example.org"_s << false;
        QTest::newRow("system CAs only") << false << u"127.0.0.1"_s << false;
    }
    void tlsIsCheckedAgainstTheWrittenCa()
    {
        QFETCH(bool, trustCa);
        QFETCH(QString, peerName);
        QFETCH(bool, encrypted);
        QTemporaryDir root;
        StandInService service(QDir(root.path()).filePath(u"data"_s));
        QVERIFY(service.start({}));
        QSslSocket socket;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        if (trustCa)
            tls.setCaCertificates(QSslCertificate::fromData(service.caPem(), QSsl::Pem));
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        socket.setSslConfiguration(tls);
        socket.setPeerVerifyName(peerName);
        socket.connectToHostEncrypted(u"127.0.0.1"_s, service.port());
        QCOMPARE(socket.waitForEncrypted(30000), encrypted);
        if (encrypted) {
            // And a request made through the app's kind of client gets a signed answer.
            ServiceClient client(service);
            const ServiceEnvelope e = client.call("POST", u"profile"_s, {});
            QCOMPARE(e.errorCode, u"VISITOR_EMPTY_ID"_s);
        } else {
            QVERIFY(!socket.sslHandshakeErrors().isEmpty() || socket.error() != QAbstractSocket::UnknownSocketError);
        }
        socket.abort();
        QVERIFY(service.stop());
    }

    void dataSurvivesRestart()
    {
        QTemporaryDir root;
        StandInService service(QDir(root.path()).filePath(u"data"_s));
        QVERIFY(service.start());
        const QString password = service.demoPassword();
        const QByteArray publicKey = service.publicKeyPem();
        const QByteArray ca = service.caPem();
        qint64 guestId = 0;
        qint64 ruleId = 0;
        qint64 carId = 0;
        qint64 visits = 0;
        {
            ServiceClient client(service);
            const QString uid = client.signIn(service.demoLogin(), password);
            QVERIFY(!uid.isEmpty());
            const ServiceEnvelope guest = client.call(
                "PUT", u"guest"_s,
                ServiceClient::body(uid, {{u"name"_s, u"Новый Гость Тестович"_s}, {u"car_number"_s, u"У111УУ11"_s}}));
            QVERIFY(guest.status);
            guestId = guest.object().value(u"id"_s).toInteger();
            const QJsonObject profile = client.call("POST", u"profile"_s, ServiceClient::body(uid)).object();
            const QJsonObject barrier = profile.value(u"barriers"_s).toArray().first().toObject();
            const ServiceEnvelope rule =
                client.call("PUT", u"guest/%1/rule"_s.arg(guestId),
                            ServiceClient::body(uid, {{u"date_from"_s, u"2026-12-20"_s},
                                                      {u"time_from"_s, u"09:00"_s},
                                                      {u"date_to"_s, u"2026-12-21"_s},
                                                      {u"time_to"_s, u"18:00"_s},
                                                      {u"barrier_ids"_s,
                                                       QJsonArray{QString::number(barrier.value(u"id"_s).toInteger())}},
                                                      {u"comment"_s, u"Проверка перезапуска"_s}}));
            QVERIFY(rule.status);
            ruleId = rule.object().value(u"id"_s).toInteger();
            const ServiceEnvelope car =
                client.call("PUT", u"profile/carNumber"_s, ServiceClient::body(uid, {{u"number"_s, u"Н222НН22"_s}}));
            QVERIFY(car.status);
            carId = car.object().value(u"id"_s).toInteger();
            QVERIFY(
                client.call("PATCH", u"profile"_s, ServiceClient::body(uid, {{u"phone"_s, u"70001112233"_s}})).status);
            QVERIFY(client
                        .call("POST", u"barrier/open"_s,
                              ServiceClient::body(uid, {{u"barrier_uid"_s, barrier.value(u"uid"_s).toString()}}))
                        .status);
            visits = client.call("POST", u"visits"_s, ServiceClient::body(uid, {{u"limit"_s, 1}, {u"offset"_s, 0}}))
                         .object()
                         .value(u"count"_s)
                         .toInteger();
            QVERIFY(visits > 200);
        }
        QVERIFY(service.stop());
        // A clean stop leaves the write-ahead log folded into the database.
        const QString wal = QDir(service.dataDir()).filePath(u"kestrova.db-wal"_s);
        QVERIFY(!QFile::exists(wal) || QFileInfo(wal).size() == 0);

        QVERIFY(service.start()); // seeding again must change nothing
        QCOMPARE(service.demoPassword(), password);
        QCOMPARE(service.publicKeyPem(), publicKey);
        QCOMPARE(service.caPem(), ca);
        ServiceClient client(service);
        const QString uid = client.signIn(service.demoLogin(), password);
        QVERIFY(!uid.isEmpty());
        const ServiceEnvelope guests =
            client.call("POST", u"guest"_s,
                        ServiceClient::body(uid, {{u"query"_s, u"Тестович"_s}, {u"limit"_s, 20}, {u"offset"_s, 0}}));
        QCOMPARE(guests.object().value(u"count"_s).toInteger(), 1);
        QCOMPARE(guests.object().value(u"items"_s).toArray().first().toObject().value(u"id"_s).toInteger(), guestId);
        const ServiceEnvelope all =
            client.call("POST", u"guest"_s, ServiceClient::body(uid, {{u"limit"_s, 1}, {u"offset"_s, 0}}));
        QCOMPARE(all.object().value(u"count"_s).toInteger(), 46);
        const ServiceEnvelope rules = client.call("POST", u"guest/%1/rule"_s.arg(guestId), ServiceClient::body(uid));
        QCOMPARE(rules.payload.toArray().size(), 1);
        QCOMPARE(rules.payload.toArray().first().toObject().value(u"id"_s).toInteger(), ruleId);
        QCOMPARE(rules.payload.toArray().first().toObject().value(u"comment"_s).toString(), u"Проверка перезапуска"_s);
        const QJsonObject profile = client.call("POST", u"profile"_s, ServiceClient::body(uid)).object();
        QCOMPARE(profile.value(u"phone"_s).toString(), u"70001112233"_s);
        bool carFound = false;
        for (const QJsonValue& c : profile.value(u"carNumbers"_s).toArray())
            carFound |= c.toObject().value(u"id"_s).toInteger() == carId &&
                        c.toObject().value(u"number"_s).toString() == u"Н222НН22"_s;
        QVERIFY(carFound);
        QCOMPARE(profile.value(u"carNumbers"_s).toArray().size(), 4);
        const ServiceEnvelope journal =
            client.call("POST", u"visits"_s, ServiceClient::body(uid, {{u"limit"_s, 1}, {u"offset"_s, 0}}));
        QCOMPARE(journal.object().value(u"count"_s).toInteger(), visits);
        QCOMPARE(journal.object().value(u"items"_s).toArray().first().toObject().value(u"source"_s).toString(),
                 u"app"_s);
        QVERIFY(service.stop());
    }

    void signalsStopCleanly_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void signalsStopCleanly()
    {
        QFETCH(int, signal);
        QTemporaryDir root;
        StandInService service(QDir(root.path()).filePath(u"data"_s));
        QVERIFY(service.start({}));
        QVERIFY(::kill(static_cast<pid_t>(service.processId()), signal) == 0);
        QVERIFY(service.waitForCleanExit());
    }

    void damagedKeyIsNotReplaced()
    {
        QTemporaryDir root;
        StandInService service(QDir(root.path()).filePath(u"data"_s));
        QVERIFY(service.start({}));
        QVERIFY(service.stop());
        const QString key = QDir(service.dataDir()).filePath(u"signing-key.pem"_s);
        {
            QFile f(key);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("-----BEGIN PRIVATE KEY-----\nnot a key\n-----END PRIVATE KEY-----\n");
        }
        QVERIFY(!service.start({}));
        QVERIFY(service.exitCode() != 0);
        QVERIFY(service.errorOutput().contains(u"signing-key.pem"_s));
        QCOMPARE(readAll(key), QByteArray("-----BEGIN PRIVATE KEY-----\nnot a key\n-----END PRIVATE KEY-----\n"));
    }

    void accountsAreUnique()
    {
        QTemporaryDir root;
        StandInService service(QDir(root.path()).filePath(u"data"_s));
        QVERIFY(service.addUser(u"eve@test"_s, u"first-password"_s));
        QVERIFY(!service.addUser(u"eve@test"_s, u"second-password"_s));
        QVERIFY(!service.addUser(u"frank@test"_s, QString()));
        QVERIFY(service.start({}));
        ServiceClient client(service);
        QVERIFY(!client.signIn(u"eve@test"_s, u"first-password"_s).isEmpty());
        QVERIFY(client.signIn(u"eve@test"_s, u"second-password"_s).isEmpty());
        QVERIFY(client.signIn(u"frank@test"_s, QString()).isEmpty());
        QVERIFY(service.stop());
    }

    void acknowledgedWritesSurviveSigkill()
    {
        // Several clients add guests in bursts; the service is killed mid-burst and started again, three
        // times. Every guest it acknowledged is there afterwards and the database is sound.
        QTemporaryDir root;
        StandInService service(QDir(root.path()).filePath(u"data"_s));
        QVERIFY(service.addUser(u"writer@test"_s, u"writer-secret-1"_s));
        QMap<qint64, QString> acknowledged;
        QString uid;
        for (int round = 0; round < 3; ++round) {
            QVERIFY(service.start({}));
            ServiceClient client(service);
            if (uid.isEmpty())
                uid = client.signIn(u"writer@test"_s, u"writer-secret-1"_s);
            QVERIFY(!uid.isEmpty());
            const qsizetype before = acknowledged.size();
            {
                std::vector<std::unique_ptr<GuestWriter>> writers;
                for (int w = 0; w < 4; ++w)
                    writers.push_back(std::make_unique<GuestWriter>(client, service.port(), uid,
                                                                    u"r%1w%2"_s.arg(round).arg(w), acknowledged));
                QTRY_VERIFY_WITH_TIMEOUT(acknowledged.size() >= before + 40, 60000);
                service.killHard();
                QVERIFY(!service.running());
            }
            qInfo("round %d: %lld writes acknowledged before SIGKILL", round, qint64(acknowledged.size() - before));
        }
        QVERIFY(service.start({}));
        ServiceClient client(service);
        QMap<qint64, QString> stored;
        qint64 total = -1;
        for (qint64 offset = 0; total < 0 || offset < total; offset += 100) {
            const ServiceEnvelope e =
                client.call("POST", u"guest"_s, ServiceClient::body(uid, {{u"limit"_s, 100}, {u"offset"_s, offset}}));
            QVERIFY(e.status);
            total = e.object().value(u"count"_s).toInteger();
            for (const QJsonValue& v : e.object().value(u"items"_s).toArray())
                stored.insert(v.toObject().value(u"id"_s).toInteger(), v.toObject().value(u"name"_s).toString());
        }
        for (auto it = acknowledged.cbegin(); it != acknowledged.cend(); ++it)
            QVERIFY2(stored.value(it.key()) == it.value(), qPrintable(u"lost: "_s + it.value()));
        QVERIFY(service.stop());
        QCOMPARE(integrityOf(QDir(service.dataDir()).filePath(u"kestrova.db"_s)), u"ok"_s);
    }

    void mailedPasswordTakesOverWhenGraceEnds_data()
    {
        QTest::addColumn<bool>("ownerSignsIn");
        QTest::newRow("nobody signs in meanwhile: the mailed password takes over") << false;
        QTest::newRow("the owner signs in with the old one: the reset is ended") << true;
    }
    void mailedPasswordTakesOverWhenGraceEnds()
    {
        // A reset's mailed password waits beside the old one; once its time has passed, it alone counts,
        // unless the owner showed meanwhile that the old one is still known (a stranger asked the reset).
        QFETCH(bool, ownerSignsIn);
        QTemporaryDir root;
        StandInService service(QDir(root.path()).filePath(u"data"_s));
        QVERIFY(service.addUser(u"eve@test"_s, u"eve-secret-1"_s));
        QVERIFY(service.start({}));
        QString fresh;
        {
            ServiceClient client(service);
            QVERIFY(
                client.call("POST", u"resetPassword"_s, ServiceClient::body({}, {{u"email"_s, u"eve@test"_s}})).status);
            static const QRegularExpression line(u"login: eve@test\tnew password: (\\S+)\n"_s);
            const QRegularExpressionMatch m =
                line.match(QString::fromUtf8(readAll(QDir(service.dataDir()).filePath(u"outbox.txt"_s))));
            QVERIFY(m.hasMatch());
            fresh = m.captured(1);
            if (ownerSignsIn)
                QVERIFY(!client.signIn(u"eve@test"_s, u"eve-secret-1"_s).isEmpty());
        }
        QVERIFY(service.stop());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"age"_s);
            db.setDatabaseName(QDir(service.dataDir()).filePath(u"kestrova.db"_s));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(u"UPDATE password_resets SET until = 1"_s));
            QCOMPARE(q.numRowsAffected(), ownerSignsIn ? 0 : 1);
            db.close();
        }
        QSqlDatabase::removeDatabase(u"age"_s);
        QVERIFY(service.start({}));
        ServiceClient client(service);
        QCOMPARE(client.signIn(u"eve@test"_s, u"eve-secret-1"_s).isEmpty(), !ownerSignsIn);
        QCOMPARE(client.signIn(u"eve@test"_s, fresh).isEmpty(), ownerSignsIn);
        QVERIFY(service.stop());
    }

    void seedOtherThanDemoIsRefused()
    {
        QTemporaryDir root;
        StandInService service(QDir(root.path()).filePath(u"data"_s));
        QVERIFY(!service.start({u"--seed"_s, u"everything"_s}));
        QVERIFY(service.exitCode() != 0);
    }

    // The service states the project's version, as the app does.
    void versionIsTheProjectsVersion()
    {
        QProcess service;
        service.start(StandInService::program(), {u"--version"_s});
        QVERIFY(service.waitForFinished(20000));
        QCOMPARE(service.exitCode(), 0);
        QCOMPARE(QString::fromLocal8Bit(service.readAllStandardOutput()).trimmed(),
                 u"kestrova-service "_s + QStringLiteral(KESTROVA_PROJECT_VERSION));
    }
};

QTEST_GUILESS_MAIN(ServiceLifecycleTest)
#include "tst_ServiceLifecycle.moc"
