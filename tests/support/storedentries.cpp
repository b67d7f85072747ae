/*
 * Reads a property list file and parses the bytes under "entries" as JSON; content that does not
 * parse gives an empty array.
 */
#include "storedentries.h"

#include "plistformat.h"

#include <QFile>
#include <QJsonDocument>

QJsonArray storedEntries(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const PlistFormat::ReadResult read = PlistFormat::read(file.readAll());
    return read.root
               ? QJsonDocument::fromJson(read.root->value(QStringLiteral("entries")).toByteArray()).array()
               : QJsonArray();
}
