/*
 * Loads the service's signing key, certificate authority and server certificate from a directory,
 * and creates those that are absent. The work runs in dependency order: the CA comes first because
 * the server certificate is issued or verified with its key, and the PEM bytes are finally turned
 * into Qt's TLS objects. OpenSSL objects sit in owning pointers and errors leave as exceptions, so
 * a failed load returns no half-filled object. Signing goes through one shared routine, used with
 * either the loaded key or a Signer's own copy.
 */
#include "Credentials.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>
#include <string>

namespace {

using namespace Qt::StringLiterals;

// These deleters let std::unique_ptr own OpenSSL objects, so an exception from fail() in the
// middle of a function still releases what was built so far.
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
struct BnFree {
    void operator()(BIGNUM* b) const { BN_free(b); }
};
struct ExtFree {
    void operator()(X509_EXTENSION* e) const { X509_EXTENSION_free(e); }
};
struct CtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using Bio = std::unique_ptr<BIO, BioFree>;
using Cert = std::unique_ptr<X509, X509Free>;
using Key = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Adds the earliest queued OpenSSL error, if there is one, to the message. The queue is then
// cleared so that leftovers don't show up as the cause of a later, unrelated failure on the same
// thread.
[[noreturn]] void fail(const std::string& what)
{
    std::string detail;
    if (const unsigned long e = ERR_get_error()) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        detail = std::string(": ") + buf;
    }
    ERR_clear_error();
    throw std::runtime_error(what + detail);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail("cannot read " + path.toStdString());
    return f.readAll();
}

// Copies the bytes out, because the memory that BIO_get_mem_data points to belongs to the BIO and
// goes away with it.
QByteArray bioBytes(BIO* bio)
{
    char* data = nullptr;
    const long len = BIO_get_mem_data(bio, &data);
    return QByteArray(data, static_cast<qsizetype>(len));
}

Key generateRsa()
{
    Key key(EVP_RSA_gen(2048));
    if (!key)
        fail("RSA key generation failed");
    return key;
}

// No cipher or passphrase is given, so the PEM is unencrypted and can be read back at the next
// start without a prompt. Access to it rests on the file permissions set by writePrivateFile.
QByteArray privateKeyPem(EVP_PKEY* key)
{
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        fail("cannot encode private key");
    return bioBytes(bio.get());
}

QByteArray publicKeyPemOf(EVP_PKEY* key)
{
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PUBKEY(bio.get(), key) != 1)
        fail("cannot encode public key");
    return bioBytes(bio.get());
}

QByteArray certPem(X509* cert)
{
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1)
        fail("cannot encode certificate");
    return bioBytes(bio.get());
}

// Accepts only RSA keys of exactly 2048 bits, the size generateRsa makes, so a key file put there
// by hand must match it. The path serves only for error messages.
Key parsePrivateKey(const QByteArray& pem, const QString& path)
{
    Bio bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
    Key key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key)
        fail("cannot load private key " + path.toStdString());
    if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA || EVP_PKEY_get_bits(key.get()) != 2048)
        fail(path.toStdString() + " is not an RSA-2048 key");
    return key;
}

Cert parseCert(const QByteArray& pem, const QString& path)
{
    Bio bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
    Cert cert(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!cert)
        fail("cannot load certificate " + path.toStdString());
    return cert;
}

// X509_add_ext stores its own copy, so the extension made here is still freed on return. The
// position -1 appends it after those already present.
void addExt(X509* cert, X509V3_CTX* ctx, int nid, const char* value)
{
    std::unique_ptr<X509_EXTENSION, ExtFree> ext(X509V3_EXT_conf_nid(nullptr, ctx, nid, value));
    if (!ext || X509_add_ext(cert, ext.get(), -1) != 1)
        fail(std::string("cannot add certificate extension ") + value);
}

// A length of -1 makes OpenSSL measure the string itself, and the following -1 and 0 append each
// entry as a separate part of the name.
void setName(X509_NAME* name, const char* commonName)
{
    if (X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>("Kestrova stand-in service"), -1, -1,
                                   0) != 1 ||
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName), -1,
                                   -1, 0) != 1)
        fail("cannot set certificate name");
}

// Builds the parts both certificates share: version, serial, validity and public key. The caller
// must still set the names, add extensions and sign.
Cert newCert(EVP_PKEY* subjectKey, long days)
{
    // Version numbers in X.509 count from zero, so 2 means version 3, which is needed for
    // extensions.
    Cert cert(X509_new());
    if (!cert || X509_set_version(cert.get(), 2) != 1)
        fail("cannot create certificate");
    // A random serial makes a repeat under the same CA very unlikely. At most 127 bits fit in 16
    // bytes with the top bit clear, so the encoded number stays positive and well under the 20
    // bytes the standard allows.
    std::unique_ptr<BIGNUM, BnFree> serial(BN_new());
    if (!serial || BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
        !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())))
        fail("cannot set certificate serial");
    // An hour of slack for clocks that are slightly behind.
    if (!X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) ||
        !X509_gmtime_adj(X509_getm_notAfter(cert.get()), days * 24 * 3600))
        fail("cannot set certificate validity");
    if (X509_set_pubkey(cert.get(), subjectKey) != 1)
        fail("cannot set certificate key");
    return cert;
}

// Makes a self-signed CA certificate, valid for 3650 days. The subject is set first because the
// issuer is copied from it.
Cert makeCa(EVP_PKEY* caKey)
{
    Cert cert = newCert(caKey, 3650);
    setName(X509_get_subject_name(cert.get()), "Kestrova stand-in CA");
    X509_set_issuer_name(cert.get(), X509_get_subject_name(cert.get()));
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Issuer and subject are the same certificate here, so the authority key identifier is looked
    // up in the certificate being built. The subject key identifier must therefore be added before
    // it.
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    // A path length of 0 lets this CA issue end certificates but no further CAs below it.
    addExt(cert.get(), &ctx, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    addExt(cert.get(), &ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
    addExt(cert.get(), &ctx, NID_subject_key_identifier, "hash");
    addExt(cert.get(), &ctx, NID_authority_key_identifier, "keyid:always");
    // The signature covers the names, dates and extensions, so signing has to come last; a later
    // change would invalidate it.
    if (X509_sign(cert.get(), caKey, EVP_sha256()) <= 0)
        fail("cannot sign CA certificate");
    return cert;
}

// Makes the certificate for the TLS listener, valid for 825 days and signed with the CA's key. The
// issuer name must equal the CA's subject for a client to link the two.
Cert makeServerCert(EVP_PKEY* serverKey, X509* ca, EVP_PKEY* caKey)
{
    Cert cert = newCert(serverKey, 825);
    setName(X509_get_subject_name(cert.get()), "localhost");
    X509_set_issuer_name(cert.get(), X509_get_subject_name(ca));
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // With the CA as issuer, the authority key identifier below is taken from the CA's subject key
    // identifier, while the hash comes from the server's own key.
    X509V3_set_ctx(&ctx, ca, cert.get(), nullptr, nullptr, 0);
    addExt(cert.get(), &ctx, NID_basic_constraints, "critical,CA:FALSE");
    addExt(cert.get(), &ctx, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    addExt(cert.get(), &ctx, NID_ext_key_usage, "serverAuth");
    // Clients match the host they dialled against these names, so a connection by any other
    // address or name fails host checking.
    addExt(cert.get(), &ctx, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    addExt(cert.get(), &ctx, NID_subject_key_identifier, "hash");
    addExt(cert.get(), &ctx, NID_authority_key_identifier, "keyid:always");
    if (X509_sign(cert.get(), caKey, EVP_sha256()) <= 0)
        fail("cannot sign server certificate");
    return cert;
}

} // namespace

// QSaveFile writes to a temporary file and puts it in place only at commit, so a failure leaves an
// existing file as it was. Permissions are narrowed to the owner before the first byte is written.
void writePrivateFile(const QString& path, const QByteArray& data)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        f.write(data) != data.size() || !f.commit())
        throw std::runtime_error("cannot write " + path.toStdString());
}

void Credentials::KeyDeleter::operator()(EVP_PKEY* key) const
{
    EVP_PKEY_free(key);
}

Credentials::Credentials(Credentials&&) noexcept = default;
Credentials& Credentials::operator=(Credentials&&) noexcept = default;
Credentials::~Credentials() = default;

// Throws when a file can't be read, parsed or written, or when a key and certificate don't belong
// together. Existing keys and certificates are kept, never regenerated.
Credentials Credentials::loadOrCreate(const QString& dirPath)
{
    const QDir dir(dirPath);
    const QString signingPath = dir.filePath(u"signing-key.pem"_s);
    const QString publicPath = dir.filePath(u"signing-public.pem"_s);
    const QString caPath = dir.filePath(u"tls-ca.pem"_s);
    const QString caKeyPath = dir.filePath(u"tls-ca-key.pem"_s);
    const QString serverPath = dir.filePath(u"tls-server.pem"_s);
    const QString serverKeyPath = dir.filePath(u"tls-server-key.pem"_s);

    Credentials c;

    // Signing key.
    Key signing;
    if (QFile::exists(signingPath)) {
        signing = parsePrivateKey(readFile(signingPath), signingPath);
    } else {
        signing = generateRsa();
        writePrivateFile(signingPath, privateKeyPem(signing.get()));
    }
    c.m_publicPem = publicKeyPemOf(signing.get());
    // The public file is derived from the private key, so it is rewritten when it is absent or
    // differs, and left untouched otherwise.
    if (!QFile::exists(publicPath) || readFile(publicPath) != c.m_publicPem)
        writePrivateFile(publicPath, c.m_publicPem);
    // Ownership moves to the result here; `signing` is empty afterwards.
    c.m_signingKey.reset(signing.release());

    // Certificate authority.
    Key caKey;
    Cert ca;
    // Either file is enough to count as an existing CA. If only one is there, reading the other
    // throws, rather than a new CA silently replacing it and leaving the old server certificate
    // unverifiable.
    const bool haveCa = QFile::exists(caPath) || QFile::exists(caKeyPath);
    if (haveCa) {
        caKey = parsePrivateKey(readFile(caKeyPath), caKeyPath);
        ca = parseCert(readFile(caPath), caPath);
        if (X509_check_private_key(ca.get(), caKey.get()) != 1)
            fail("CA certificate and key in " + dirPath.toStdString() + " do not match");
    } else {
        caKey = generateRsa();
        ca = makeCa(caKey.get());
        writePrivateFile(caKeyPath, privateKeyPem(caKey.get()));
        writePrivateFile(caPath, certPem(ca.get()));
    }
    c.m_caPem = certPem(ca.get());

    // Server certificate, issued by the CA above.
    QByteArray serverPem;
    QByteArray serverKeyPem;
    // As with the CA, a lone certificate or key leads to an error instead of a new pair.
    if (QFile::exists(serverPath) || QFile::exists(serverKeyPath)) {
        serverKeyPem = readFile(serverKeyPath);
        serverPem = readFile(serverPath);
        const Key key = parsePrivateKey(serverKeyPem, serverKeyPath);
        const Cert cert = parseCert(serverPem, serverPath);
        if (X509_check_private_key(cert.get(), key.get()) != 1)
            fail("server certificate and key in " + dirPath.toStdString() + " do not match");
        // Checks the signature against the CA key, which catches a server pair left over from a
        // different CA even when its own key and certificate match.
        if (X509_verify(cert.get(), caKey.get()) != 1)
            fail("server certificate in " + dirPath.toStdString() + " was not issued by its CA");
    } else {
        const Key key = generateRsa();
        const Cert cert = makeServerCert(key.get(), ca.get(), caKey.get());
        serverKeyPem = privateKeyPem(key.get());
        serverPem = certPem(cert.get());
        writePrivateFile(serverKeyPath, serverKeyPem);
        writePrivateFile(serverPath, serverPem);
    }

    c.m_caCert = QSslCertificate(c.m_caPem, QSsl::Pem);
    c.m_serverCert = QSslCertificate(serverPem, QSsl::Pem);
    c.m_serverKey = QSslKey(serverKeyPem, QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey);
    // Qt reports unusable PEM by returning null objects rather than throwing, so the result is
    // checked here, before a listener could be started with it.
    if (c.m_caCert.isNull() || c.m_serverCert.isNull() || c.m_serverKey.isNull())
        fail("Qt could not load the TLS certificate or key from " + dirPath.toStdString());
    return c;
}

namespace {

// Produces an RSA signature with PKCS#1 v1.5 padding over the SHA-1 digest of the message. This
// padding uses no randomness, so the same key and message always give the same bytes.
QByteArray signWith(EVP_PKEY* key, const QByteArray& message)
{
    std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(EVP_MD_CTX_new());
    // The digest context owns this pointer, so it must not be freed separately.
    EVP_PKEY_CTX* pctx = nullptr;
    if (!ctx || EVP_DigestSignInit(ctx.get(), &pctx, EVP_sha1(), nullptr, key) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) != 1)
        fail("cannot start signing");
    size_t len = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(message.constData());
    // With no output buffer this call only reports the largest size needed, which is 256 bytes for
    // a 2048-bit key. The second call does the signing and sets the length actually used, to which
    // the array is then trimmed.
    if (EVP_DigestSign(ctx.get(), nullptr, &len, data, static_cast<size_t>(message.size())) != 1)
        fail("cannot size signature");
    QByteArray sig(static_cast<qsizetype>(len), Qt::Uninitialized);
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len, data,
                       static_cast<size_t>(message.size())) != 1)
        fail("signing failed");
    sig.resize(static_cast<qsizetype>(len));
    return sig;
}

} // namespace

QByteArray Credentials::sign(const QByteArray& message) const
{
    return signWith(m_signingKey.get(), message);
}

// Duplicates the key, so this signer shares no key object with the Credentials or with other
// signers and doesn't need the Credentials to outlive it. Its signatures are the same as those of
// Credentials::sign.
Credentials::Signer::Signer(const Credentials& credentials)
    : m_key(EVP_PKEY_dup(credentials.m_signingKey.get()), EVP_PKEY_free)
{
    if (!m_key)
        fail("cannot copy the signing key");
}

QByteArray Credentials::Signer::sign(const QByteArray& message) const
{
    return signWith(m_key.get(), message);
}
