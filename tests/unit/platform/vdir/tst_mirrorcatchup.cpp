// An entry made while the to-do folder's disk is full gets its to-do once writes work again:
// tried again while the app runs, or at the next start.
#include "filelimits.h"
#include "l10n/l10n.h"
#include "manualclock.h"
#include "memorydefaults.h"
#include "recordingnotificationcenter.h"
#include "store/entrystore.h"
#include "store/preferences.h"
#include "vdirreminders.h"
#include "vtodo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The summaries of the to-dos in every list, sorted.
QStringList todoTitles(const QString& root)
{
    // A file that cannot be opened or parsed adds no title, so a lost to-do shows as a difference
    // in the caller's comparison.
    QStringList titles;
    QDir lists(root);
    for (const QString& list : lists.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QDir folder(lists.filePath(list));
        for (const QString& name : folder.entryList({QStringLiteral("*.ics")}, QDir::Files)) {
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            // A to-do without a summary still counts, as an empty title, so a stray one cannot go
            // unnoticed.
            if (std::optional<VTodo> todo = VTodo::parse(file.readAll()))
                titles.append(todo->summary().value_or(QString()));
        }
    }
    // The folders list files by name, not by title, so comparisons need an order of their own.
    titles.sort();
    return titles;
}

} // namespace

class TestMirrorCatchUp : public QObject
{
    Q_OBJECT

    MemoryDefaults settings;
    // Built from settings, and l10n from this: members are initialised in the order they are
    // declared, so these three must stay in this order.
    Preferences preferences{settings};
    L10n l10n{preferences, {QStringLiteral("en-US")}, QStringLiteral("en_US")};
    ManualClock clock;

private Q_SLOTS:
    void anEntryMadeOnAFullDiskGetsItsToDoLater_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("tried again while running") << false;
        QTest::newRow("at the next start") << true;
    }

    void anEntryMadeOnAFullDiskGetsItsToDoLater()
    {
        QFETCH(bool, restart);
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("reminders"));
        // Makes the folder and its default list while writes still work; the later instances on
        // the same root find them there.
        VdirReminders(root, l10n).requestFullAccess([](bool, const QString&) {});
        MemoryDefaults defaults;
        defaults.values.insert(PreferenceKeys::sync, true);
        RecordingNotificationCenter center;
        // Declared before the store, which gets a bare pointer to it, so that it is destroyed
        // after the store.
        auto vdir = std::make_unique<VdirReminders>(root, l10n);
        auto store = std::make_unique<EntryStore>(defaults, center, l10n, clock);
        store->setRemindersDatabase(vdir.get());
        // An hour keeps the retry from firing within the restart case, so that reconcile() has to
        // do the work there; 200 ms falls well within the wait of QTRY_COMPARE.
        store->setFirstMirrorRetryMs(restart ? 60 * 60 * 1000 : 200);
        store->add(QStringLiteral("Before"), 600);
        QCOMPARE(todoTitles(root), QStringList{QStringLiteral("Before")});

        {
            // Holds for this block: both the new to-do and the rename of "Before" meet the limit.
            const FileSizeLimit full(0);
            store->add(QStringLiteral("Tea"), 600);
            if (!restart)
                store->rename(store->items().at(0).id, QStringLiteral("Renamed"));
        }
        QVERIFY(!store->message().isEmpty());
        // Neither change reached the disk: "Tea" has no file and "Before" keeps its old title.
        QCOMPARE(todoTitles(root), QStringList{QStringLiteral("Before")});

        if (restart) {
            // The old store goes first, since the next line destroys the database it points to.
            // The defaults stay, as the stored state that outlives a restart.
            store.reset();
            vdir = std::make_unique<VdirReminders>(root, l10n);
            store = std::make_unique<EntryStore>(defaults, center, l10n, clock);
            store->setRemindersDatabase(vdir.get());
            store->reconcile();
            QCOMPARE(todoTitles(root), (QStringList{QStringLiteral("Before"), QStringLiteral("Tea")}));
        } else {
            // Its to-do still holds the old title: it is not read back over the rename.
            store->reconcile();
            QCOMPARE(store->items().at(0).title, QStringLiteral("Renamed"));
            // The retry runs from the event loop, which this macro keeps turning while it waits.
            QTRY_COMPARE(todoTitles(root), (QStringList{QStringLiteral("Renamed"), QStringLiteral("Tea")}));
            QCOMPARE(store->message(), QString());
        }
        // A written file is not enough: the entry must also hold the link to it.
        for (const Entry& entry : store->items())
            QVERIFY2(entry.reminderId, qPrintable(entry.title));
    }
};

QTEST_GUILESS_MAIN(TestMirrorCatchUp)
#include "tst_mirrorcatchup.moc"
