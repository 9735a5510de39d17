#include "kit/SecKey.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

namespace kit {

std::shared_ptr<const SecKey> SecKey::createWithData(const QByteArray& der)
{
    if (der.isEmpty())
        return nullptr;
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    EVP_PKEY* pkey = d2i_PUBKEY(nullptr, &p, der.size());
    if (!pkey)
        return nullptr;
    // Trailing bytes after the structure mean this is not one key.
    if (p != reinterpret_cast<const unsigned char*>(der.constData()) + der.size() || EVP_PKEY_base_id(pkey) != EVP_PKEY_RSA) {
        EVP_PKEY_free(pkey);
        return nullptr;
    }
    return std::shared_ptr<const SecKey>(new SecKey(pkey));
}

SecKey::~SecKey()
{
    EVP_PKEY_free(static_cast<EVP_PKEY*>(m_pkey));
}

int SecKey::bits() const
{
    return EVP_PKEY_get_bits(static_cast<EVP_PKEY*>(m_pkey));
}

bool SecKey::verifySignature(const QByteArray& message, const QByteArray& signature) const
{
    return verifySignature({QByteArrayView(message)}, signature);
}

bool SecKey::verifySignature(std::initializer_list<QByteArrayView> message, const QByteArray& signature) const
{
    if (signature.isEmpty())
        return false;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (!ctx)
        return false;
    EVP_PKEY_CTX* pctx = nullptr;
    bool ok = EVP_DigestVerifyInit(ctx, &pctx, EVP_sha1(), nullptr, static_cast<EVP_PKEY*>(m_pkey)) == 1
        && EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) == 1;
    for (const QByteArrayView part : message)
        ok = ok && EVP_DigestVerifyUpdate(ctx, part.data(), static_cast<size_t>(part.size())) == 1;
    ok = ok && EVP_DigestVerifyFinal(ctx, reinterpret_cast<const unsigned char*>(signature.constData()),
                                     static_cast<size_t>(signature.size())) == 1;
    EVP_MD_CTX_free(ctx);
    return ok;
}

} // namespace kit
