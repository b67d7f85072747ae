/*
 * Holds the list of CalDAV accounts in memory and mirrors it in a JSON file. reload replaces the
 * list from the file, and put, remove and setSignInFailed change it and then write it out through
 * save, which emits changed once the file is written. The helpers at the top turn user, server and
 * list names into folder names that are fit for the disk, and check the names that come back from
 * the file.
 */
#include "caldavaccounts.h"

#include "atomicfile.h"
#include "xdgfolders.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// Leaves room for the sync state's ".json" and a "-2" within the usual 255-byte file name.
constexpr qsizetype maxFolderName = 200;
// Well under maxFolderName, so a shortened name with a number added by newFolderName still passes
// validFolderName on the next reload.
constexpr qsizetype shortenedFolderName = 80;

// The accounts file and the sync state name the folder: user, server and list in a
// form that is safe as a file name, and shortened where long.
QString folderPart(const QString& text)
{
    // A run of other characters becomes a single underscore, so "my  list/2" gives "my_list_2".
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9@._-]+"));
    QString part = text;
    part.replace(unsafe, QStringLiteral("_"));
    // Leading dots would make a hidden folder, or "." and "..". Text made only of dots comes out
    // empty, which newFolderName can take because it puts a prefix in front.
    while (part.startsWith(u'.'))
        part.remove(0, 1);
    return part;
}

bool validFolderName(const QString& name)
{
    // The anchors cover the whole string; a plain $ would also accept a name ending in a line
    // break. With no slash in the set and no leading dot, the name stays one level below the root.
    static const QRegularExpression valid(QStringLiteral("\\A[A-Za-z0-9@._-]+\\z"));
    return !name.isEmpty() && name.size() <= maxFolderName && !name.startsWith(u'.') &&
           valid.match(name).hasMatch();
}

// A long name keeps its start, readable, and ends in a hash of the whole, so it stays the same
// at every sign-in and two long names that start alike still differ.
QString shortened(const QString& name)
{
    if (name.size() <= shortenedFolderName)
        return name;
    const QByteArray hash = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex();
    // The 17 are the dash and 16 hex digits. A name of 100 characters keeps its first 63, and 63 +
    // 1 + 16 gives 80 again.
    return name.left(shortenedFolderName - 17) + u'-' + QString::fromLatin1(hash.left(16));
}

} // namespace

QString CalDavAccount::label() const
{
    return user + u'@' + server.host();
}

CalDavAccounts::CalDavAccounts(const QString& filePath, const QString& remindersRoot, QObject* parent)
    : QObject(parent), m_path(filePath), m_root(remindersRoot)
{
    reload();
}

QString CalDavAccounts::defaultPath()
{
    return XdgFolders::appConfigFolder() + QStringLiteral("/caldav-accounts.json");
}

QString CalDavAccounts::accountId(const QUrl& server, const QString& user)
{
    return user + u'@' + server.toString(QUrl::FullyEncoded);
}

// Read from disk at each call, so an edited file counts from the next round or sign-in on. When
// the file does not exist the list is empty.
QList<QSslCertificate> CalDavAccounts::extraCaCertificates() const
{
    return QSslCertificate::fromPath(QFileInfo(m_path).path() + QStringLiteral("/caldav-certificates.pem"),
                                     QSsl::Pem);
}

// A missing file means no accounts and is no error. A file that cannot be opened or parsed leaves
// the accounts in memory as they were, since the new list is built aside and swapped in only at
// the end.
QString CalDavAccounts::reload()
{
    QFile file(m_path);
    if (!file.exists()) {
        m_accounts.clear();
        return QString();
    }
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        return error.errorString();
    QList<CalDavAccount> accounts;
    for (const QJsonValue& value : document.object().value(QLatin1String("accounts")).toArray()) {
        const QJsonObject o = value.toObject();
        CalDavAccount account;
        account.server = QUrl(o.value(QLatin1String("server")).toString());
        account.user = o.value(QLatin1String("user")).toString();
        // Derived, not read, so the id cannot disagree with the server and user beside it.
        account.id = accountId(account.server, account.user);
        account.signInFailed = o.value(QLatin1String("signInFailed")).toBool();
        for (const QJsonValue& listValue : o.value(QLatin1String("lists")).toArray()) {
            const QJsonObject l = listValue.toObject();
            CalDavList list;
            list.url = QUrl(l.value(QLatin1String("url")).toString());
            list.name = l.value(QLatin1String("name")).toString();
            list.folder = l.value(QLatin1String("folder")).toString();
            // An entry without this key counts as writable, the same default as in CalDavList.
            list.writable = l.value(QLatin1String("writable")).toBool(true);
            // A folder name from the file must not reach outside the reminders root.
            if (list.url.isValid() && validFolderName(list.folder))
                account.lists.append(list);
        }
        if (account.server.isValid() && !account.user.isEmpty())
            accounts.append(account);
    }
    m_accounts = accounts;
    Q_EMIT changed();
    return QString();
}

std::optional<CalDavAccount> CalDavAccounts::account(const QString& id) const
{
    for (const CalDavAccount& account : m_accounts)
        if (account.id == id)
            return account;
    return std::nullopt;
}

std::optional<std::pair<CalDavAccount, CalDavList>> CalDavAccounts::listOfFolder(const QString& folder) const
{
    for (const CalDavAccount& account : m_accounts)
        for (const CalDavList& list : account.lists)
            if (list.folder == folder)
                return std::pair(account, list);
    return std::nullopt;
}

QString CalDavAccounts::newFolderName(const CalDavAccount& account, const QUrl& list) const
{
    const QString last = list.path(QUrl::FullyDecoded).section(u'/', -2, -2);
    const QString stem =
        shortened(QStringLiteral("caldav-") + folderPart(account.label()) + u'-' + folderPart(last));
    QString name = stem;
    for (int n = 2;; ++n) {
        // A folder on disk counts as taken even when no account lists it, because removed accounts
        // leave theirs behind and a new list must not mix with those entries. The names tried are
        // the stem, then "-2", "-3" and so on.
        bool taken = QFileInfo::exists(m_root + u'/' + name);
        for (const CalDavAccount& other : m_accounts)
            for (const CalDavList& known : other.lists)
                taken = taken || (known.folder == name && known.url != list);
        if (!taken)
            return name;
        name = stem + u'-' + QString::number(n);
    }
}

// Replaces the whole entry with the same id, lists and signInFailed included, so a caller changing
// one detail has to start from a full copy.
QString CalDavAccounts::put(const CalDavAccount& account)
{
    bool replaced = false;
    for (CalDavAccount& known : m_accounts) {
        if (known.id == account.id) {
            known = account;
            replaced = true;
        }
    }
    if (!replaced)
        m_accounts.append(account);
    return save();
}

QString CalDavAccounts::remove(const QString& id)
{
    m_accounts.removeIf([&id](const CalDavAccount& account) { return account.id == id; });
    return save();
}

QString CalDavAccounts::setSignInFailed(const QString& id, bool failed)
{
    for (CalDavAccount& account : m_accounts)
        if (account.id == id)
            account.signInFailed = failed;
    return save();
}

// The id is left out because reload derives it. The server is written in the same fully encoded
// form that accountId uses, so the id comes out equal after a restart.
QString CalDavAccounts::save()
{
    QJsonArray accounts;
    for (const CalDavAccount& account : std::as_const(m_accounts)) {
        QJsonArray lists;
        for (const CalDavList& list : account.lists)
            lists.append(QJsonObject{{QLatin1String("url"), list.url.toString(QUrl::FullyEncoded)},
                                     {QLatin1String("name"), list.name},
                                     {QLatin1String("folder"), list.folder},
                                     {QLatin1String("writable"), list.writable}});
        accounts.append(QJsonObject{{QLatin1String("server"), account.server.toString(QUrl::FullyEncoded)},
                                    {QLatin1String("user"), account.user},
                                    {QLatin1String("signInFailed"), account.signInFailed},
                                    {QLatin1String("lists"), lists}});
    }
    const QByteArray text = QJsonDocument(QJsonObject{{QLatin1String("accounts"), accounts}}).toJson();
    // The user's alone, also when an earlier version left it readable to others; a link is followed.
    constexpr AtomicFile::Options accountsFile{0600, false, true, true};
    if (QString error; !AtomicFile::write(m_path, text, &error, accountsFile))
        return error;
    Q_EMIT changed();
    return QString();
}
