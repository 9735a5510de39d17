/*
 * Parses RSA public keys and verifies SHA-1 signatures through libcrypto functions resolved at run
 * time. createWithData is the way in: it loads the library and returns null on failure, so the
 * other methods can use the function table without checking it. The first verification prepares a
 * digest context for the key, and later ones copy it instead of repeating the setup.
 */
#include "kit/SecKey.h"

#include "kit/TlsLibrary.h"

#include <QLibrary>

#include <openssl/evp.h>
#include <openssl/opensslv.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <type_traits>

namespace kit {

namespace {

// libcrypto is opened with the first key, not linked: the first screen never needs it, and
// loading it at start costs more than the rest of the app's own start-up work.
struct Crypto {
    decltype(&d2i_PUBKEY) d2iPubkey = nullptr;
    decltype(&EVP_PKEY_free) pkeyFree = nullptr;
    decltype(&EVP_PKEY_get_base_id) pkeyBaseId = nullptr;
    decltype(&EVP_PKEY_get_bits) pkeyBits = nullptr;
    decltype(&EVP_MD_CTX_new) mdCtxNew = nullptr;
    decltype(&EVP_MD_CTX_free) mdCtxFree = nullptr;
    decltype(&EVP_MD_CTX_copy_ex) mdCtxCopy = nullptr;
    decltype(&EVP_sha1) sha1 = nullptr;
    decltype(&EVP_DigestVerifyInit) verifyInit = nullptr;
    decltype(&EVP_PKEY_CTX_set_rsa_padding) setRsaPadding = nullptr;
    decltype(&EVP_DigestVerifyUpdate) verifyUpdate = nullptr;
    decltype(&EVP_DigestVerifyFinal) verifyFinal = nullptr;
    bool loaded = false;
};

const Crypto& crypto()
{
    // Initialised once, even with several threads arriving together. A failed load is kept as
    // well, so it is not tried again.
    static const Crypto functions = [] {
        Crypto c;
        TlsLibrary::keepUntilExit();
        // Destroying the QLibrary object does not unload the library, so the resolved pointers
        // stay valid after this function returns.
        QLibrary library(QStringLiteral("crypto"), OPENSSL_VERSION_MAJOR);
        if (!library.load()) {
            qWarning("kit: libcrypto could not be loaded: %s", qPrintable(library.errorString()));
            return c;
        }
        const auto resolve = [&library](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
            return function != nullptr;
        };
        // Stops at the first missing name; loaded is true only when the whole table is filled.
        c.loaded = resolve(c.d2iPubkey, "d2i_PUBKEY") && resolve(c.pkeyFree, "EVP_PKEY_free") &&
                   resolve(c.pkeyBaseId, "EVP_PKEY_get_base_id") && resolve(c.pkeyBits, "EVP_PKEY_get_bits") &&
                   resolve(c.mdCtxNew, "EVP_MD_CTX_new") && resolve(c.mdCtxFree, "EVP_MD_CTX_free") &&
                   resolve(c.mdCtxCopy, "EVP_MD_CTX_copy_ex") && resolve(c.sha1, "EVP_sha1") &&
                   resolve(c.verifyInit, "EVP_DigestVerifyInit") &&
                   resolve(c.setRsaPadding, "EVP_PKEY_CTX_set_rsa_padding") &&
                   resolve(c.verifyUpdate, "EVP_DigestVerifyUpdate") && resolve(c.verifyFinal, "EVP_DigestVerifyFinal");
        if (!c.loaded)
            qWarning("kit: libcrypto lacks a function the signature check needs");
        return c;
    }();
    return functions;
}

} // namespace

std::shared_ptr<const SecKey> SecKey::createWithData(const QByteArray& der)
{
    if (der.isEmpty())
        return nullptr;
    const Crypto& c = crypto();
    if (!c.loaded)
        return nullptr;
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    // Moves p past the bytes it has read, which is what the trailing-bytes check below relies on.
    EVP_PKEY* pkey = c.d2iPubkey(nullptr, &p, der.size());
    if (!pkey)
        return nullptr;
    // Trailing bytes after the structure mean this is not one key.
    if (p != reinterpret_cast<const unsigned char*>(der.constData()) + der.size() ||
        c.pkeyBaseId(pkey) != EVP_PKEY_RSA) {
        c.pkeyFree(pkey);
        return nullptr;
    }
    // The new object takes over pkey and frees it in its destructor.
    return std::shared_ptr<const SecKey>(new SecKey(pkey));
}

SecKey::~SecKey()
{
    if (m_prepared)
        crypto().mdCtxFree(static_cast<EVP_MD_CTX*>(m_prepared));
    crypto().pkeyFree(static_cast<EVP_PKEY*>(m_pkey));
}

namespace {
// Sets ctx up to verify a SHA-1 PKCS #1 v1.5 signature with pkey.
bool setUp(const Crypto& c, EVP_MD_CTX* ctx, EVP_PKEY* pkey)
{
    // Belongs to ctx once verifyInit has filled it in, so it is not freed separately. The padding
    // can be set only after that call.
    EVP_PKEY_CTX* pctx = nullptr;
    return c.verifyInit(ctx, &pctx, c.sha1(), nullptr, pkey) == 1 && c.setRsaPadding(pctx, RSA_PKCS1_PADDING) == 1;
}
} // namespace

void* SecKey::prepared() const
{
    // Called with m_preparedMutex held.
    if (!m_preparing) {
        // Set before the attempt, so a failed setup is not repeated; m_prepared then stays null
        // and callers set up their own context.
        m_preparing = true;
        const Crypto& c = crypto();
        EVP_MD_CTX* ctx = c.mdCtxNew();
        if (ctx && setUp(c, ctx, static_cast<EVP_PKEY*>(m_pkey)))
            m_prepared = ctx;
        else if (ctx)
            c.mdCtxFree(ctx);
    }
    return m_prepared;
}

int SecKey::bits() const
{
    return crypto().pkeyBits(static_cast<EVP_PKEY*>(m_pkey));
}

bool SecKey::verifySignature(const QByteArray& message, const QByteArray& signature) const
{
    return verifySignature({QByteArrayView(message)}, signature);
}

bool SecKey::verifySignature(std::initializer_list<QByteArrayView> message, const QByteArray& signature) const
{
    if (signature.isEmpty())
        return false;
    // A key exists only once libcrypto has loaded.
    const Crypto& c = crypto();
    EVP_MD_CTX* ctx = c.mdCtxNew();
    if (!ctx)
        return false;
    bool ok = false;
    {
        // A copy of the prepared context; the prepared one itself is only read, under the lock.
        QMutexLocker lock(&m_preparedMutex);
        // Each call works on its own context, so the lock covers just the copy and hashing can run
        // in parallel.
        if (void* ready = prepared())
            ok = c.mdCtxCopy(ctx, static_cast<const EVP_MD_CTX*>(ready)) == 1;
    }
    // Covers both a missing prepared context and a failed copy.
    if (!ok)
        ok = setUp(c, ctx, static_cast<EVP_PKEY*>(m_pkey));
    // The parts are hashed one after another as a single message, so {"ab", "c"} verifies like
    // "abc". After a failure the remaining parts are skipped.
    for (const QByteArrayView part : message)
        ok = ok && c.verifyUpdate(ctx, part.data(), static_cast<size_t>(part.size())) == 1;
    // Compared with 1 because a mismatch gives 0 and an error may give a negative value, which
    // would count as true.
    ok = ok && c.verifyFinal(ctx, reinterpret_cast<const unsigned char*>(signature.constData()),
                             static_cast<size_t>(signature.size())) == 1;
    c.mdCtxFree(ctx);
    return ok;
}

} // namespace kit
