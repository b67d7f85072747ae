#include "navigation.h"

#include "l10n/l10n.h"
#include "newreminderform.h"

Navigation::Navigation(const L10n& l10n, NewReminderForm& form, QObject* parent)
    : QObject(parent), m_l10n(l10n), m_form(form)
{
}

QString Navigation::page() const
{
    if (m_showingTips)
        return QStringLiteral("tips");
    return m_settings ? QStringLiteral("settings") : QStringLiteral("reminders");
}

QString Navigation::headerTitle() const
{
    if (m_showingTips)
        return m_l10n.string(QStringLiteral("Keyboard & gestures"));
    if (m_settings)
        return m_l10n.string(QStringLiteral("Settings"));
    // The product's name reads the same in every language.
    return QStringLiteral("Brisvale Reminder");
}

QString Navigation::headerSubtitle() const
{
    if (m_showingTips)
        return m_l10n.string(QStringLiteral("Quick usage guide"));
    if (m_settings)
        return m_l10n.string(QStringLiteral("Personalize your experience"));
    return m_l10n.string(QStringLiteral("Your time, beautifully organized"));
}

QString Navigation::backTooltip() const
{
    return m_l10n.string(QStringLiteral("Back to reminders"));
}

QString Navigation::settingsButtonText() const
{
    return m_l10n.string(m_settings ? QStringLiteral("Back") : QStringLiteral("Settings"));
}

QString Navigation::settingsButtonSymbol() const
{
    return m_settings ? QStringLiteral("arrow.left") : QStringLiteral("gearshape");
}

QString Navigation::settingsButtonTooltip() const
{
    return m_l10n.string(m_settings ? QStringLiteral("Back to reminders") : QStringLiteral("Settings"));
}

QString Navigation::tipsTooltip() const
{
    return m_l10n.string(QStringLiteral("Keyboard & gestures"));
}

void Navigation::set(bool settings, bool showingTips)
{
    if (settings == m_settings && showingTips == m_showingTips)
        return;
    m_settings = settings;
    m_showingTips = showingTips;
    Q_EMIT pageChanged();
}

void Navigation::pressSettings()
{
    if (m_settings) {
        set(false, m_showingTips);
        return;
    }
    m_form.close();
    set(true, false);
}

void Navigation::pressTips()
{
    const bool showing = !m_showingTips;
    if (showing) {
        m_form.close();
        set(false, true);
    } else {
        set(m_settings, false);
    }
}

void Navigation::pressBack()
{
    set(false, false);
}
