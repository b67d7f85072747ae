#pragma once

#include <QObject>
#include <QString>
#include <functional>

// The passwords of the CalDAV accounts, in the desktop's keyring (the Secret Service). Nothing is
// ever written anywhere else: without a keyring an account cannot be added.
class AccountKeyring : public QObject
{
    Q_OBJECT
public:
    static inline const QString service = QStringLiteral("brisvale-reminder CalDAV");

    using QObject::QObject;

    // Each completion runs later, from the event loop; error is "" on success, otherwise the
    // keyring's own reason.
    void store(const QString& account, const QString& password,
               std::function<void(const QString& error)> done);
    void read(const QString& account,
              std::function<void(const QString& password, const QString& error)> done);
    void remove(const QString& account, std::function<void(const QString& error)> done);

    // The same, waiting for the answer; for the command line.
    QString storeAndWait(const QString& account, const QString& password);
    QString removeAndWait(const QString& account);
};
