#pragma once

#include "store/userdefaults.h"

#include <QVariantMap>

// User defaults held in memory, for tests of the core.
class MemoryDefaults final : public UserDefaults
{
    Q_OBJECT
public:
    QVariant object(const QString& key) const override { return values.value(key); }
    void setObject(const QString& key, const QVariant& value) override;
    void removeObject(const QString& key) override;
    QString keepUnreadable(const QString& key) override;

    QVariantMap values;
    QVariantMap keptUnreadable;
    int writes = 0;
};
