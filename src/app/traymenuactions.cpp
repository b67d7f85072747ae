#include "traymenuactions.h"

#include "countdownclock.h"
#include "l10n/l10n.h"
#include "panelpresenter.h"
#include "store/entrystore.h"
#include "tray/quickstarts.h"

TrayMenuActions::TrayMenuActions(L10n& l10n, EntryStore& store, CountdownClock& countdown,
                                 PanelPresenter& presenter, std::function<void()> quit)
    : m_l10n(l10n), m_store(store), m_countdown(countdown), m_presenter(presenter), m_quit(std::move(quit))
{
}

TrayMenu TrayMenuActions::menu() const
{
    TrayMenu menu;
    menu.rightToLeft = m_l10n.isRightToLeft();
    int separator = SeparatorFirst;
    auto add = [&menu](int id, const QString& key, const L10n& l10n) {
        menu.entries.append({id, l10n.string(key), true, false});
    };
    auto addSeparator = [&menu, &separator] { menu.entries.append({separator++, QString(), true, true}); };

    if (const std::optional<QString> label = m_countdown.label()) {
        menu.entries.append({Countdown, *label, false, false});
        addSeparator();
    }
    add(TogglePanel,
        m_presenter.panel().isVisible() ? QStringLiteral("Close panel") : QStringLiteral("Open panel"),
        m_l10n);
    addSeparator();
    for (int i = 0; i < quickStartCount; ++i)
        add(QuickStartFirst + i, QString::fromUtf16(quickStartChoices[i].text), m_l10n);
    addSeparator();
    add(NewReminder, QStringLiteral("New reminder…"), m_l10n);
    add(Settings, QStringLiteral("Settings"), m_l10n);
    addSeparator();
    add(Quit, QStringLiteral("Quit Brisvale Reminder"), m_l10n);
    return menu;
}

void TrayMenuActions::choose(int id)
{
    if (id >= QuickStartFirst && id < QuickStartFirst + quickStartCount) {
        // As the panel's quick start makes it: untitled, due that many seconds from now.
        m_store.add(QString(), quickStartChoices[id - QuickStartFirst].seconds);
        m_countdown.refresh();
        return;
    }
    switch (id) {
    case TogglePanel:
        if (m_presenter.panel().isVisible())
            m_presenter.hide();
        else
            m_presenter.openFromMenu(PanelPage::Reminders);
        return;
    case NewReminder:
        m_presenter.openFromMenu(PanelPage::NewReminder);
        return;
    case Settings:
        m_presenter.openFromMenu(PanelPage::Settings);
        return;
    case Quit:
        if (m_quit)
            m_quit();
        return;
    default:
        return;
    }
}
