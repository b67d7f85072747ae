/*
 * Checks length, alphabet and padding by hand before Qt decodes, so only fully padded standard
 * Base64 gets through; empty text yields an empty array.
 */
#include "strictbase64.h"

std::optional<QByteArray> decodeStrictBase64(QStringView text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    qsizetype padding = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'=') {
            ++padding;
            continue;
        }
        const bool inAlphabet = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                                (c >= u'0' && c <= u'9') || c == u'+' || c == u'/';
        // Padding only at the very end.
        if (!inAlphabet || padding > 0)
            return std::nullopt;
    }
    // "TQ==" passes, while "T===" has a valid length but too much padding.
    if (padding > 2)
        return std::nullopt;
    // Everything is ASCII by now, so toLatin1() cannot alter a character.
    const auto result = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    return result.decoded;
}
