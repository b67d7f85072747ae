#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Standard Base64 as the plain decoder of the signing key's home platform reads it: the padded
// alphabet only, no whitespace, no line breaks, no URL-safe letters, nothing missing.
std::optional<QByteArray> decodeStrictBase64(QStringView text);
