#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <memory>

// Keys and certificates made at test time: an RSA signing key (the stand-in for the service's
// key), and a private CA with a server certificate for 127.0.0.1 and localhost.
class TestSigningKey {
public:
    TestSigningKey();                  // a fresh RSA-2048 key
    explicit TestSigningKey(int bits); // a smaller one signs faster (fuzzing)
    ~TestSigningKey();
    TestSigningKey(const TestSigningKey&) = delete;
    TestSigningKey& operator=(const TestSigningKey&) = delete;

    QString publicKeyPEM() const;
    // RSASSA-PKCS1-v1_5 with SHA-1 over message.
    QByteArray sign(const QByteArray& message) const;

private:
    void* m_pkey;
};

struct TestTls {
    QSslCertificate ca;
    QSslCertificate serverCertificate;
    QSslKey serverKey;
    // A CA and server certificate signed by it, for 127.0.0.1 and localhost.
    static TestTls make();
    // The same with the server certificate's common name and subject alternative names (OpenSSL's
    // notation, "IP:127.0.0.1,DNS:localhost"; empty for none) chosen.
    static TestTls make(const char* commonName, const char* subjectAltNames);
};

// Builds response envelopes the way the service does.
struct Envelope {
    // {"status", "message", "timestamp", "data": base64(payload), "signature": base64(sign(payload;ts))}
    static QByteArray signedBody(const TestSigningKey& key, const QByteArray& payloadText,
                                 qint64 timestamp = 1700000000, bool status = true, const QString& message = QString(),
                                 const QString& errorCode = QString());
    static QByteArray signedBody(const TestSigningKey& key, const QJsonValue& payload, qint64 timestamp = 1700000000,
                                 bool status = true, const QString& message = QString(),
                                 const QString& errorCode = QString());
    static QByteArray compact(const QJsonValue& value);
};
