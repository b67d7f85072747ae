/*
 * Runs the probe program once per table row and judges the sound by the bytes that ALSA writes to
 * a file. A row pairs an ALSA configuration with optional xsettingsd settings; the case writes
 * both into its own temporary folder, waits until the display shows the expected settings, then
 * starts the probe. The probe's output tells when play() has returned, the raw file's size tells
 * what was heard, and closing the probe's input lets it end. The display and the test theme are
 * shared by the rows, so one row's settings manager must be gone before the next row's probe
 * starts.
 */
#include "virtualdisplay.h"
#include "x11connection.h"
#include "xsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

// The real libcanberra, each case in a process of its own with an ALSA configuration of the
// test's (a sound device that writes what it plays to a file, or none at all), on a display whose
// desktop settings xsettingsd publishes, as a desktop's settings manager does.

namespace {

constexpr int waitMs = 15000;
// Under the sanitizers ALSA's large sound buffers make the probe slow to play and to end (each
// byte is checked as it is filled, and the leak check at exit scans them).
constexpr int probeWaitMs = 90000;

// ALSA's own plugins only: a device that records into a file, and a card that is not there.
const QByteArray fileDevice = R"(pcm.!default {
    type file
    slave.pcm { type null }
    file "%1"
    format "raw"
}
)";
const QByteArray missingCard = R"(pcm.!default {
    type hw
    card 31
}
)";

// Serves both as the folder name under sounds/ and as the value of Net/SoundThemeName, and the two
// must match for the theme to be found.
const QByteArray testTheme = "brisvale-test";
// The test theme's one sound: 1000 frames of 16-bit stereo, so 4000 bytes played.
constexpr qint64 testThemeBytes = 4000;

// Told apart by size alone: nothing is 0 bytes, the test theme exactly 4000, the freedesktop theme
// more than 4000.
enum class Heard { Nothing, TestTheme, FreedesktopTheme };

// Makes the parent folders first, since QFile does not create them. The file is flushed and closed
// when it goes out of scope on return.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly) &&
           file.write(bytes) == bytes.size();
}

// Builds a 44.1 kHz, 16-bit stereo PCM file. For 1000 frames the data chunk holds 4000 bytes and
// the RIFF size is 4036, as it leaves out its own first 8 bytes.
QByteArray wave(int frames)
{
    // Copies the value's bytes as the host holds them, which is the order WAV wants on a
    // little-endian machine.
    const auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    const auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    const QByteArray samples(frames * 4, '\x01');
    return "RIFF" + le32(36 + samples.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(2) + le32(44100) +
           le32(44100 * 4) + le16(4) + le16(16) + "data" + le32(samples.size()) + samples;
}

} // namespace

// Lets the enum be a test data column. The macro has to stand at global scope, outside the
// namespace above.
Q_DECLARE_METATYPE(Heard)

class CanberraSoundPlayerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_data.isValid());
        VirtualDisplay::Options options;
        options.tray = false;
        options.compositor = false;
        QVERIFY2(m_display.start(options), qPrintable(m_display.error()));
        // Set in the test's own environment, from which xsettingsd and the probe inherit it.
        qputenv("DISPLAY", m_display.name().toLocal8Bit());
        const QString theme = m_data.filePath(QStringLiteral("sounds/") + QString::fromLatin1(testTheme));
        QVERIFY(writeFile(theme + QStringLiteral("/index.theme"),
                          "[Sound Theme]\nName=Brisvale test\nDirectories=stereo\n\n"
                          "[stereo]\nOutputProfile=stereo\n"));
        QVERIFY(writeFile(theme + QStringLiteral("/stereo/alarm-clock-elapsed.wav"),
                          wave(int(testThemeBytes / 4))));
        // The test's folder comes first and the system's stay behind it, so the installed
        // freedesktop sounds can still be found.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_data.path()) + ":/usr/local/share:/usr/share");
    }

    // The rows that expect the freedesktop theme need it installed on the machine, with both event
    // sounds longer than 1000 frames.
    void playsWhatTheDesktopChoseAndIsQuietWithoutSound_data()
    {
        QTest::addColumn<QByteArray>("alsaConfiguration");
        QTest::addColumn<QByteArray>("desktopSettings"); // xsettingsd's; empty: no settings manager
        QTest::addColumn<QString>("eventId");
        QTest::addColumn<Heard>("heard");

        const QString alarm = QStringLiteral("alarm-clock-elapsed");
        const QString headsUp = QStringLiteral("message-new-instant");
        const QByteArray themed = "Net/SoundThemeName \"" + testTheme + "\"\n";
        QTest::newRow("alarm") << fileDevice << QByteArray() << alarm << Heard::FreedesktopTheme;
        QTest::newRow("heads-up") << fileDevice << QByteArray() << headsUp << Heard::FreedesktopTheme;
        QTest::newRow("no such sound")
            << fileDevice << QByteArray() << QStringLiteral("no-such-sound-anywhere") << Heard::Nothing;
        QTest::newRow("no sound card") << missingCard << QByteArray() << alarm << Heard::Nothing;
        QTest::newRow("the desktop's theme") << fileDevice << themed << alarm << Heard::TestTheme;
        QTest::newRow("a sound the desktop's theme lacks")
            << fileDevice << themed << headsUp << Heard::FreedesktopTheme;
        QTest::newRow("event sounds turned off")
            << fileDevice << QByteArray("Net/EnableEventSounds 0\n") << alarm << Heard::Nothing;
        QTest::newRow("event sounds turned on")
            << fileDevice << QByteArray("Net/EnableEventSounds 1\n") << headsUp << Heard::FreedesktopTheme;
    }
    void playsWhatTheDesktopChoseAndIsQuietWithoutSound()
    {
        QFETCH(QByteArray, alsaConfiguration);
        QFETCH(QByteArray, desktopSettings);
        QFETCH(QString, eventId);
        QFETCH(Heard, heard);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString played = dir.filePath(QStringLiteral("played.raw"));
        const QString configuration = dir.filePath(QStringLiteral("asound.conf"));
        // Puts the output path in place of %1. missingCard has no %1, so it is written as it
        // stands.
        QVERIFY(
            writeFile(configuration, QByteArray(alsaConfiguration).replace("%1", QFile::encodeName(played))));

        QProcess manager;
        // Declared after the process, so it runs before the process is destroyed, also when a
        // QVERIFY returns early. If the manager was never started, both calls come back at once.
        const auto stopManager = qScopeGuard([&] {
            manager.terminate();
            manager.waitForFinished(waitMs);
        });
        if (!desktopSettings.isEmpty()) {
            const QString settings = dir.filePath(QStringLiteral("xsettingsd.conf"));
            QVERIFY(writeFile(settings, desktopSettings));
            manager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            manager.start(QStringLiteral("xsettingsd"), {QStringLiteral("-c"), settings});
            QVERIFY2(manager.waitForStarted(waitMs), qPrintable(manager.errorString()));
        }
        // Published, or (after the last case's manager) gone.
        QVERIFY(QTest::qWaitFor(
            [&] {
                // True when both sides are empty or both are filled. The temporary connection
                // lives until the end of this expression, so it is still open while the settings
                // are read.
                return X11::xsettings(X11::openConnection().get()).isEmpty() == desktopSettings.isEmpty();
            },
            waitMs));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ALSA_CONFIG_PATH"), configuration);
        QProcess probe;
        probe.setProcessEnvironment(environment);
        probe.start(QStringLiteral(CANBERRA_SOUND_PROBE), {eventId});
        QVERIFY2(probe.waitForStarted(waitMs), qPrintable(probe.errorString()));
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Peeking leaves the text in the buffer, so a line that arrives in two pieces is
                // still recognised on a later turn.
                probe.waitForReadyRead(50);
                return probe.peek(64).contains("played\n");
            },
            probeWaitMs));
        // A new QFileInfo each time, because one object may keep the size it read first. A file
        // that does not exist counts as 0.
        const auto size = [&] { return QFileInfo(played).size(); };
        // The sound must reach the file before the probe is told to end, or the end could cut it
        // short.
        if (heard == Heard::TestTheme)
            QVERIFY(QTest::qWaitFor([&] { return size() == testThemeBytes; }, probeWaitMs));
        else if (heard == Heard::FreedesktopTheme)
            QVERIFY(QTest::qWaitFor([&] { return size() > testThemeBytes; }, probeWaitMs));
        // The probe's read() then returns 0, its loop ends and main returns 0.
        probe.closeWriteChannel();
        QVERIFY(probe.waitForFinished(probeWaitMs));
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), 0);
        // Not a word, whatever happened.
        QCOMPARE(QString::fromLocal8Bit(probe.readAllStandardError()), QString());
        // Checked after the probe has ended, so a sound that started late would be counted too.
        if (heard == Heard::Nothing)
            QCOMPARE(size(), 0);
        if (heard == Heard::TestTheme)
            QCOMPARE(size(), testThemeBytes);
    }

private:
    QTemporaryDir m_data;
    VirtualDisplay m_display;
};

QTEST_GUILESS_MAIN(CanberraSoundPlayerTest)
#include "tst_canberrasoundplayer.moc"
