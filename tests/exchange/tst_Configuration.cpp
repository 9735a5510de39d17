#include "TestCrypto.h"
#include "exchange/Configuration.h"
#include "exchange/Constants.h"
#include "kit/Log.h"
#include "kit/SecKey.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

class TestConfiguration : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Returns the full path of the written file. The QFile is closed, and so flushed, when it goes
    // out of scope here, so the caller can load the path at once. WriteOnly truncates, which lets
    // the rows of one data-driven test reuse a name such as bad.json.
    QString write(const char* name, const QByteArray& content)
    {
        const QString p = m_dir.filePath(QString::fromLatin1(name));
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return p;
    }

private Q_SLOTS:
    // Qt Test runs this after each test function and each data row, also when a check failed and
    // the test returned early.
    void cleanup()
    {
        Configuration::current().reset();
        qunsetenv("KESTROVA_CONFIG");
    }

    void fileOverridesDefaults()
    {
        TestSigningKey key;
        const TestTls tls = TestTls::make();
        const QJsonObject o{{"api_host", "127.0.0.1:9443"},
                            {"public_key_pem", key.publicKeyPEM()},
                            {"ca_certificate_pem", QString::fromLatin1(tls.ca.toPem())}};
        const QString file = write("good.json", QJsonDocument(o).toJson());
        QString error;
        QVERIFY2(Configuration::current().load(file, &error), qPrintable(error));
        QCOMPARE(Configuration::current().apiHost(), QStringLiteral("127.0.0.1:9443"));
        QCOMPARE(Configuration::current().baseUrl(),
                 QStringLiteral("https://127.0.0.1:9443/api/mobileVisitorApp/v1.0/"));
        QVERIFY(Configuration::current().publicKey());
        QCOMPARE(QSslCertificate::fromData(Configuration::current().caCertificatesPem(), QSsl::Pem),
                 QList<QSslCertificate>{tls.ca});
    }

    void environmentNamesTheFile()
    {
        const QString file = write("env.json", R"({"api_host":"localhost:1234"})");
        // load() is given an empty name below, so the path can only come from this variable.
        // Environment values are bytes, hence the local 8-bit encoding.
        qputenv("KESTROVA_CONFIG", file.toLocal8Bit());
        QString error;
        QVERIFY(Configuration::current().load(QString(), &error));
        QCOMPARE(Configuration::current().apiHost(), QStringLiteral("localhost:1234"));
    }

    void givenFileWinsOverEnvironment()
    {
        const QString given = write("given.json", R"({"api_host":"given:1"})");
        // The two files name different hosts, so the host read back tells which source was used:
        // given:1 for the argument, env:2 for the variable.
        qputenv("KESTROVA_CONFIG", write("env.json", R"({"api_host":"env:2"})").toLocal8Bit());
        QString error;
        QVERIFY2(Configuration::current().load(given, &error), qPrintable(error));
        QCOMPARE(Configuration::current().apiHost(), QStringLiteral("given:1"));
        QCOMPARE(Configuration::chosenFile(given), given);
    }

    void nothingGivenKeepsDefaults()
    {
        // Expects KESTROVA_CONFIG to be unset. Having no file at all is not an error: the chosen
        // name is empty, load() still succeeds and the default host stays.
        QCOMPARE(Configuration::chosenFile(QString()), QString());
        QString error;
        QVERIFY(Configuration::current().load(QString(), &error));
        QCOMPARE(Configuration::current().apiHost(), Constants::defaultApiHost());
    }

    // The reasons reach the user (the app and the CLI print them), so they are Russian.
    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not JSON") << QByteArray("api_host=x") << "это не объект JSON";
        QTest::newRow("host with a path") << QByteArray(R"({"api_host":"evil.example/steal?"})")
                                          << "\"api_host\" должен иметь вид хост или хост:порт";
        QTest::newRow("host with user info")
            << QByteArray(R"({"api_host":"user@host"})") << "\"api_host\" должен иметь вид хост или хост:порт";
        const QString hostForm = "\"api_host\" должен иметь вид хост или хост:порт";
        QTest::newRow("port above 65535") << QByteArray(R"({"api_host":"host:99999"})") << hostForm;
        QTest::newRow("port 0") << QByteArray(R"({"api_host":"host:0"})") << hostForm;
        QTest::newRow("port without a host") << QByteArray(R"({"api_host":":0"})") << hostForm;
        QTest::newRow("host ending in a line break") << QByteArray(R"({"api_host":"host\n"})") << hostForm;
        QTest::newRow("CA without certificate")
            << QByteArray(R"({"ca_certificate_pem":"nothing"})") << "в \"ca_certificate_pem\" нет сертификата";
        QTest::newRow("CA block that is not base64")
            << QByteArray(R"({"ca_certificate_pem":"-----BEGIN CERTIFICATE-----\nMII*x\n-----END CERTIFICATE-----\n"})")
            << "в \"ca_certificate_pem\" нет сертификата";
        QTest::newRow("CA block without its end")
            << QByteArray(R"({"ca_certificate_pem":"-----BEGIN CERTIFICATE-----\nMIIBCgKCAQEA\n"})")
            << "в \"ca_certificate_pem\" нет сертификата";
        QTest::newRow("CA block of a key")
            << QByteArray(
                   R"({"ca_certificate_pem":"-----BEGIN PUBLIC KEY-----\nMIIBCgKCAQEA\n-----END PUBLIC KEY-----\n"})")
            << "в \"ca_certificate_pem\" нет сертификата";
        QTest::newRow("too large") << QByteArray(1024 * 1024 + 1, ' ') << "файл больше 1 МБ";
    }
    void badFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        const QString file = write("bad.json", content);
        QString error;
        QVERIFY(!Configuration::current().loadFile(file, &error));
        QCOMPARE(error, "конфигурация " + file + ": " + reason);
        QCOMPARE(Configuration::current().apiHost(), Constants::defaultApiHost());
    }

    void goodHosts_data()
    {
        QTest::addColumn<QString>("host");
        QTest::newRow("name") << "service.example";
        QTest::newRow("name and the highest port") << "service.example:65535";
        QTest::newRow("address and port 1") << "127.0.0.1:1";
        // The brackets separate the colons of the address from the one before the port.
        QTest::newRow("IPv6 and port") << "[::1]:8443";
    }
    void goodHosts()
    {
        QFETCH(QString, host);
        QString error;
        const QString file = write("good.json", "{\"api_host\":\"" + host.toUtf8() + "\"}");
        QVERIFY2(Configuration::current().loadFile(file, &error), qPrintable(error));
        QCOMPARE(Configuration::current().apiHost(), host);
    }

    void unreadableFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "none.json"
                                 << "файл не найден";
        // The path exists but is a folder, so the reason must differ from that of a missing file.
        QTest::newRow("a folder") << "."
                                  << "файл не читается";
    }
    void unreadableFiles()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        const QString file = m_dir.filePath(name);
        QString error;
        QVERIFY(!Configuration::current().load(file, &error));
        QCOMPARE(error, "конфигурация " + file + ": " + reason);
    }

    // A key that does not load is reported once, and every later look gets no key.
    void unloadableKeyLoggedOnce()
    {
        QStringList lines;
        kit::Log::setSink([&lines](const QString& l) { lines.append(l); });
        Configuration::current().setPublicKeyPEM("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n");
        QVERIFY(!Configuration::current().publicKey());
        // The second look is the point of the test: one logged line after two calls means the
        // failed load is remembered and not tried again.
        QVERIFY(!Configuration::current().publicKey());
        // The sink writes into the local list, so it must not stay set once this method has ended.
        kit::Log::setSink(nullptr);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().contains("public key"));
    }

    void keyIsLoadedOnce()
    {
        TestSigningKey key;
        Configuration::current().setPublicKeyPEM(key.publicKeyPEM());
        const auto a = Configuration::current().publicKey();
        const auto b = Configuration::current().publicKey();
        QVERIFY(a);
        // Both results are still held here, so equal addresses mean one shared key object and not
        // a second one placed where the first had been freed.
        QCOMPARE(a.get(), b.get());
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestConfiguration)
#include "tst_Configuration.moc"
