#pragma once

#include "panelmodule.h"

#include <QObject>

// The panel's module: Qt Quick's window, the QML views and the update window.
class PanelPlugin : public QObject, public PanelModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID BrisvalePanelModule_iid)
    Q_INTERFACES(PanelModule)
public:
    std::unique_ptr<PanelWindow> makeWindow() override;
    std::unique_ptr<PanelContent> makeViews(EntryStore& store, L10n& l10n, const DurationTexts& durations,
                                            PanelServices services) override;
    UpdatesOffer* makeUpdatesSection(ReminderUpdates& updates, L10n& l10n, QObject* parent) override;
    QWindow* makeUpdateWindow(Updater& updater) override;
    void releaseCaches() override;
};
