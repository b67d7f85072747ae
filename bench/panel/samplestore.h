/*
 * Sets up an entry store with its real collaborators and fills it with four entries. Members are
 * constructed from ones declared above them, so a new member belongs below whatever it uses.
 */
#pragma once

#include "l10n/l10n.h"
#include "plistdefaults.h"
#include "quietnotificationcenter.h"
#include "store/clock.h"
#include "store/entrystore.h"
#include "store/notificationcenter.h"
#include "store/preferences.h"
#include "tray/durationtexts.h"

#include <QTemporaryDir>

// The store as the app has it, over a defaults file in a temporary folder, with a few entries.
struct SampleStore
{
    // Declared first: the folder must exist before the defaults path is formed, and it is removed
    // after the other members are destroyed.
    QTemporaryDir dir;
    PlistDefaults defaults{dir.filePath(QStringLiteral("defaults.plist"))};
    QuietNotificationCenter center;
    Preferences preferences{defaults};
    L10n l10n{preferences, QStringList{QStringLiteral("en-GB")}, QStringLiteral("en-GB")};
    SystemClock clock;
    EntryStore store{defaults, center, l10n, clock};
    DurationTexts durations{l10n, clock};

    void addSamples()
    {
        store.add(QStringLiteral("Stand-up meeting"), 25 * 60);
        store.add(QStringLiteral("Tea"), 4 * 60 + 10);
        store.add(QString(), 15 * 60);
        const Entry laundry = store.add(QStringLiteral("Laundry"), 45 * 60, clock.now() + -120.0);
        Q_UNUSED(laundry);
        store.completeExpired();
    }
};
