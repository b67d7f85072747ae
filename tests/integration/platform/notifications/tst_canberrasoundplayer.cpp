#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The real libcanberra, each case in a process of its own with an ALSA configuration of the
// test's: a sound device that writes what it plays to a file, or none at all.

namespace {

constexpr int waitMs = 15000;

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

} // namespace

class CanberraSoundPlayerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void playsWhereThereIsSoundAndIsQuietWhereThereIsNone_data()
    {
        QTest::addColumn<QByteArray>("alsaConfiguration");
        QTest::addColumn<QString>("eventId");
        QTest::addColumn<bool>("heard");

        QTest::newRow("alarm") << fileDevice << QStringLiteral("alarm-clock-elapsed") << true;
        QTest::newRow("heads-up") << fileDevice << QStringLiteral("message-new-instant") << true;
        QTest::newRow("no such sound") << fileDevice << QStringLiteral("no-such-sound-anywhere") << false;
        QTest::newRow("no sound card") << missingCard << QStringLiteral("alarm-clock-elapsed") << false;
    }
    void playsWhereThereIsSoundAndIsQuietWhereThereIsNone()
    {
        QFETCH(QByteArray, alsaConfiguration);
        QFETCH(QString, eventId);
        QFETCH(bool, heard);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString played = dir.filePath(QStringLiteral("played.raw"));

        const QString configuration = dir.filePath(QStringLiteral("asound.conf"));
        QFile file(configuration);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(alsaConfiguration).replace("%1", QFile::encodeName(played)));
        file.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ALSA_CONFIG_PATH"), configuration);
        QProcess probe;
        probe.setProcessEnvironment(environment);
        probe.start(QStringLiteral(CANBERRA_SOUND_PROBE), {eventId});
        QVERIFY2(probe.waitForStarted(waitMs), qPrintable(probe.errorString()));
        QVERIFY(QTest::qWaitFor(
            [&] {
                probe.waitForReadyRead(50);
                return probe.peek(64).contains("played\n");
            },
            waitMs));
        if (heard)
            QVERIFY(QTest::qWaitFor([&] { return QFileInfo(played).size() > 0; }, waitMs));
        probe.closeWriteChannel();
        QVERIFY(probe.waitForFinished(waitMs));
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), 0);
        // Not a word, whatever happened.
        QCOMPARE(QString::fromLocal8Bit(probe.readAllStandardError()), QString());
        if (!heard)
            QCOMPARE(QFileInfo(played).size(), 0);
    }
};

QTEST_GUILESS_MAIN(CanberraSoundPlayerTest)
#include "tst_canberrasoundplayer.moc"
