#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include <memory>

typedef struct evp_pkey_st EVP_PKEY;

// The service's key material, kept in the data folder:
//   signing-key.pem      RSA-2048 private key that signs every payload
//   signing-public.pem   its SubjectPublicKeyInfo, for the app
//   tls-ca.pem / tls-ca-key.pem          private certificate authority
//   tls-server.pem / tls-server-key.pem  server certificate for 127.0.0.1 and localhost
// Missing pieces are made on first start; existing ones are never overwritten. Every file is owner-only.
class Credentials {
public:
    // Loads what exists and makes what is missing. Throws std::runtime_error with a readable text.
    static Credentials loadOrCreate(const QString& dir);

    Credentials(Credentials&&) noexcept;
    Credentials& operator=(Credentials&&) noexcept;
    ~Credentials();

    // RSA PKCS #1 v1.5 over SHA-1 of `message`.
    QByteArray sign(const QByteArray& message) const;

    // The signing key for one thread: a copy of its own, so threads never share the key object.
    class Signer {
    public:
        explicit Signer(const Credentials& credentials);
        QByteArray sign(const QByteArray& message) const;

    private:
        std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> m_key;
    };

    QByteArray publicKeyPem() const { return m_publicPem; }
    QByteArray caCertificatePem() const { return m_caPem; }
    QSslCertificate serverCertificate() const { return m_serverCert; }
    QSslCertificate caCertificate() const { return m_caCert; }
    QSslKey serverKey() const { return m_serverKey; }

private:
    Credentials() = default;

    struct KeyDeleter {
        void operator()(EVP_PKEY* key) const;
    };
    std::unique_ptr<EVP_PKEY, KeyDeleter> m_signingKey;
    QByteArray m_publicPem;
    QByteArray m_caPem;
    QSslCertificate m_caCert;
    QSslCertificate m_serverCert;
    QSslKey m_serverKey;
};

// Writes `data` to `path` atomically with owner-only permissions.
void writePrivateFile(const QString& path, const QByteArray& data);
