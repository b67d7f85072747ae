// The update feed. The first byte chooses: the bytes as a whole document (the signature line
// and its check), or the rest as a body signed with the fuzzer's own key, so the parser behind
// the signature check is reached too.
#include "ed25519.h"
#include "updatefeed.h"

#include <cstdint>
#include <sodium.h>

namespace {

struct Key
{
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    Key()
    {
        unsigned char seed[crypto_sign_SEEDBYTES] = {7};
        if (sodium_init() < 0)
            std::abort();
        crypto_sign_seed_keypair(publicKey, secretKey, seed);
    }
};

QByteArray signedDocument(const Key& key, const QByteArray& body)
{
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(body.constData()),
                         static_cast<unsigned long long>(body.size()), key.secretKey);
    return QByteArray(SignedFeed::magic) + ' ' +
           QByteArray(reinterpret_cast<const char*>(signature), sizeof signature).toBase64() + '\n' + body;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Key key;
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const QByteArray document = data[0] & 1 ? signedDocument(key, rest) : rest;
    const QByteArrayView publicKey(reinterpret_cast<const char*>(key.publicKey), sizeof key.publicKey);
    const SignedFeed::Reading reading = SignedFeed::read(document, publicKey);
    if (reading.feed && (reading.problem != SignedFeed::Problem::None || reading.feed->size < 1 ||
                         reading.feed->download.scheme() != u"https"))
        std::abort();
    return 0;
}
