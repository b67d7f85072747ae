#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <optional>

// The XML property list format: dict, array, string, real, integer, true, false, data, date.
namespace PlistFormat {

QByteArray write(const QVariantMap& root);

struct ReadResult
{
    std::optional<QVariantMap> root; // set when the document parsed
    QString error;
};
// The document's top level must be a dictionary.
ReadResult read(const QByteArray& xml);

} // namespace PlistFormat
