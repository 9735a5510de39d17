#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QMutex>
#include <initializer_list>
#include <memory>

namespace kit {

// An RSA public key and PKCS #1 v1.5 signature verification with SHA-1 (OpenSSL).
class SecKey {
public:
    // DER SubjectPublicKeyInfo of an RSA key; nullptr when the bytes are not such a key.
    static std::shared_ptr<const SecKey> createWithData(const QByteArray& der);

    ~SecKey();
    SecKey(const SecKey&) = delete;
    SecKey& operator=(const SecKey&) = delete;

    // True only when signature is a valid RSASSA-PKCS1-v1_5 SHA-1 signature of message.
    bool verifySignature(const QByteArray& message, const QByteArray& signature) const;
    // The same for a message given in pieces, as if they were joined (no joined copy is made).
    bool verifySignature(std::initializer_list<QByteArrayView> message, const QByteArray& signature) const;
    int bits() const;

private:
    explicit SecKey(void* pkey) : m_pkey(pkey) {}
    // A verification context set up once for this key (SHA-1, PKCS #1 v1.5 padding), copied for each
    // check: setting one up costs about a tenth of a verification. Null until the first check, or
    // when it could not be set up (each check then sets up its own).
    void* prepared() const;
    void* m_pkey; // EVP_PKEY*
    mutable QMutex m_preparedMutex;
    mutable void* m_prepared = nullptr; // EVP_MD_CTX*
    mutable bool m_preparing = false;   // tried already
};

} // namespace kit
