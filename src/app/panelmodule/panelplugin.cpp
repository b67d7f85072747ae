#include "panelplugin.h"

#include "panelviews.h"
#include "trayview/anchoredpanel.h"
#include "updatessection.h"
#include "updatewindow.h"

#include <QPixmapCache>
#include <private/qquickpixmapcache_p.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

std::unique_ptr<PanelWindow> PanelPlugin::makeWindow()
{
    return std::make_unique<AnchoredPanel>();
}

std::unique_ptr<PanelContent> PanelPlugin::makeViews(EntryStore& store, L10n& l10n,
                                                     const DurationTexts& durations, PanelServices services)
{
    return std::make_unique<PanelViews>(store, l10n, durations, std::move(services));
}

UpdatesOffer* PanelPlugin::makeUpdatesSection(ReminderUpdates& updates, L10n& l10n, QObject* parent)
{
    return new UpdatesSection(updates, l10n, parent);
}

void PanelPlugin::releaseCaches()
{
    // Images decoded for the views (their symbols, the glass) stay in Qt Quick's cache, in the
    // arena of the thread that decoded them, unless purged.
    QQuickPixmap::purgeCache();
    QPixmapCache::clear();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

QWindow* PanelPlugin::makeUpdateWindow(Updater& updater)
{
    // The scene graph's renderer is chosen once, before its first window, whichever that is.
    AnchoredPanel::chooseRenderer();
    return new UpdateWindow(updater);
}
