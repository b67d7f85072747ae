/*
 * Checks when updates count as configured and what follows from that in ReminderUpdates, in the
 * settings section and in the assembled app. A table of feed and key pairs fixes the rule, and the
 * remaining tests use one valid pair or an empty one. The section reads its state from
 * ReminderUpdates and its texts from L10n, while the Updater itself appears only after start().
 * The tests share one set of defaults, preferences and language, so a test that changes the
 * language must put it back.
 */
#include "appassembly.h"
#include "l10n/l10n.h"
#include "manualclock.h"
#include "memorydefaults.h"
#include "recordingnotificationcenter.h"
#include "reminderupdates.h"
#include "store/preferences.h"
#include "traycontroller.h"
#include "updatessection.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Gives standard Base64 with padding for count copies of one byte. For 32 bytes that is 44
// characters, the last of them '='.
QString base64OfBytes(int count, char byte = '\x5a')
{
    return QString::fromLatin1(QByteArray(count, byte).toBase64());
}

const QString secureFeed = QStringLiteral("https://updates.example.org/brisvale/feed");

// Kept from checking on its own while the test runs.
UpdaterOptions quietOptions()
{
    UpdaterOptions options;
    // This comes to 86,400,000 ms, one day, far longer than a test run.
    options.firstCheckDelayMs = 24 * 60 * 60 * 1000;
    return options;
}

} // namespace

class UpdatesConfigurationTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void buildInformationIsTheConfiguredOne();
    void isConfigured_data();
    void isConfigured();
    void unconfiguredSectionIsDisabledAndExplains();
    void configuredSectionOffersTheCheck();
    void sectionFollowsTheLanguage();
    void startMakesOneControllerOnlyWhenConfigured();
    void controllerStartsTheUpdater();

private:
    // The order of these members matters: the preferences are built on the defaults, and the texts
    // on the preferences. Qt Test runs all the slots on one object, so values set in one test are
    // still there in the next.
    MemoryDefaults m_defaults;
    Preferences m_preferences{m_defaults};
    L10n m_l10n{m_preferences, {QStringLiteral("en-US")}, QStringLiteral("en-US")};
    ManualClock m_clock;
};

// The three BUILD_ macros must be string literals with the same values that fromBuild() sees;
// otherwise the comparisons fail.
void UpdatesConfigurationTest::buildInformationIsTheConfiguredOne()
{
    const AppInformation information = AppInformation::fromBuild();
    QCOMPARE(information.version, QStringLiteral(BUILD_VERSION));
    QCOMPARE(information.updateFeedAddress, QStringLiteral(BUILD_FEED));
    QCOMPARE(information.updatePublicKey, QStringLiteral(BUILD_KEY));
}

void UpdatesConfigurationTest::isConfigured_data()
{
    QTest::addColumn<QString>("feed");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("configured");

    const QString key = base64OfBytes(32);
    QTest::newRow("https and a 32-byte key") << secureFeed << key << true;
    // URL schemes are case-insensitive, so capitals must not turn a valid feed down.
    QTest::newRow("scheme in capitals") << QStringLiteral("HTTPS://updates.example.org/feed") << key << true;
    QTest::newRow("scheme in mixed case")
        << QStringLiteral("hTTpS://updates.example.org/feed") << key << true;
    // Three bytes of 0xfb encode as "+/v7", so this key holds both characters that set the
    // standard alphabet apart from the URL-safe one.
    QTest::newRow("key using + and /") << secureFeed << base64OfBytes(32, '\xfb') << true;
    QTest::newRow("plain http") << QStringLiteral("http://updates.example.org/feed") << key << false;
    QTest::newRow("other scheme") << QStringLiteral("ftp://updates.example.org/feed") << key << false;
    // Both rows without a host use the right scheme, so checking the scheme alone would not be
    // enough.
    QTest::newRow("no host, bare scheme and path") << QStringLiteral("https:/feed") << key << false;
    QTest::newRow("no host, empty authority") << QStringLiteral("https:///feed") << key << false;
    QTest::newRow("no scheme") << QStringLiteral("updates.example.org/feed") << key << false;
    QTest::newRow("not a URL") << QStringLiteral("https://updates example.org/") << key << false;
    QTest::newRow("feed empty") << QString() << key << false;
    QTest::newRow("key empty") << secureFeed << QString() << false;
    // Keys of 31, 32 and 33 bytes all encode to 44 characters, so the decoded size has to be
    // checked and not the length of the text.
    QTest::newRow("key of 31 bytes") << secureFeed << base64OfBytes(31) << false;
    QTest::newRow("key of 33 bytes") << secureFeed << base64OfBytes(33) << false;
    QTest::newRow("key not Base64") << secureFeed << QStringLiteral("this is not base64 at all!!") << false;
    // Only the closing '=' is cut off. A lenient decoder would still get 32 bytes, but the key
    // must be in its exact padded form.
    QTest::newRow("key without its padding") << secureFeed << key.chopped(1) << false;
    // The same 32 bytes as in the accepted "+ and /" row, written with '-' and '_', are refused.
    QTest::newRow("key in the URL-safe alphabet")
        << secureFeed << base64OfBytes(32, '\xfb').replace(u'+', u'-').replace(u'/', u'_') << false;
    // By default Qt's Base64 decoder skips characters outside the alphabet, so this row and the
    // next pass only if decoding is strict.
    QTest::newRow("key with a line break") << secureFeed << key.left(20) + u'\n' + key.mid(20) << false;
    QTest::newRow("key with a leading space") << secureFeed << u' ' + key << false;
}

void UpdatesConfigurationTest::isConfigured()
{
    QFETCH(QString, feed);
    QFETCH(QString, key);
    QFETCH(bool, configured);
    // The static check and the one on an object must agree for every row.
    QCOMPARE(ReminderUpdates::isConfigured(feed, key), configured);
    ReminderUpdates updates(AppInformation{QStringLiteral("1.0.0"), feed, key}, m_l10n, m_clock,
                            quietOptions());
    QCOMPARE(updates.isConfigured(), configured);
}

void UpdatesConfigurationTest::unconfiguredSectionIsDisabledAndExplains()
{
    ReminderUpdates updates(AppInformation{QStringLiteral("1.0.0"), {}, {}}, m_l10n, m_clock);
    UpdatesSection section(updates, m_l10n);
    QVERIFY(!section.configured());
    QVERIFY(!section.canCheck());
    QCOMPARE(section.title(), QStringLiteral("UPDATES"));
    QCOMPARE(section.buttonText(), QStringLiteral("Check for Updates…"));
    // Something a user can act on; how a build enables updates is for README.md, not for users.
    QCOMPARE(section.explanation(),
             QStringLiteral("Updates are not configured yet. Get newer versions the way you installed this "
                            "one, for example through your package manager."));
    QCOMPARE(section.hint(),
             QStringLiteral("This copy of Brisvale Reminder does not check for updates itself."));
    QVERIFY(!section.explanation().contains(QStringLiteral("build")));

    // Pressed anyway: nothing is made and nothing happens.
    section.checkForUpdates();
    updates.start();
    QCOMPARE(updates.controller(), nullptr);
}

void UpdatesConfigurationTest::configuredSectionOffersTheCheck()
{
    ReminderUpdates updates(AppInformation{QStringLiteral("1.0.0"), secureFeed, base64OfBytes(32)}, m_l10n,
                            m_clock, quietOptions());
    UpdatesSection section(updates, m_l10n);
    QVERIFY(section.configured());
    // The check is on offer before start() has made a controller, so the button depends on the
    // configuration and not on a running updater.
    QVERIFY(section.canCheck());
    QCOMPARE(section.explanation(),
             QStringLiteral("The updater checks for signed updates of Brisvale Reminder and "
                            "offers secure installation."));
    QCOMPARE(section.hint(),
             QStringLiteral("Check Brisvale Reminder's signed update feed for a newer version."));
}

void UpdatesConfigurationTest::sectionFollowsTheLanguage()
{
    ReminderUpdates updates(AppInformation{QStringLiteral("1.0.0"), {}, {}}, m_l10n, m_clock);
    UpdatesSection section(updates, m_l10n);
    QSignalSpy changed(&section, &UpdatesSection::changed);

    m_preferences.setUiLanguage(QStringLiteral("da"));
    m_l10n.postLanguageChanged();
    // The expected texts come from the Danish table, so a reworded translation doesn't break the
    // test.
    const auto danish = L10n::loadTable(QStringLiteral("da"));
    // At least one signal is required rather than an exact number, so repeated announcements are
    // allowed.
    QVERIFY(changed.count() >= 1);
    QCOMPARE(section.title(), danish.value(QStringLiteral("UPDATES")));
    QCOMPARE(section.buttonText(), danish.value(QStringLiteral("Check for Updates…")));
    QVERIFY(
        section.explanation().startsWith(danish.value(QStringLiteral("Updates are not configured yet."))));
    // Shows that the title really changed, which a Danish entry equal to the English one would
    // not.
    QVERIFY(section.title() != QStringLiteral("UPDATES"));
    // An empty choice puts the shared preferences back to following the system language for the
    // tests that come later.
    m_preferences.setUiLanguage(QString());
}

void UpdatesConfigurationTest::startMakesOneControllerOnlyWhenConfigured()
{
    ReminderUpdates updates(AppInformation{QStringLiteral("1.0.0"), secureFeed, base64OfBytes(32)}, m_l10n,
                            m_clock, quietOptions());
    UpdatesSection section(updates, m_l10n);
    QSignalSpy created(&updates, &ReminderUpdates::controllerCreated);
    updates.start();
    Updater* first = updates.controller();
    QVERIFY(first);
    // A second start() must keep the same Updater and send no second controllerCreated.
    updates.start();
    QCOMPARE(updates.controller(), first);
    QCOMPARE(created.count(), 1);
    QVERIFY(section.canCheck());
    // Still idle, because quietOptions() puts the first check a day away.
    QCOMPARE(first->phase(), Updater::Phase::Idle);
}

void UpdatesConfigurationTest::controllerStartsTheUpdater()
{
    RecordingNotificationCenter center;
    AppAssemblyOptions options = AppAssemblyOptions::controllerOnly(m_defaults, m_clock, center);
    options.systemUiLanguages = {QStringLiteral("en-US")};
    options.systemLocaleName = QStringLiteral("en-US");
    // Switched on explicitly on top of the controller-only options, since the test dereferences
    // app.updates() below.
    options.updates = true;
    options.appInformation = AppInformation{QStringLiteral("1.0.0"), secureFeed, base64OfBytes(32)};
    options.updaterOptions = quietOptions();
    AppAssembly app(options);
    ReminderUpdates& updates = *app.updates();
    QCOMPARE(updates.controller(), nullptr);
    // Nobody calls start() on the updates directly; the controller has to pass its own start on to
    // them.
    app.controller().start();
    QVERIFY(updates.controller());
}

QTEST_GUILESS_MAIN(UpdatesConfigurationTest)
#include "tst_updatesconfiguration.moc"
