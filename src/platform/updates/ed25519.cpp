/*
 * Checks a detached Ed25519 signature with libsodium, answering false both for a bad signature and
 * when the check cannot be made.
 */
#include "ed25519.h"

#include <sodium.h>

namespace Ed25519 {

// libsodium is never told the length of key or signature, so the sizes checked in verify() must
// equal those it reads.
static_assert(publicKeySize == crypto_sign_PUBLICKEYBYTES);
static_assert(signatureSize == crypto_sign_BYTES);

bool verify(QByteArrayView message, QByteArrayView signature, QByteArrayView publicKey)
{
    if (signature.size() != signatureSize || publicKey.size() != publicKeySize)
        return false;
    // Safe to call repeatedly; fails only when the system cannot supply randomness.
    if (sodium_init() < 0)
        return false;
    const auto* data = reinterpret_cast<const unsigned char*>(message.data());
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()), data,
                                       static_cast<unsigned long long>(message.size()),
                                       reinterpret_cast<const unsigned char*>(publicKey.data())) == 0;
}

} // namespace Ed25519
