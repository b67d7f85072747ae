/*
 * Writes files through AtomicFile in temporary folders, then reads content, permission bits, links
 * and leftover files back from the disk. The three option sets are compared by what they do with
 * an existing file's mode, with missing folders and with symbolic links. Each test has its own
 * folder, but all share the process's umask, which is set before the first one runs. The batch
 * test also lowers the file-size limit for a moment to make a write fail halfway.
 */
#include "atomicfile.h"
#include "filelimits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {

// Gives the permission bits without the file type, or -1 on failure, which no expected mode
// equals. lstat looks at a link itself and does not follow it.
int modeOf(const QString& path)
{
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? static_cast<int>(info.st_mode & 07777)
                                                                    : -1;
}

} // namespace

// What each kind of file keeps of the one it replaces, and what is made for it.
class TestAtomicFile : public QObject
{
    Q_OBJECT
    static QByteArray content(const QString& path)
    {
        QFile file(path);
        // A text of its own keeps a file that cannot be opened from passing for an empty one.
        if (!file.open(QIODevice::ReadOnly))
            return "(unreadable)";
        return file.readAll();
    }

private Q_SLOTS:
    // Qt Test calls this before the other slots. The umask decides the mode of new files: 0666
    // without the bits of 022 is 0644, which the user file row expects.
    void initTestCase() { ::umask(022); }

    void modes_data()
    {
        // An index into the options array in modes(), so the rows and that array must keep the
        // same order.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("newMode");
        QTest::addColumn<int>("keptMode"); // of a file that was 0640
        // Private data goes back to 0600 even if the old file had been opened up to 0640; the
        // other two kinds keep what they find.
        QTest::newRow("private data") << 0 << 0600 << 0600;
        QTest::newRow("shared item") << 1 << 0600 << 0640;
        QTest::newRow("user file") << 2 << 0644 << 0640;
    }

    void modes()
    {
        QFETCH(int, kind);
        QFETCH(int, newMode);
        QFETCH(int, keptMode);
        const AtomicFile::Options options[] = {AtomicFile::privateData, AtomicFile::sharedItem,
                                               AtomicFile::userFile};
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file"));
        QVERIFY(AtomicFile::write(path, "one", nullptr, options[kind]));
        QCOMPARE(modeOf(path), newMode);
        // 0640 is neither of the modes given to new files, so a kept mode cannot be mistaken for a
        // fresh one.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
        QVERIFY(AtomicFile::write(path, "two", nullptr, options[kind]));
        QCOMPARE(modeOf(path), keptMode);
        QCOMPARE(content(path), QByteArray("two"));
        // Hidden files are listed too, so a temporary file left behind under a dotted name would
        // show.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("file")});
    }

    void missingFolders()
    {
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a/b/file"));
        QString error;
        // A shared item does not create folders: the write fails and not even the outer one is
        // made.
        QVERIFY(!AtomicFile::write(path, "x", &error, AtomicFile::sharedItem));
        QCOMPARE(error, QStringLiteral("No such file or directory"));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("a"))));
        // Private data creates the whole missing path, each folder open to its owner only.
        QVERIFY(AtomicFile::write(path, "x", &error, AtomicFile::privateData));
        QCOMPARE(modeOf(dir.filePath(QStringLiteral("a"))), 0700);
        QCOMPARE(modeOf(dir.filePath(QStringLiteral("a/b"))), 0700);
    }

    void aUserFileIsWrittenThroughItsLink()
    {
        const QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("kept"));
        const QString link = dir.filePath(QStringLiteral("link"));
        QVERIFY(AtomicFile::write(target, "old", nullptr, AtomicFile::userFile));
        QVERIFY(QFile::link(target, link));
        QVERIFY(AtomicFile::write(link, "new", nullptr, AtomicFile::userFile));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(content(target), QByteArray("new"));

        // Private data replaces the link itself.
        QVERIFY(AtomicFile::write(link, "own", nullptr, AtomicFile::privateData));
        QVERIFY(!QFileInfo(link).isSymLink());
        // The target still holds the earlier text, which shows that the last write did not go
        // through the link.
        QCOMPARE(content(target), QByteArray("new"));
    }

    // A batch writes every file it can and keeps the old content of every one it cannot.
    void aBatchKeepsWhatFailsAsItWas()
    {
        const QTemporaryDir dir;
        const QString kept = dir.filePath(QStringLiteral("kept"));
        QVERIFY(AtomicFile::write(kept, "old", nullptr, AtomicFile::sharedItem));
        QList<AtomicFile::BatchFile> files = {
            {kept, "new", QString()},
            {dir.filePath(QStringLiteral("missing/file")), "x", QString()},
            {dir.filePath(QStringLiteral("fresh")), "fresh", QString()},
        };
        // Each entry's error is set in the list itself and stays empty on success. The failure in
        // the middle does not stop the third file.
        AtomicFile::writeAll(files, AtomicFile::sharedItem);
        QCOMPARE(files.at(0).error, QString());
        QCOMPARE(files.at(1).error, QStringLiteral("No such file or directory"));
        QCOMPARE(files.at(2).error, QString());
        QCOMPARE(content(kept), QByteArray("new"));
        QCOMPARE(content(dir.filePath(QStringLiteral("fresh"))), QByteArray("fresh"));
        QCOMPARE(modeOf(dir.filePath(QStringLiteral("fresh"))), 0600);

        // Past the file-size limit, as on a full disk: nothing is replaced, no temporary file stays.
        files = {{kept, QByteArray(4096, 'n'), QString()},
                 {dir.filePath(QStringLiteral("small")), "s", QString()}};
        {
            // The block ends the limit before the checks run. 4096 bytes exceed 1024, while the
            // single byte of the second file fits.
            const FileSizeLimit limit(1024);
            AtomicFile::writeAll(files, AtomicFile::sharedItem);
        }
        QCOMPARE(files.at(0).error, QStringLiteral("File too large"));
        QCOMPARE(files.at(1).error, QString());
        QCOMPARE(content(kept), QByteArray("new"));
        // The names come sorted. The extra parentheses keep the commas inside the braces from
        // splitting the macro's arguments.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("fresh"), QStringLiteral("kept"), QStringLiteral("small")}));
    }
};

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
