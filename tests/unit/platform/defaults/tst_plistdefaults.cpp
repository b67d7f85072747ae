/*
 * Checks a settings store that keeps typed values in an XML property list, both alone and
 * underneath an EntryStore. Many tests change values through one PlistDefaults and then open the
 * same path with a new one, or read the raw bytes, so they judge the file and not the writer's
 * memory. The rest feed in damaged documents, make saving fail through a size limit, a blocked
 * path or a folder without write permission, and look at file modes. Each test that touches files
 * works in its own temporary folder, so only the process environment carries over from one test to
 * the next.
 */
#include "filelimits.h"
#include "l10n/l10n.h"
#include "manualclock.h"
#include "plistdefaults.h"
#include "plistformat.h"
#include "recordingnotificationcenter.h"
#include "store/entrylistcodec.h"
#include "store/entrystore.h"
#include "store/preferences.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Gives an empty array when the file can't be opened, just as for a file with no bytes, so a
// missing file shows up only where the expected content isn't empty.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces whatever the file held. The QFile closes on return, so the bytes are out of its buffer
// before the code under test opens the same path.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Follows symbolic links. The mask drops the file type and keeps the permission, setuid, setgid
// and sticky bits, so a regular file with mode 0100600 gives 0600. A failed stat gives -1, which
// equals no real mode.
int modeOf(const QString& path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Opens the path afresh, so the count is that of the saved list. A list that can't be decoded
// gives -1, which stays distinct from 0 for a valid empty list.
qsizetype storedEntryCount(const QString& path)
{
    const PlistDefaults stored(path);
    const auto entries = EntryListCodec::decode(stored.object("entries").toByteArray());
    return entries ? entries->size() : -1;
}

// A store over real defaults, as the app makes it.
struct StoreOverFile
{
    explicit StoreOverFile(const QString& path) : defaults(path) {}
    // The order of these members matters: they are built from top to bottom, and the later ones
    // take references to the earlier ones. The store is declared last, so it is also destroyed
    // first, while everything it refers to still exists.
    PlistDefaults defaults;
    Preferences preferences{defaults};
    L10n l10n{preferences, QStringList{"en-US"}, "en-US"};
    ManualClock clock;
    RecordingNotificationCenter center;
    EntryStore store{defaults, center, l10n, clock};
};

QVariantMap typedValues()
{
    // The length 14 takes in the literal's closing null byte: 10 bytes of JSON, then a newline,
    // 0x01, 0xff and 0x00. The sum 0.1 + 0.2 is 0.30000000000000004 as a double, so a writer that
    // rounds to fewer than 17 digits fails. Integers are given as qint64 because the type read
    // back is compared too.
    return {
        {"entries", QByteArray("[{\"id\":1}]\n\x01\xff", 14)},
        {"sync", true},
        {"countdown", false},
        {"dragScale", 0.7},
        {"precise", 0.1 + 0.2},
        {"count", qint64(-42)},
        {"uiLanguage", QString::fromUtf8("zh-Hans & <ar> \"اردو\"")},
        {"list", QVariantList{qint64(1), QStringLiteral("two"), false}},
        {"nested", QVariantMap{{"a", 1.5}}},
    };
}
} // namespace

class TestPlistDefaults : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void valuesKeepTheirTypesAcrossRuns()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("brisvale-reminder/defaults.plist");
        {
            // The inner scope destroys the writer before the second object opens the path, as if
            // the program had ended and started again.
            PlistDefaults defaults(path);
            QVERIFY(defaults.loadProblem().isEmpty());
            const QVariantMap values = typedValues();
            for (auto it = values.begin(); it != values.end(); ++it)
                defaults.setObject(it.key(), it.value());
        }
        PlistDefaults again(path);
        const QVariantMap values = typedValues();
        for (auto it = values.begin(); it != values.end(); ++it) {
            const QVariant read = again.object(it.key());
            QCOMPARE(read, it.value());
            // QVariant can call values of different numeric types equal, so an integer that came
            // back as a double might pass the comparison above. The type id has to be compared
            // separately.
            QCOMPARE(read.typeId(), it.value().typeId());
        }
        QVERIFY(!again.object("absent").isValid());
        // The new object opens the path while this one is still alive, so the removal must reach
        // the file at once and not wait for the destructor.
        again.removeObject("sync");
        QVERIFY(!PlistDefaults(path).object("sync").isValid());
    }

    // Goes from our XML to binary and back to XML, so the text read at the end was produced wholly
    // by plistutil. The tool has to be installed: QProcess::execute gives -2 when a program can't
    // be started, which fails the test instead of skipping it.
    void anotherPlistToolReadsWhatWeWriteAndBack()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("defaults.plist");
        {
            PlistDefaults defaults(path);
            const QVariantMap values = typedValues();
            for (auto it = values.begin(); it != values.end(); ++it)
                defaults.setObject(it.key(), it.value());
        }
        const QString binary = dir.filePath("converted.bplist");
        const QString xmlAgain = dir.filePath("converted.plist");
        QCOMPARE(QProcess::execute("plistutil", {"-i", path, "-o", binary, "-f", "bin"}), 0);
        QVERIFY(readAll(binary).startsWith("bplist00"));
        QCOMPARE(QProcess::execute("plistutil", {"-i", binary, "-o", xmlAgain, "-f", "xml"}), 0);
        const PlistFormat::ReadResult result = PlistFormat::read(readAll(xmlAgain));
        QVERIFY2(result.root, qPrintable(result.error));
        QCOMPARE(*result.root, typedValues());
    }

    void readsTheXmlOtherToolsWrite()
    {
        // Packs into one document the forms our own writer need not produce: a byte order mark, a
        // doctype, a comment, character references, CDATA, base64 broken over lines, both
        // spellings of empty elements, an exponent and an integer padded with spaces.
        const QByteArray xml = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"x.dtd\">\n"
                               "<!-- written elsewhere -->\n<plist version=\"1.0\"><dict>\n"
                               "<key>a&amp;b</key><string>&lt;&#x41;&#66;&quot;<![CDATA[<raw>&]]></string>\n"
                               "<key>d</key><data>\n\tAAEC\n\t/w==\n</data>"
                               "<key>e</key><array/><key>f</key><dict></dict><key>t</key><true></true>"
                               "<key>r</key><real>-1.5e3</real><key>i</key><integer> 7 </integer>"
                               "</dict></plist>\n";
        const PlistFormat::ReadResult result = PlistFormat::read(xml);
        QVERIFY2(result.root, qPrintable(result.error));
        const QVariantMap root = *result.root;
        // The pieces join in order: the entity gives <, the hexadecimal 41 gives A, the decimal 66
        // gives B, then comes a quote, and the CDATA section adds <raw>& without its markup being
        // interpreted.
        QCOMPARE(root.value("a&b").toString(), QStringLiteral("<AB\"<raw>&"));
        QCOMPARE(root.value("d").toByteArray(), QByteArray("\x00\x01\x02\xff", 4));
        QCOMPARE(root.value("e").toList().size(), 0);
        // Looks at the type because toMap() gives an empty map for a missing key as well, which
        // would hide a dropped dictionary.
        QCOMPARE(root.value("f").typeId(), QMetaType::QVariantMap);
        QCOMPARE(root.value("t"), QVariant(true));
        QCOMPARE(root.value("r"), QVariant(-1500.0));
        QCOMPARE(root.value("i"), QVariant(qint64(7)));
    }

    // The rows break the document at different levels: its syntax, the kind of its root, the text
    // of a single value, the pairing of keys, and the depth of nesting.
    void unreadableFileIsMovedAsideNotDestroyed_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("truncated") << QByteArray(
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>sync</key>");
        // The length is passed because the constructor would otherwise stop at the leading null
        // byte and store nothing.
        QTest::newRow("not a plist") << QByteArray("\x00\x01garbage", 9);
        // Well formed, but the root has to be a dictionary, since values are looked up by key.
        QTest::newRow("array at the top") << QByteArray("<plist><array><true/></array></plist>");
        QTest::newRow("bad integer") << QByteArray(
            "<plist><dict><key>n</key><integer>4x</integer></dict></plist>");
        QTest::newRow("bad base64") << QByteArray("<plist><dict><key>d</key><data>***</data></dict></plist>");
        QTest::newRow("key without value") << QByteArray("<plist><dict><key>k</key></dict></plist>");
        QTest::newRow("unknown entity")
            << QByteArray("<plist><dict><key>k</key><string>&nbsp;</string></dict></plist>");
        QTest::newRow("mismatched end tag")
            << QByteArray("<plist><dict><key>k</key><string>x</real></dict></plist>");
        QTest::newRow("content after the root") << QByteArray("<plist><dict/></plist><dict/>");
        // A file that exists with no bytes counts as damaged, unlike a path where there is no file
        // yet.
        QTest::newRow("empty file") << QByteArray();
        // Every tag here is closed, so the depth alone must get it refused. A reader that recursed
        // once per level without a limit could use up the stack.
        QTest::newRow("50,000 nested arrays")
            << "<plist><dict><key>a</key>" + QByteArray("<array>").repeated(50000) +
                   QByteArray("</array>").repeated(50000) + "</dict></plist>";
        QTest::newRow("50,000 nested unclosed dicts")
            << "<plist><dict><key>a</key>" + QByteArray("<dict><key>k</key>").repeated(50000);
        // Both copies hold the same data, so the repeated key itself is the reason for refusal,
        // not a conflict between values.
        QTest::newRow("duplicate entries key")
            << QByteArray("<plist><dict><key>entries</key><data>W10=</data>"
                          "<key>sync</key><true/><key>entries</key><data>W10=</data></dict></plist>");
    }

    void unreadableFileIsMovedAsideNotDestroyed()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath("defaults.plist");
        QVERIFY(writeAll(path, content));
        PlistDefaults defaults(path);
        QVERIFY(!defaults.loadProblem().isEmpty());
        QVERIFY(defaults.setAsideFile().contains("defaults.plist.unreadable-"));
        QCOMPARE(readAll(defaults.setAsideFile()), content);
        QVERIFY(!defaults.object("sync").isValid());
        // The object that set the file aside must still be usable: it starts a new file at the
        // original path, and saving that must leave the copy set aside as it was.
        defaults.setObject("sync", true);
        QCOMPARE(PlistDefaults(path).object("sync"), QVariant(true));
        QCOMPARE(readAll(defaults.setAsideFile()), content);
    }

    void deeplyNestedListStartsEmptyAndIsKeptAside()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("defaults.plist");
        // The brackets are stored as a data value inside a valid property list, so the file itself
        // loads. It is the decoding of the entry list that has to refuse the depth, and the store
        // that has to keep the bytes.
        const QByteArray damaged = QByteArray(200000, '[');
        PlistDefaults(path).setObject("entries", damaged);
        StoreOverFile app(path);
        QVERIFY(app.store.items().isEmpty());
        QCOMPARE(readAll(app.store.unreadableListCopy()), damaged);
    }

    void charactersXmlCannotHoldAreLeftOut()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("defaults.plist");
        QString text = QStringLiteral("a");
        text += QChar(0);
        // The literal is split because a hexadecimal escape takes in every hex digit that follows:
        // joined to the next piece, \x01 would swallow the c.
        text += QString::fromUtf8("b\x01"
                                  "c\x1b"
                                  "\td\r\ne\u00e9\U0001F514");
        text += QChar(0xFFFF);
        text += QChar(0xD800); // unpaired surrogate
        // An ordinary character after the lone surrogate shows that only the bad unit is dropped
        // and the text behind it survives.
        text += u'z';
        {
            PlistDefaults defaults(path);
            defaults.setObject("uiLanguage", text);
            defaults.setObject(QString::fromUtf8("k\x02"
                                                 "ey"),
                               true);
        }
        // The null, 0x01, 0x1b, U+FFFF and the lone surrogate are gone. Tab, carriage return and
        // newline are the control characters XML 1.0 allows, and the bell, a valid surrogate pair,
        // stays whole.
        const QString kept = QString::fromUtf8("abc\td\r\ne\u00e9\U0001F514z");
        QCOMPARE(PlistDefaults(path).object("uiLanguage").toString(), kept);
        // The key is cleaned like the value, so what was set as k, 0x02, ey is found under "key".
        QCOMPARE(PlistDefaults(path).object("key"), QVariant(true));
        // Another reader takes the whole document.
        const QString binary = dir.filePath("converted.bplist");
        const QString xmlAgain = dir.filePath("converted.plist");
        QCOMPARE(QProcess::execute("plistutil", {"-i", path, "-o", binary, "-f", "bin"}), 0);
        QCOMPARE(QProcess::execute("plistutil", {"-i", binary, "-o", xmlAgain, "-f", "xml"}), 0);
        const PlistFormat::ReadResult result = PlistFormat::read(readAll(xmlAgain));
        QVERIFY2(result.root, qPrintable(result.error));
        // Carriage returns are taken out of both sides, so the comparison doesn't depend on how
        // the other tool treats line endings. Everything else must match.
        QCOMPARE(result.root->value("uiLanguage").toString().remove(u'\r'), QString(kept).remove(u'\r'));
    }

    void unreadableValueIsKeptBesideTheFile()
    {
        QTemporaryDir dir;
        PlistDefaults defaults(dir.filePath("defaults.plist"));
        const QByteArray damaged("[{\"id\":\"half");
        defaults.setObject("entries", damaged);
        // Writes the raw bytes of one value to a file of its own in the folder of the property
        // list and returns its path, or an empty string when the key has no value.
        const QString kept = defaults.keepUnreadable("entries");
        QVERIFY(kept.startsWith(dir.path() + "/entries.unreadable-"));
        QVERIFY(kept.endsWith(".json"));
        QCOMPARE(readAll(kept), damaged);
        QVERIFY(defaults.keepUnreadable("absent").isEmpty());
    }

    void failedWriteKeepsValuesAndTheOldFile()
    {
        QTemporaryDir dir;
        // The folder that should hold the file is a plain file: nothing can be written there.
        QVERIFY(writeAll(dir.filePath("blocked"), "x"));
        PlistDefaults defaults(dir.filePath("blocked/defaults.plist"));
        QSignalSpy failures(&defaults, &PlistDefaults::writeFailed);
        defaults.setObject("countdown", false);
        // No event loop has run since the change, so the signal must come from within setObject,
        // once for the one failed save. The new value is kept in memory all the same.
        QCOMPARE(failures.count(), 1);
        QVERIFY(!failures.at(0).at(0).toString().isEmpty());
        QCOMPARE(defaults.object("countdown"), QVariant(false));
        QCOMPARE(readAll(dir.filePath("blocked")), QByteArray("x"));
    }

    void fullDiskKeepsTheOldFileAndRetriesUntilItIsWritten()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("defaults.plist");
        StoreOverFile app(path);
        // Short enough that the 100 ms wait below leaves room for several attempts.
        app.defaults.setRetryInterval(std::chrono::milliseconds(20));
        for (const char* title : {"Tea", "Laundry", "Call back"})
            app.store.add(title, 600);
        const QByteArray before = readAll(path);
        // The saved list must already be larger than the 512 bytes allowed below, so that the
        // longer lists that follow can't fit either.
        QVERIFY(before.size() > 600);
        {
            // Writes fail past 512 bytes, as on a full disk: the new file never fits.
            FileSizeLimit full(512);
            app.store.add("Bread", 900);
            QCOMPARE(readAll(path), before);
            QCOMPARE(app.store.message(), QStringLiteral("Could not save your reminders: File too large"));
            QVERIFY(app.defaults.hasUnsavedChanges());
            // Cleared so that a message after the next change must come from that change and isn't
            // left over from the first failure.
            app.store.setMessage(QString());
            app.store.add("Post", 1200);
            QCOMPARE(readAll(path), before);
            QVERIFY(!app.store.message().isEmpty());
            QTest::qWait(100); // retries fail quietly while the disk stays full
            QCOMPARE(readAll(path), before);
            // Hidden files are listed too, so a partly written temporary file left behind by a
            // failed attempt would show up here.
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"defaults.plist"});
        }
        // Space again: the timer writes the whole list without another change, and the message goes.
        QTRY_VERIFY(!app.defaults.hasUnsavedChanges());
        // The three entries saved at first, plus the two added while writing failed.
        QCOMPARE(storedEntryCount(path), 5);
        QCOMPARE(app.store.message(), QString());
    }

    void saveFailureIsToldInTheChosenLanguage()
    {
        QTemporaryDir dir;
        StoreOverFile app(dir.filePath("defaults.plist"));
        app.preferences.setUiLanguage("fr");
        FileSizeLimit full(0);
        app.store.add("Thé", 60);
        // Only the translated beginning is compared, as the rest of the message is the reason for
        // the failure.
        QVERIFY2(app.store.message().startsWith(QString::fromUtf8("Impossible d’enregistrer vos rappels : ")),
                 qPrintable(app.store.message()));
    }

    void readOnlyFolderFailsTheSameWay()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("defaults.plist");
        PlistDefaults(path).setObject("entries", QByteArray("[]"));
        // Permission bits don't stop root from writing, so the attempt runs without privileges.
        // The folder and the file must first belong to that user, or the owner permissions set
        // below would not apply.
        QCOMPARE(
            ::chown(QFile::encodeName(dir.path()).constData(), unprivilegedUserId(), unprivilegedGroupId()),
            0);
        QCOMPARE(::chown(QFile::encodeName(path).constData(), unprivilegedUserId(), unprivilegedGroupId()),
                 0);
        // Read and execute without write lets the user find and read the old file, but not create
        // a file in the folder or rename one there.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        // Reports by returning a text, empty for success, because QVERIFY contains a plain return
        // and can't be used in a function that returns a QString.
        const QString failure = runWithoutPrivileges([&path]() -> QString {
            PlistDefaults defaults(path);
            QString told;
            QObject::connect(&defaults, &UserDefaults::writeFailed, [&told](const QString& e) { told = e; });
            defaults.setObject("entries", QByteArray("[1]"));
            if (told != QStringLiteral("Permission denied"))
                return "writeFailed told " + told;
            if (!defaults.hasUnsavedChanges())
                return "no retry is pending";
            return PlistDefaults(path).object("entries").toByteArray() == "[]" ? QString()
                                                                               : "the file changed";
        });
        // Comes before the check, which leaves the test on failure: the temporary folder can't be
        // emptied while it isn't writable.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void filesAndFoldersAreTheUsersAlone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("config/brisvale-reminder/defaults.plist");
        PlistDefaults defaults(path);
        defaults.setObject("sync", true);
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(modeOf(dir.filePath("config/brisvale-reminder")), 0700);
        QCOMPARE(modeOf(dir.filePath("config")), 0700);
        // A file another version left readable to all is replaced by a private one.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        // The file is at 0604 now. Saving must bring it to 0600 and not carry the old mode over to
        // the new content.
        defaults.setObject("sync", false);
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(modeOf(defaults.keepUnreadable("sync")), 0600);
    }

    void pathFollowsXdg()
    {
        // Nothing puts the variable back, so a test added after this one would see the changed
        // environment. Qt Test runs the slots in the order they are declared.
        qputenv("XDG_CONFIG_HOME", "/tmp/xdg-config-test");
        QCOMPARE(PlistDefaults::defaultPath(),
                 QStringLiteral("/tmp/xdg-config-test/brisvale-reminder/defaults.plist"));
        qputenv("XDG_CONFIG_HOME", "");
        QCOMPARE(PlistDefaults::defaultPath(),
                 QDir::homePath() + "/.config/brisvale-reminder/defaults.plist");
    }
};

// Gives the tests an application object, and so an event loop for the retry timer, without needing
// a display.
QTEST_GUILESS_MAIN(TestPlistDefaults)
#include "tst_plistdefaults.moc"
