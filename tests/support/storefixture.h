#pragma once

#include "l10n/l10n.h"
#include "manualclock.h"
#include "memorydefaults.h"
#include "recordingnotificationcenter.h"
#include "store/entrystore.h"
#include "store/preferences.h"

#include <memory>

// A store over in-memory defaults, a recording notification centre and a manual clock, with the
// system's language fixed to English.
struct StoreFixture
{
    MemoryDefaults defaults;
    Preferences preferences{defaults};
    L10n l10n{preferences, QStringList{QStringLiteral("en-US")}, QStringLiteral("en-US")};
    ManualClock clock;
    RecordingNotificationCenter center;
    std::unique_ptr<EntryStore> store;

    explicit StoreFixture(bool construct = true)
    {
        if (construct)
            makeStore();
    }
    EntryStore& makeStore()
    {
        store = std::make_unique<EntryStore>(defaults, center, l10n, clock);
        return *store;
    }
};
