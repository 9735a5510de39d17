#pragma once

// The real kestrova-service as a child process on a free loopback port, for every test and benchmark
// that needs it (the CLI's, the service's own, the app's end-to-end walks): a scratch data folder,
// the lines it prints (port, demo login), the client configuration it writes, accounts added with
// --add-user, a clean stop. ServiceClient talks HTTPS to it, trusting only the CA the service wrote;
// every envelope with a payload is checked against the written public key. Widget-free: Qt Core,
// Network and OpenSSL only.

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class StandInService {
public:
    // The service's data in `dataDir`, its client configuration next to it; with no folder given, both
    // go into a scratch folder of its own, removed with the object.
    explicit StandInService(QString dataDir = {});
    ~StandInService();
    StandInService(const StandInService&) = delete;
    StandInService& operator=(const StandInService&) = delete;

    // The program built with the tests, or another one named by KESTROVA_SERVICE (to compare builds);
    // empty when the service is not built in this tree.
    static QString program();
    // What start() passes unless told otherwise: the demo data (seeding again changes nothing).
    static QStringList demoSeed() { return {QStringLiteral("--seed"), QStringLiteral("demo")}; }

    // Adds an account with `--add-user` (the service is not kept running). Returns false on failure.
    bool addUser(const QString& login, const QString& password);
    // Starts the service on a free loopback port with `extra` options (--seed, --time-scale, --workers,
    // the connection limits) and waits for its address line; the demo login is read on the way. The
    // same data folder is used again by a start after stop(), so what was written survives a restart.
    bool start(const QStringList& extra = demoSeed());
    // SIGTERM, then waits; true when the service exited normally with status 0.
    bool stop();
    // SIGKILL, then waits for the process to end.
    void killHard();
    // Waits for the service to end by itself; true when it exited normally with status 0.
    bool waitForCleanExit();
    bool running() const;

    QString dataDir() const { return m_dataDir; }
    QString configPath() const;
    quint16 port() const { return m_port; }
    QString demoLogin() const { return m_demoLogin; }
    QString demoPassword() const { return m_demoPassword; }
    QByteArray publicKeyPem() const { return m_publicKeyPem; }
    QByteArray caPem() const { return m_caPem; }
    QJsonObject clientConfig() const { return m_config; }
    QString output() const { return m_output; }
    // After start() failed or stop(): what the service wrote to standard error, and its exit code.
    QString errorOutput();
    // Why the last start() failed: what the service printed on both channels (or the starting error).
    QString failure() const { return m_failure; }
    int exitCode() const;
    qint64 processId() const;

private:
    bool failStart(const QString& why);

    std::unique_ptr<QTemporaryDir> m_scratch;
    QString m_dataDir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QString m_demoLogin;
    QString m_demoPassword;
    QByteArray m_publicKeyPem;
    QByteArray m_caPem;
    QJsonObject m_config;
    QString m_output;
    QString m_errors; // standard error read so far
    QString m_failure;
};

// One answer of the service as ServiceClient read it.
struct ServiceEnvelope {
    int http = 0; // 0 when the request failed at the transport level
    QString transportError;
    QJsonObject raw;     // the envelope itself
    qsizetype bytes = 0; // of the answer's body
    bool isJson = false;
    bool status = false;
    QString message;
    QString errorCode;
    bool hasTimestamp = false;
    qint64 timestamp = 0;
    bool hasPayload = false;
    QByteArray payloadText;
    QJsonValue payload; // object or list once parsed
    bool signatureValid = false;

    QJsonObject object() const { return payload.toObject(); }
};

class ServiceClient {
public:
    explicit ServiceClient(const StandInService& service);

    ServiceEnvelope call(const QByteArray& method, const QString& way, const QJsonObject& body);
    ServiceEnvelope callRaw(const QByteArray& method, const QString& way, const QByteArray& body);
    // Plain GET on the service's origin.
    QByteArray get(const QString& path, int* http, QByteArray* contentType = nullptr);

    // Signs in and returns the session identifier (empty when refused).
    QString signIn(const QString& login, const QString& password);
    // {"user_uid": uid, "params": params}
    static QJsonObject body(const QString& uid, const QJsonObject& params = {});

    QSslConfiguration tls() const { return m_tls; }
    quint16 port() const { return m_port; }
    // Gives up on a request after `ms` without progress (60 s unless set).
    void setTimeout(int ms) { m_timeoutMs = ms; }

private:
    ServiceEnvelope parse(int http, const QByteArray& bytes) const;

    QNetworkAccessManager m_nam;
    QSslConfiguration m_tls;
    quint16 m_port;
    QByteArray m_publicKeyPem;
    int m_timeoutMs = 60000;
};

// RSA PKCS #1 v1.5 SHA-1 verification with OpenSSL.
bool verifySha1Signature(const QByteArray& publicKeyPem, const QByteArray& message, const QByteArray& signature);
