/*
 * Holds values in a map; each set or remove counts as a write and emits changed, even when the
 * stored value stays the same.
 */
#include "memorydefaults.h"

void MemoryDefaults::setObject(const QString& key, const QVariant& value)
{
    values.insert(key, value);
    ++writes;
    Q_EMIT changed(key);
}

void MemoryDefaults::removeObject(const QString& key)
{
    values.remove(key);
    ++writes;
    Q_EMIT changed(key);
}

QString MemoryDefaults::keepUnreadable(const QString& key)
{
    if (!values.contains(key))
        return QString();
    keptUnreadable.insert(key, values.value(key));
    return QStringLiteral("memory:") + key;
}
