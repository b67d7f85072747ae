/*
 * Builds the tray menu as plain entries with ids and carries out the entry whose id comes back.
 * menu and choose share the Id values, so an entry that should act needs its case in choose as
 * well. Nothing is cached here: the labels, the countdown and the panel's state are read at each
 * call.
 */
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

QString TrayMenuActions::text(const QString& key) const
{
    return m_l10n.string(key);
}

TrayMenu TrayMenuActions::menu() const
{
    TrayMenu menu;
    menu.rightToLeft = m_l10n.isRightToLeft();
    // Separators count up from 100, so each has an id of its own, which choose ignores.
    int separator = SeparatorFirst;
    auto add = [&menu](int id, const QString& label) { menu.entries.append({id, label, true, false}); };
    auto addSeparator = [&menu, &separator] { menu.entries.append({separator++, QString(), true, true}); };

    if (const std::optional<QString> label = m_countdown.label()) {
        menu.entries.append({Countdown, *label, false, false});
        addSeparator();
    }
    add(TogglePanel,
        text(m_presenter.panel().isVisible() ? QStringLiteral("Close panel") : QStringLiteral("Open panel")));
    addSeparator();
    // Ids run on from QuickStartFirst, which is 3, so quick start 0 gets 3 and quick start 15 gets
    // 18. A seventeenth would get 19, which is NewReminder, so the count must stay within 16.
    for (int i = 0; i < QuickStarts::count(); ++i)
        add(QuickStartFirst + i, QuickStarts::label(m_l10n, i));
    addSeparator();
    add(NewReminder, text(QStringLiteral("New reminder…")));
    add(Settings, text(QStringLiteral("Settings")));
    addSeparator();
    add(Quit, text(QStringLiteral("Quit Brisvale Reminder")));
    return menu;
}

void TrayMenuActions::choose(int id)
{
    if (id >= QuickStartFirst && id < QuickStartFirst + QuickStarts::count()) {
        // As the panel's quick start makes it: untitled, due that many seconds from now.
        m_store.add(QString(), QuickStarts::seconds(id - QuickStartFirst));
        // Works the label out again now, so that it takes the new entry into account at once.
        m_countdown.refresh();
        return;
    }
    switch (id) {
    case TogglePanel:
        // Visibility is read afresh, so an entry still labelled "Open panel" closes a panel that
        // has opened since.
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
        // Calling an empty std::function would throw.
        if (m_quit)
            m_quit();
        return;
    default:
        return;
    }
}
