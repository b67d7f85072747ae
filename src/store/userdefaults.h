#pragma once

#include <QObject>
#include <QVariant>

// The typed key-value store that holds the entry list and the settings. Values keep their
// types: QByteArray (data), bool, double (real), qint64 (integer), QString, QDateTime (date),
// QVariantList (array) and QVariantMap (dictionary). An absent key reads as an invalid QVariant.
class UserDefaults : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QVariant object(const QString& key) const = 0;
    virtual void setObject(const QString& key, const QVariant& value) = 0;
    virtual void removeObject(const QString& key) = 0;

    // The stored value of key could not be read by its reader: keep a copy of it somewhere
    // safe before a later write replaces it. Says where, or "" when nothing was kept.
    virtual QString keepUnreadable(const QString& key) = 0;

Q_SIGNALS:
    void changed(const QString& key);
    // The values could not be written; they stay in memory and writing is tried again later.
    // error is the system's description of the failure.
    void writeFailed(const QString& error);
    // A write succeeded after writeFailed: what is stored matches the values again.
    void writeRecovered();
};
