/*
 * Checks the making and checking of a private folder inside a shared one. PrivateFolder::make and
 * PrivateFolder::check both return a text naming the problem, empty when there is none, and check
 * also tells through its second argument whether the folder is missing. One data-driven test puts
 * something unsuitable at the path first and expects both calls to refuse it with the same words.
 */
#include "filelimits.h"
#include "privatefolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

// A folder of one user's in a folder every user writes to: made private, and refused when someone
// else made the name first.
class TestPrivateFolder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void madeWhenMissing()
    {
        QTemporaryDir shared;
        const QString path = shared.filePath("app-1000");
        QCOMPARE(PrivateFolder::make(path), QString());
        struct stat status = {};
        // Looks at the name itself, so a link to a folder would not pass as a folder.
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &status), 0);
        QVERIFY(S_ISDIR(status.st_mode));
        QCOMPARE(status.st_mode & 0777, 0700u);
        // A second start finds it and takes it.
        QCOMPARE(PrivateFolder::make(path), QString());
        // Starts at the opposite of the expected answer, so the check passes only if the call
        // really sets it.
        bool missing = true;
        QCOMPARE(PrivateFolder::check(path, &missing), QString());
        QVERIFY(!missing);
    }

    void missingIsNotAProblemForCheck()
    {
        QTemporaryDir shared;
        bool missing = false;
        QCOMPARE(PrivateFolder::check(shared.filePath("app-1000"), &missing), QString());
        QVERIFY(missing);
    }

    void plantedOnesAreRefused_data()
    {
        QTest::addColumn<QString>("planted");
        // A part of the message, which in full begins with the path.
        QTest::addColumn<QString>("says");
        QTest::newRow("link to a folder of ours") << "link"
                                                  << "is a symbolic link";
        QTest::newRow("dangling link") << "dangling"
                                       << "is a symbolic link";
        QTest::newRow("a plain file") << "file"
                                      << "is not a folder";
        QTest::newRow("other users may write") << "0777"
                                               << "can be written by other users";
        QTest::newRow("the group may write") << "0770"
                                             << "can be written by other users";
        QTest::newRow("another user's") << "foreign"
                                        << "belongs to another user";
    }

    void plantedOnesAreRefused()
    {
        QFETCH(QString, planted);
        QFETCH(QString, says);
        QTemporaryDir shared;
        QString path = shared.filePath("app-1000");
        const QByteArray name = QFile::encodeName(path);
        if (planted == "link" || planted == "dangling") {
            QVERIFY(QDir().mkdir(shared.filePath("target")));
            // Both cases plant a link. Only the one to "target" leads to a folder that exists,
            // which shows that a good target doesn't make a link acceptable.
            const QString target = shared.filePath(planted == "link" ? "target" : "nowhere");
            QCOMPARE(::symlink(QFile::encodeName(target).constData(), name.constData()), 0);
        } else if (planted == "file") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (planted == "foreign") {
            // As root, a folder handed to "nobody"; otherwise one of root's.
            if (::geteuid() == 0) {
                QCOMPARE(::mkdir(name.constData(), 0700), 0);
                QCOMPARE(::chown(name.constData(), unprivilegedUserId(), unprivilegedGroupId()), 0);
            } else {
                // Without root a folder can't be given away, so this case uses one that belongs to
                // root already. It exists on each system, and the call is expected to refuse it.
                path = QStringLiteral("/");
            }
        } else {
            QCOMPARE(::mkdir(name.constData(), 0700), 0);
            // Set in a second step because mkdir applies the umask: with 022, a requested 0777
            // would become 0755 and lose the write bits this case is about. The row's text is read
            // as octal.
            QCOMPARE(::chmod(name.constData(), planted.toUInt(nullptr, 8)), 0);
        }
        const QString problem = PrivateFolder::make(path);
        QVERIFY2(problem.startsWith(path + u' ') && problem.contains(says), qPrintable(problem));
        bool missing = true;
        // Asking again must give the same text, so the refused call has not altered what was
        // planted.
        QCOMPARE(PrivateFolder::check(path, &missing), problem);
        QVERIFY(!missing);
        // Making a folder through the link would have created its target, so the target must still
        // be absent.
        if (planted == "dangling")
            QVERIFY(!QFile::exists(shared.filePath("nowhere")));
    }
};

QTEST_GUILESS_MAIN(TestPrivateFolder)
#include "tst_privatefolder.moc"
