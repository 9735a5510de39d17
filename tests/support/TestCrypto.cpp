/*
 * Makes keys, certificates and signed response bodies at test time with OpenSSL, and hands them
 * out as Qt types. TestTls::make() builds a self-signed CA first and then a server certificate
 * signed by it, passing both to Qt as PEM text. TestSigningKey owns one RSA key for its lifetime;
 * Envelope uses it to sign a payload together with a timestamp and packs the result as compact
 * JSON. The local helpers return raw OpenSSL objects that their caller must free.
 */
#include "TestCrypto.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace {

EVP_PKEY* newRsaKey(int bits = 2048)
{
    EVP_PKEY* key = EVP_RSA_gen(static_cast<unsigned int>(bits));
    if (!key)
        throw std::runtime_error("RSA key generation failed");
    return key;
}

// Takes over the BIO and frees it. The text is copied into the result first, because the pointer
// from BIO_get_mem_data leads into memory that the BIO owns.
QByteArray bioText(BIO* bio)
{
    char* data = nullptr;
    const long len = BIO_get_mem_data(bio, &data);
    QByteArray out(data, static_cast<qsizetype>(len));
    BIO_free(bio);
    return out;
}

QByteArray certPem(X509* cert)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    return bioText(bio);
}

QByteArray keyPem(EVP_PKEY* key)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    return bioText(bio);
}

// The context names issuer and subject because values such as "hash" and "keyid:always" are
// computed from those certificates. X509_add_ext stores a copy, so the extension made here is
// freed afterwards.
void addExt(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        throw std::runtime_error("bad certificate extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A null issuerCert makes a self-signed certificate, and issuerKey must then be the subject's own
// key. The caller owns the result.
X509* makeCert(EVP_PKEY* subjectKey, const char* cn, X509* issuerCert, EVP_PKEY* issuerKey, long serial, bool isCa,
               const char* subjectAltNames = "IP:127.0.0.1,DNS:localhost")
{
    X509* cert = X509_new();
    // Versions count from zero, so 2 means X.509 v3, the version that permits extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Valid from an hour ago, which tolerates a slightly different clock, until 30 days (2,592,000
    // seconds) from now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24 * 30);
    X509_set_pubkey(cert, subjectKey);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
    X509_set_issuer_name(cert, issuerCert ? X509_get_subject_name(issuerCert) : name);
    X509* issuer = issuerCert ? issuerCert : cert;
    if (isCa) {
        addExt(cert, issuer, NID_basic_constraints, "critical,CA:TRUE");
        addExt(cert, issuer, NID_key_usage, "critical,keyCertSign,cRLSign");
        // The identifier is a hash of the public key, so the key has to be set before this. The
        // authority key identifier of a server certificate is taken from it, which is why the CA
        // must be complete before it issues anything.
        addExt(cert, issuer, NID_subject_key_identifier, "hash");
    } else {
        addExt(cert, issuer, NID_basic_constraints, "critical,CA:FALSE");
        addExt(cert, issuer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        addExt(cert, issuer, NID_ext_key_usage, "serverAuth");
        if (subjectAltNames && *subjectAltNames)
            addExt(cert, issuer, NID_subject_alt_name, subjectAltNames);
        addExt(cert, issuer, NID_authority_key_identifier, "keyid:always");
    }
    // Signing comes last because the signature covers all the fields and extensions set above.
    X509_sign(cert, issuerKey, EVP_sha256());
    return cert;
}

} // namespace

TestSigningKey::TestSigningKey() : m_pkey(newRsaKey()) {}

TestSigningKey::TestSigningKey(int bits) : m_pkey(newRsaKey(bits)) {}

TestSigningKey::~TestSigningKey()
{
    EVP_PKEY_free(static_cast<EVP_PKEY*>(m_pkey));
}

QString TestSigningKey::publicKeyPEM() const
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, static_cast<EVP_PKEY*>(m_pkey));
    return QString::fromLatin1(bioText(bio));
}

QByteArray TestSigningKey::sign(const QByteArray& message) const
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_PKEY_CTX* pctx = nullptr;
    EVP_DigestSignInit(ctx, &pctx, EVP_sha1(), nullptr, static_cast<EVP_PKEY*>(m_pkey));
    EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING);
    size_t len = 0;
    // Called without a buffer, this only reports the largest possible signature size. The second
    // call signs and sets len to the size used: 256 bytes for a 2048-bit key.
    EVP_DigestSign(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(message.constData()), message.size());
    QByteArray sig(static_cast<qsizetype>(len), '\0');
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                   reinterpret_cast<const unsigned char*>(message.constData()), message.size());
    sig.resize(static_cast<qsizetype>(len));
    EVP_MD_CTX_free(ctx);
    return sig;
}

TestTls TestTls::make()
{
    return make("127.0.0.1", "IP:127.0.0.1,DNS:localhost");
}

TestTls TestTls::make(const char* commonName, const char* subjectAltNames)
{
    EVP_PKEY* caKey = newRsaKey();
    EVP_PKEY* serverKey = newRsaKey();
    X509* ca = makeCert(caKey, "Kestrova Test CA", nullptr, caKey, 1, true);
    X509* server = makeCert(serverKey, commonName, ca, caKey, 2, false, subjectAltNames);
    // Qt parses its own objects from the PEM text, so the OpenSSL originals can be freed before
    // returning.
    TestTls tls;
    tls.ca = QSslCertificate(certPem(ca), QSsl::Pem);
    tls.serverCertificate = QSslCertificate(certPem(server), QSsl::Pem);
    tls.serverKey = QSslKey(keyPem(serverKey), QSsl::Rsa, QSsl::Pem);
    X509_free(ca);
    X509_free(server);
    EVP_PKEY_free(caKey);
    EVP_PKEY_free(serverKey);
    return tls;
}

QByteArray Envelope::compact(const QJsonValue& value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A scalar: wrap in a list and cut the brackets off.
    QByteArray list = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // The number 5 becomes "[5]", three bytes long, and mid(1, 1) leaves "5".
    return list.mid(1, list.size() - 2);
}

QByteArray Envelope::signedBody(const TestSigningKey& key, const QByteArray& payloadText, qint64 timestamp, bool status,
                                const QString& message, const QString& errorCode)
{
    QJsonObject o;
    o.insert(QStringLiteral("status"), status);
    o.insert(QStringLiteral("message"), message);
    if (!errorCode.isEmpty())
        o.insert(QStringLiteral("error_code"), errorCode);
    o.insert(QStringLiteral("timestamp"), timestamp);
    o.insert(QStringLiteral("data"), QString::fromLatin1(payloadText.toBase64()));
    // The signature covers the raw payload, not its base64 form: {"a":1} at 1700000000 is signed
    // as {"a":1};1700000000.
    const QByteArray signedText = payloadText + ';' + QByteArray::number(timestamp);
    o.insert(QStringLiteral("signature"), QString::fromLatin1(key.sign(signedText).toBase64()));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray Envelope::signedBody(const TestSigningKey& key, const QJsonValue& payload, qint64 timestamp, bool status,
                                const QString& message, const QString& errorCode)
{
    // The payload is turned into text once, so the bytes that are signed are the same ones that go
    // into "data".
    return signedBody(key, compact(payload), timestamp, status, message, errorCode);
}
