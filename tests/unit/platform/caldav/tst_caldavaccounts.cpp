/*
 * Checks that CalDavAccounts keeps accounts and their lists intact across a save and a fresh read,
 * gives each list a usable folder name, refuses dangerous names found in the file, and keeps the
 * file private. A typical test fills a CalDavAccount, stores it with put and opens a second
 * CalDavAccounts on the same path to see what was really written. Most tests share one temporary
 * folder and run in the order they are declared. That order matters: the test that writes the JSON
 * by hand needs the config folder that an earlier put created.
 */
#include "caldavaccounts.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {

// Returns the permission bits with the setuid, setgid and sticky bits, so a comparison with 0600
// also demands that those three are off. A path that cannot be examined gives -1, which equals no
// expected mode.
int modeOf(const QString& path)
{
    // The word struct is needed because stat is also the name of a function; the empty braces zero
    // the fields.
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

} // namespace

// The accounts file as the app writes it and reads it back.
class TestCalDavAccounts : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    QString accountsPath() const
    {
        return dir.filePath(QStringLiteral("config/brisvale-reminder/caldav-accounts.json"));
    }

private Q_SLOTS:
    void everyListFolderSurvivesARereading_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("list");
        QTest::newRow("short") << "bob"
                               << "https://dav.example.org/bob/tasks/";
        QTest::newRow("user with a UUID list") << "alice@example.org"
                                               << "https://dav.example.org/calendars/alice@example.org/"
                                                  "6f1c2a4e-93b7-4d2e-b0a1-7c5e9d3f2b18/";
        // Both names have 300 characters, more than the 255 bytes common file systems allow, so
        // the folder name cannot simply repeat them.
        QTest::newRow("names beyond any file name")
            << QString(300, u'u') << "https://dav.example.org/" + QString(300, u'l') + "/";
        // A space, a letter outside ASCII and encoded slashes: decoded, the last part of the
        // address would read ../../etc and climb out of the root.
        QTest::newRow("unsafe characters") << "ana maría"
                                           << "https://dav.example.org/dav/..%2F..%2Fetc/";
    }

    void everyListFolderSurvivesARereading()
    {
        QFETCH(QString, user);
        QFETCH(QString, list);
        const QString root = dir.filePath(QStringLiteral("reminders"));
        CalDavAccounts accounts(accountsPath(), root);
        CalDavAccount account;
        account.server = QUrl(QStringLiteral("https://dav.example.org/"));
        account.user = user;
        account.id = CalDavAccounts::accountId(account.server, user);
        const QUrl url(list);
        const QString folder = accounts.newFolderName(account, url);
        QVERIFY2(folder.size() <= 80, qPrintable(folder));
        // \A and \z tie the pattern to the whole name. With $ in place of \z a line break at the
        // end would slip through.
        QVERIFY2(QRegularExpression(QStringLiteral("\\A[A-Za-z0-9@._-]+\\z")).match(folder).hasMatch(),
                 qPrintable(folder));
        // The pattern allows dots, so a leading one is ruled out separately; it would make the
        // folder hidden, or even "..".
        QVERIFY(!folder.startsWith(u'.'));
        // The same name at every sign-in.
        QCOMPARE(accounts.newFolderName(account, url), folder);
        account.lists.append({url, QStringLiteral("Tasks"), folder, true});
        QCOMPARE(accounts.put(account), QString());

        // A second object on the same path knows only what put wrote to disk, so finding the
        // account here proves it was saved.
        CalDavAccounts reread(accountsPath(), root);
        const std::optional<CalDavAccount> back = reread.account(account.id);
        QVERIFY(back);
        QCOMPARE(back->lists.size(), 1);
        QCOMPARE(back->lists.constFirst().folder, folder);
        // The accounts file is shared by the data rows, so each takes its account out again.
        QCOMPARE(reread.remove(account.id), QString());
    }

    void longNamesThatStartAlikeStayApart()
    {
        CalDavAccounts accounts(accountsPath(), dir.filePath(QStringLiteral("reminders")));
        CalDavAccount account;
        account.server = QUrl(QStringLiteral("https://dav.example.org/"));
        account.user = QStringLiteral("alice@example.org");
        // The last part of both addresses begins with the same 90 letters. Cutting names at 80
        // characters would give both lists one folder and mix their items, so the name has to
        // depend on the whole address.
        const QString stem =
            QStringLiteral("https://dav.example.org/calendars/alice@example.org/") + QString(90, u'x');
        QVERIFY(accounts.newFolderName(account, QUrl(stem + QStringLiteral("-one/"))) !=
                accounts.newFolderName(account, QUrl(stem + QStringLiteral("-two/"))));
    }

    void folderNamesReachingOutsideAreNotRead_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("parent") << "..";
        QTest::newRow("path") << "../elsewhere";
        QTest::newRow("hidden") << ".config";
        QTest::newRow("absolute") << "/etc";
        QTest::newRow("empty") << "";
        // newFolderName stays within 80 characters, so a name this long did not come from it.
        QTest::newRow("too long") << QString(201, u'a');
    }

    void folderNamesReachingOutsideAreNotRead()
    {
        QFETCH(QString, folder);
        // Written by hand because newFolderName would never produce such folders. The address and
        // name are valid, which leaves the folder as the only reason to drop the list.
        const QJsonObject list{{QStringLiteral("url"), QStringLiteral("https://dav.example.org/bob/tasks/")},
                               {QStringLiteral("name"), QStringLiteral("Tasks")},
                               {QStringLiteral("folder"), folder}};
        const QJsonObject account{{QStringLiteral("server"), QStringLiteral("https://dav.example.org/")},
                                  {QStringLiteral("user"), QStringLiteral("bob")},
                                  {QStringLiteral("lists"), QJsonArray{list}}};
        QFile file(accountsPath());
        // Opening a file does not create its folders; they exist because
        // everyListFolderSurvivesARereading has stored an account here before.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(QJsonObject{{QStringLiteral("accounts"), QJsonArray{account}}}).toJson());
        file.close();
        CalDavAccounts accounts(accountsPath(), dir.filePath(QStringLiteral("reminders")));
        // A bad folder costs only the list: the account itself is still read.
        QCOMPARE(accounts.accounts().size(), 1);
        QVERIFY(accounts.accounts().constFirst().lists.isEmpty());
    }

    void theFileIsTheUsersAlone()
    {
        // With this mask new files would normally get 0644 and new folders 0755, so the 0600 and
        // 0700 expected below can only come from the code under test. The mask holds for the whole
        // process and is put back at the end.
        const mode_t before = ::umask(022);
        // A folder of its own, because in the shared one the config folders already exist and
        // their modes would say nothing about how put creates them.
        QTemporaryDir fresh;
        const QString path = fresh.filePath(QStringLiteral("config/brisvale-reminder/caldav-accounts.json"));
        CalDavAccounts accounts(path, fresh.filePath(QStringLiteral("reminders")));
        CalDavAccount account;
        account.server = QUrl(QStringLiteral("https://dav.example.org/"));
        account.user = QStringLiteral("bob");
        account.id = CalDavAccounts::accountId(account.server, account.user);
        QCOMPARE(accounts.put(account), QString());
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(modeOf(fresh.filePath(QStringLiteral("config/brisvale-reminder"))), 0700);
        QCOMPARE(modeOf(fresh.filePath(QStringLiteral("config"))), 0700);
        // A file an earlier version left readable to all is replaced by a private one.
        ::chmod(QFile::encodeName(path).constData(), 0644);
        // Any change that saves the accounts will do here; this one makes the class write the file
        // again.
        QCOMPARE(accounts.setSignInFailed(account.id, true), QString());
        QCOMPARE(modeOf(path), 0600);
        ::umask(before);
    }
};

QTEST_GUILESS_MAIN(TestCalDavAccounts)
#include "tst_caldavaccounts.moc"
