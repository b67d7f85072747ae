#pragma once

#include <QByteArrayView>

namespace Ed25519 {

inline constexpr qsizetype publicKeySize = 32;
inline constexpr qsizetype signatureSize = 64;

// True only when signature is a valid Ed25519 signature of message under publicKey; keys and
// signatures of the wrong length are simply invalid.
bool verify(QByteArrayView message, QByteArrayView signature, QByteArrayView publicKey);

} // namespace Ed25519
