#pragma once

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <optional>

// One server list of an account, mirrored into a local vdir folder of its own.
struct CalDavList
{
    QUrl url;
    QString name;
    QString folder; // folder name under the reminders root, also the list's identifier there
    bool writable = true;
};

struct CalDavAccount
{
    QString id; // "user@server address", also the keyring entry's name
    QUrl server;
    QString user;
    QList<CalDavList> lists;
    bool signInFailed = false; // no rounds until the user signs in again

    // How the account is named to the user: "alice@dav.example.org".
    QString label() const;
};

// The accounts, kept in a file of their own beside the preferences. It never holds a password.
class CalDavAccounts : public QObject
{
    Q_OBJECT
public:
    CalDavAccounts(const QString& filePath, const QString& remindersRoot, QObject* parent = nullptr);

    // $XDG_CONFIG_HOME/brisvale-reminder/caldav-accounts.json
    static QString defaultPath();
    static QString accountId(const QUrl& server, const QString& user);
    // Certificate authorities the user trusts for their own servers besides the system's: the PEM
    // file caldav-certificates.pem beside the accounts file. Certificates are still verified.
    QList<QSslCertificate> extraCaCertificates() const;

    // Reads the file again (another process may have changed it); "" or why it could not.
    QString reload();
    QList<CalDavAccount> accounts() const { return m_accounts; }
    std::optional<CalDavAccount> account(const QString& id) const;
    // The account and list whose local folder this is.
    std::optional<std::pair<CalDavAccount, CalDavList>> listOfFolder(const QString& folder) const;
    QString remindersRoot() const { return m_root; }

    // A folder name for a new list of the account, not used by any other list.
    QString newFolderName(const CalDavAccount& account, const QUrl& list) const;

    // Each returns "" on success or why the file could not be written.
    QString put(const CalDavAccount& account);
    QString remove(const QString& id);
    QString setSignInFailed(const QString& id, bool failed);

Q_SIGNALS:
    void changed();

private:
    QString save();

    QString m_path;
    QString m_root;
    QList<CalDavAccount> m_accounts;
};
