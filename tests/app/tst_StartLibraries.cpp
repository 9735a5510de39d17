#include "TestCrypto.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The app draws its first screen without the network stack: Qt Network, its TLS back end, OpenSSL
// and the libraries they bring come with the first request, not at start, also with a
// configuration that names an extra CA. The dynamic loader's own list (LD_DEBUG=files) tells what
// the process loaded.
class TestStartLibraries : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    QStringList loadedLibraries(const QStringList& arguments)
    {
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LD_DEBUG", "files");
        env.insert("KESTROVA_DEFAULTS_FILE", m_dir.filePath("defaults.conf"));
        env.remove("KESTROVA_CONFIG");
        app.setProcessEnvironment(env);
        app.start(KESTROVA_APP_EXE, arguments + QStringList{"--quit-when-shown"});
        if (!app.waitForFinished(60000) || app.exitCode() != 0)
            return {};
        QStringList names;
        static const QRegularExpression file(QStringLiteral("file=(\\S+)"));
        for (const auto& m : file.globalMatch(QString::fromLocal8Bit(app.readAllStandardError())))
            names.append(m.captured(1).section(u'/', -1));
        names.removeDuplicates();
        return names;
    }

private Q_SLOTS:
    void firstScreenWithoutNetwork_data()
    {
        QTest::addColumn<bool>("withConfig");
        QTest::newRow("no configuration") << false;
        QTest::newRow("configuration with an extra CA") << true;
    }
    void firstScreenWithoutNetwork()
    {
        QFETCH(bool, withConfig);
        QStringList arguments;
        if (withConfig) {
            const TestSigningKey key;
            const TestTls tls = TestTls::make();
            QFile f(m_dir.filePath("client.json"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QJsonDocument(QJsonObject{{"api_host", "127.0.0.1:8443"},
                                              {"public_key_pem", key.publicKeyPEM()},
                                              {"ca_certificate_pem", QString::fromLatin1(tls.ca.toPem())}})
                        .toJson());
            f.close();
            arguments = QStringList{"--config", f.fileName()};
        }
        const QStringList loaded = loadedLibraries(arguments);
        // The list is read as it should be: the libraries the first screen needs are in it.
        QVERIFY2(loaded.contains("libQt6Widgets.so.6"), qPrintable(loaded.join(' ')));
        QVERIFY2(loaded.contains("libqoffscreen.so"), qPrintable(loaded.join(' ')));
        for (const QString& name : loaded) {
            QVERIFY2(!name.startsWith("libQt6Network") && !name.startsWith("libkestrova_network") &&
                         !name.startsWith("libqopensslbackend") && !name.startsWith("libssl") &&
                         !name.startsWith("libcrypto") && !name.startsWith("libgssapi") && !name.startsWith("libkrb5"),
                     qPrintable(name + " was loaded at start"));
        }
    }
};

QTEST_GUILESS_MAIN(TestStartLibraries)
#include "tst_StartLibraries.moc"
