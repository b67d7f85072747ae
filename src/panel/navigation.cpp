/*
 * Derives the header's texts and the footer button's look from the current page and moves between
 * pages. The press methods pick the target, where pressing the button of the page already shown
 * leads back to the reminders, and show() alone changes the page and announces it. On the way to
 * the settings or the tips the form for a new reminder is closed first.
 */
#include "navigation.h"

#include "l10n/l10n.h"
#include "newreminderform.h"

Navigation::Navigation(const L10n& l10n, NewReminderForm& form, QObject* parent)
    : QObject(parent), m_l10n(l10n), m_form(form)
{
}

QString Navigation::headerTitle() const
{
    // Without a default label a compiler can warn when a page is added but not handled here;
    // Reminders leaves the switch for the return below.
    switch (m_page) {
    case Page::Tips:
        return m_l10n.string(QStringLiteral("Keyboard & gestures"));
    case Page::Settings:
        return m_l10n.string(QStringLiteral("Settings"));
    case Page::Reminders:
        break;
    }
    // The product's name reads the same in every language.
    return QStringLiteral("Brisvale Reminder");
}

QString Navigation::headerSubtitle() const
{
    switch (m_page) {
    case Page::Tips:
        return m_l10n.string(QStringLiteral("Quick usage guide"));
    case Page::Settings:
        return m_l10n.string(QStringLiteral("Personalize your experience"));
    case Page::Reminders:
        break;
    }
    return m_l10n.string(QStringLiteral("Your time, beautifully organized"));
}

QString Navigation::backTooltip() const
{
    return m_l10n.string(QStringLiteral("Back to reminders"));
}

QString Navigation::settingsButtonText() const
{
    return m_l10n.string(m_page == Page::Settings ? QStringLiteral("Back") : QStringLiteral("Settings"));
}

QString Navigation::settingsButtonSymbol() const
{
    return m_page == Page::Settings ? QStringLiteral("arrow.left") : QStringLiteral("gearshape");
}

QString Navigation::settingsButtonTooltip() const
{
    return m_l10n.string(m_page == Page::Settings ? QStringLiteral("Back to reminders")
                                                  : QStringLiteral("Settings"));
}

QString Navigation::tipsTooltip() const
{
    return m_l10n.string(QStringLiteral("Keyboard & gestures"));
}

void Navigation::show(Page page)
{
    // Choosing the page already shown sends no signal.
    if (page == m_page)
        return;
    // Stored before the signal, because listeners read the getters, which depend on it.
    m_page = page;
    Q_EMIT pageChanged();
}

void Navigation::pressSettings()
{
    if (m_page == Page::Settings) {
        show(Page::Reminders);
        return;
    }
    // Closed before the page changes, so whoever reacts to pageChanged finds the form shut, as
    // does the user on coming back.
    m_form.close();
    show(Page::Settings);
}

void Navigation::pressTips()
{
    if (m_page == Page::Tips) {
        show(Page::Reminders);
        return;
    }
    m_form.close();
    show(Page::Tips);
}

void Navigation::pressBack()
{
    // Without effect on the reminders page.
    show(Page::Reminders);
}
