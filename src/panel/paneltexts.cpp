/*
 * Fills a property map with the panel's fixed texts, each under the short name that QML binds to.
 * Two constant tables pair those names with English texts, and the English text is itself the key
 * given to L10n::string. The constructor runs retranslate() once, so the map is complete before
 * QML can read it; whoever owns the object calls retranslate() again after a language change. Pull
 * direction and whether the bell can be pulled are fixed at construction and decide a few of the
 * entries.
 */
#include "paneltexts.h"

#include "l10n/l10n.h"

namespace {

// One row of the plain table. Changing a key changes what is looked up in the translations, while
// changing a name breaks the QML bindings that use it.
struct Text
{
    // Read with fromLatin1, so it has to stay plain Latin-1.
    const char* name;
    // UTF-16, because some keys hold characters outside Latin-1, such as the ellipsis in "Delete
    // all…".
    const char16_t* key;
};

// Lookup keys: the English text of each.
constexpr Text texts[] = {
    {"activeReminders", u"ACTIVE REMINDERS"},
    {"reminderTitle", u"Reminder title"},
    {"deadline", u"Deadline"},
    {"saveReminder", u"Save reminder"},
    {"pullSubtitle", u"Drag the tray bell to set a timer"},
    {"quickStart", u"QUICK START"},
    {"yourReminders", u"YOUR REMINDERS"},
    {"advanceHint", u"Notification 5 minutes before deadline"},
    {"nothingScheduled", u"Nothing scheduled yet"},
    {"addToStart", u"Add a reminder to get started"},
    {"rename", u"Rename"},
    {"repeat", u"Repeat"},
    // The form's Repeat picker; the same word as the card's action in every table.
    {"repeatLabel", u"Repeats"},
    {"stopRepeating", u"Stop repeating"},
    {"remove", u"Delete"},
    {"markDone", u"Mark done"},
    {"title", u"Title"},
    {"save", u"Save"},
    {"maintenance", u"MAINTENANCE"},
    {"deleteExpired", u"Delete expired reminders"},
    {"deleteAll", u"Delete all…"},
    {"deleteAllQuestion", u"Delete all reminders?"},
    {"cancel", u"Cancel"},
    {"languageRegion", u"LANGUAGE & REGION"},
    {"appLanguage", u"App language"},
    {"languageNote", u"The interface updates immediately. System default follows your desktop's language."},
    {"notifications", u"NOTIFICATIONS"},
    {"advanceAlert", u"Alert 5 minutes before deadline"},
    {"notificationsNote",
     u"Your desktop will show a notification with a sound when a reminder is 5 minutes away. "
     u"Allow notifications for Brisvale Reminder in your desktop's settings."},
    {"general", u"GENERAL"},
    {"showCountdown", u"Show countdown in the tray"},
    {"dragSensitivity", u"Drag sensitivity"},
    {"altNote", u"Hold Alt while dragging to fine-tune the duration."},
    {"syncReminders", u"Sync with reminder lists"},
    {"listForNew", u"List for new reminders"},
    {"otherTodos", u"Include to-dos from other apps"},
    {"openAtLogin", u"Open at login"},
    {"updates", u"UPDATES"},
    {"checkForUpdates", u"Check for Updates…"},
    {"tipsTitle", u"Keyboard & gestures"},
    {"tipDragTitle", u"Drag to create"},
    {"tipAltTitle", u"Alt + drag"},
    {"tipAltText", u"Hold Alt while dragging to fine-tune the duration."},
    {"tipNewTitle", u"New reminder"},
    {"tipNewText", u"Choose a title, date and time from the main menu."},
    {"tipQuickTitle", u"Quick start"},
    {"tipQuickText", u"Start a timer in 5, 15 or 60 minutes with one click."},
    {"tipReturnTitle", u"Return / Escape"},
    {"tipReturnText", u"Press Return to save a reminder title, or Escape to close the title prompt."},
    {"quit", u"Quit Brisvale Reminder"},
    {"appearance", u"Appearance"},
    {"previousDay", u"Previous day"},
    {"nextDay", u"Next day"},
    {"scrollPage", u"Scroll page"},
    {"scrollReminders", u"Scroll reminders"},
    {"scrollSettings", u"Scroll settings"},
    {"reminderSaved", u"Reminder saved"},
    {"optionalTitle", u"Optional title"},
    {"close", u"Close"},
    {"saveTitle", u"Save title"},
};

// A row whose wording depends on the pull's direction. Both wordings share one name, so QML binds
// to "pullTitle" and need not know the direction.
struct DirectedText
{
    const char* name;
    const char16_t* down;
    const char16_t* up;
};

// Lookup keys: the first for a tray at the top of the screen, the second for one at the bottom.
constexpr DirectedText directedTexts[] = {
    {"pullTitle", u"Or pull down to create", u"Or pull up to create"},
    {"pullTooltip", u"Press and drag down to choose a duration", u"Press and drag up to choose a duration"},
    {"tipDragText", u"Drag the tray bell downward to choose a timer duration.",
     u"Drag the tray bell upward to choose a timer duration."},
};

} // namespace

// Passing this to the base's constructor for derived classes registers PanelTexts itself with the
// meta-object system, not just the plain map.
PanelTexts::PanelTexts(const L10n& l10n, PullDirection direction, QObject* parent, bool bellPullable)
    : QQmlPropertyMap(this, parent), m_l10n(l10n), m_direction(direction), m_bellPullable(bellPullable)
{
    retranslate();
}

// Safe to repeat: insert() replaces the value under an existing name, and bindings to that name
// are evaluated again.
void PanelTexts::retranslate()
{
    for (const Text& text : texts)
        insert(QString::fromLatin1(text.name), m_l10n.string(QString::fromUtf16(text.key)));
    const bool up = m_direction == PullDirection::Up;
    for (const DirectedText& text : directedTexts)
        insert(QString::fromLatin1(text.name), m_l10n.string(QString::fromUtf16(up ? text.up : text.down)));
    // Has to follow the loop over texts, which has just written the bell's wording under the same
    // name; run earlier, it would be overwritten.
    if (!m_bellPullable)
        insert(QStringLiteral("pullSubtitle"),
               m_l10n.string(QStringLiteral("Drag this card to set a timer")));
    // A symbol's name rather than a text, so it skips the translation lookup.
    insert(QStringLiteral("pullSymbol"), up ? QStringLiteral("arrow.up") : QStringLiteral("arrow.down"));
}
