/*
 * Sets the process-wide state that record tests depend on, the session and the configuration, and
 * turns the outcome of a question's check into a number that can be compared. prepareRecordTests()
 * runs once, resetRecordTest() before each test.
 */
#include "RecordTesting.h"

#include "TestCrypto.h"
#include "exchange/Authentication.h"
#include "exchange/Configuration.h"
#include "exchange/KestrovaException.h"
#include "exchange/Question.h"
#include "exchange/StorageAuthentication.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdlib>

kit::HttpResponse http(int status)
{
    return kit::HttpResponse{status, {}, {}};
}

QJsonObject parseObject(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

void setSession(const QString& uid, const QString& name)
{
    StorageAuthentication::shared().setAuthentication(std::make_shared<const Authentication>(name, uid));
}

int checkResult(const Question& question)
{
    try {
        question.validate();
        // Reached when validate() throws nothing; exceptions of other types pass on to the caller.
        return -1;
    } catch (const KestrovaException& e) {
        return e.kind();
    }
}

void runPosted()
{
    QCoreApplication::processEvents();
}

void prepareRecordTests(const TestSigningKey& key)
{
    // Static, so the folder lasts until the process exits.
    static QTemporaryDir folder;
    if (!folder.isValid())
        std::abort();
    qputenv("KESTROVA_DEFAULTS_FILE", folder.filePath(QStringLiteral("defaults.conf")).toLocal8Bit());
    Configuration::current().setPublicKeyPEM(key.publicKeyPEM());
}

void resetRecordTest(const TestSigningKey& key)
{
    // Work left over from the preceding test runs first, so whatever it does to the session or the
    // configuration is overwritten below.
    runPosted();
    setSession(QString());
    Configuration::current().reset();
    Configuration::current().setPublicKeyPEM(key.publicKeyPEM());
}
