/*
 * Checks that settings survive being written to a property list and read back, by this code and by
 * another tool, and that damaged input is kept instead of lost. Most tests write through one
 * PlistDefaults and read through a new one on the same path, so the values must have come from
 * disk. Others give PlistFormat raw XML or plant a broken file before the object is made. Each
 * test that touches the disk works in its own temporary folder.
 */
#include "plistdefaults.h"
#include "plistformat.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A file that can't be opened gives empty bytes, the same as an empty file.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only if every byte was taken. The QFile closes on return, so the content is on disk before
// the caller goes on.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Values that are easy to damage. The length 14 takes in the literal's closing zero byte, so the
// data holds a zero as well as 0x01 and 0xff. 0.1 + 0.2 needs 17 significant digits to come back
// exactly, and the string needs XML escaping. Integers are qint64, the type that reading returns.
QVariantMap typedValues()
{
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
        // The subfolder doesn't exist yet, so writing has to create it.
        const QString path = dir.filePath("brisvale-reminder/defaults.plist");
        {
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
            // QVariant can call two numbers of different types equal, so the type is compared
            // separately.
            QCOMPARE(read.typeId(), it.value().typeId());
        }
        QVERIFY(!again.object("absent").isValid());
        again.removeObject("sync");
        // The new object reads the file while "again" is still alive, so the removal must be
        // written at once and not on destruction.
        QVERIFY(!PlistDefaults(path).object("sync").isValid());
    }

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
        // Needs plistutil on the path; execute() gives a negative result if it can't be started.
        // The values go from our XML to binary and back to XML, and each step must succeed.
        QCOMPARE(QProcess::execute("plistutil", {"-i", path, "-o", binary, "-f", "bin"}), 0);
        QVERIFY(readAll(binary).startsWith("bplist00"));
        QCOMPARE(QProcess::execute("plistutil", {"-i", binary, "-o", xmlAgain, "-f", "xml"}), 0);
        const PlistFormat::ReadResult result = PlistFormat::read(readAll(xmlAgain));
        QVERIFY2(result.root, qPrintable(result.error));
        QCOMPARE(*result.root, typedValues());
    }

    void readsTheXmlOtherToolsWrite()
    {
        // One input gathers the forms that other writers may use: a byte order mark, a doctype, a
        // comment, character references, CDATA, wrapped data, and empty elements written both
        // ways.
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
        // "&lt;" gives <, "&#x41;" and "&#66;" give A and B, "&quot;" gives a quote, and the CDATA
        // part is taken as it stands, markup and all.
        QCOMPARE(root.value("a&b").toString(), QStringLiteral("<AB\"<raw>&"));
        // The tabs and line breaks inside the data are skipped: "AAEC" gives 00 01 02 and "/w=="
        // gives ff.
        QCOMPARE(root.value("d").toByteArray(), QByteArray("\x00\x01\x02\xff", 4));
        QCOMPARE(root.value("e").toList().size(), 0);
        QCOMPARE(root.value("f").typeId(), QMetaType::QVariantMap);
        QCOMPARE(root.value("t"), QVariant(true));
        QCOMPARE(root.value("r"), QVariant(-1500.0));
        QCOMPARE(root.value("i"), QVariant(qint64(7)));
    }

    void unreadableFileIsMovedAsideNotDestroyed_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("truncated") << QByteArray(
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>sync</key>");
        QTest::newRow("not a plist") << QByteArray("\x00\x01garbage", 9);
        // Well-formed, but settings need a dictionary at the root.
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
        // An empty file counts as unreadable, whereas a path with no file loads without a problem.
        QTest::newRow("empty file") << QByteArray();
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
        // The copy set aside must match the original byte for byte.
        QCOMPARE(readAll(defaults.setAsideFile()), content);
        QVERIFY(!defaults.object("sync").isValid());
        defaults.setObject("sync", true);
        // After the move the original path is free, so a new value is saved there and the
        // set-aside copy stays as it was.
        QCOMPARE(PlistDefaults(path).object("sync"), QVariant(true));
        QCOMPARE(readAll(defaults.setAsideFile()), content);
    }

    // Here the file itself is sound and only one stored value is damaged. Its raw bytes go into a
    // file named after the key, whose path is returned; an absent key gives an empty path.
    void unreadableValueIsKeptBesideTheFile()
    {
        QTemporaryDir dir;
        PlistDefaults defaults(dir.filePath("defaults.plist"));
        const QByteArray damaged("[{\"id\":\"half");
        defaults.setObject("entries", damaged);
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
        // The signal has arrived by the time setObject() returns, with a text saying what went
        // wrong.
        QCOMPARE(failures.count(), 1);
        QVERIFY(!failures.at(0).at(0).toString().isEmpty());
        // The value stays usable in memory although it could not be saved.
        QCOMPARE(defaults.object("countdown"), QVariant(false));
        QCOMPARE(readAll(dir.filePath("blocked")), QByteArray("x"));
    }

    void pathFollowsXdg()
    {
        qputenv("XDG_CONFIG_HOME", "/tmp/xdg-config-test");
        QCOMPARE(PlistDefaults::defaultPath(),
                 QStringLiteral("/tmp/xdg-config-test/brisvale-reminder/defaults.plist"));
        // An empty variable counts as unset, as the XDG rules ask, so the path falls back to
        // .config in the home folder. The variable is changed for the whole process, but the other
        // tests pass their own paths.
        qputenv("XDG_CONFIG_HOME", "");
        QCOMPARE(PlistDefaults::defaultPath(),
                 QDir::homePath() + "/.config/brisvale-reminder/defaults.plist");
    }
};

QTEST_GUILESS_MAIN(TestPlistDefaults)
#include "test_plistdefaults.moc"
