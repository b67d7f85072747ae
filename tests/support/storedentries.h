#pragma once

#include <QJsonArray>
#include <QString>

// The list as a defaults file at path holds it: the JSON inside its "entries" data value, or an
// empty array when the file or the value is missing.
QJsonArray storedEntries(const QString& path);
