/*
 * Holds the state of the prompt that titles a freshly pulled timer and reports the outcome through
 * one callback. Text from the field goes through setTitle(), which also lets the chip look for a
 * time in it. Both save() and close() first try takeTypedTime(), and only without a typed time do
 * they pass on the title. All of these paths end in finish(), which gives up the callback before
 * calling it.
 */
#include "quicktitle.h"

#include "l10n/l10n.h"
#include "paneltexts.h"
#include "store/clock.h"
#include "store/entrystore.h"
#include "store/preferences.h"
#include "store/titletext.h"
#include "store/userdefaults.h"
#include "theme.h"
#include "tray/durationtexts.h"
#include "typedtimechip.h"

#include <QLocale>

QuickTitle::QuickTitle(EntryStore& store, const L10n& l10n, const DurationTexts& durations,
                       const PanelServices& services, Entry entry, FinishCallback finish, QObject* parent)
    : QObject(parent), m_store(store), m_l10n(l10n), m_durations(durations), m_entry(std::move(entry)),
      m_finish(std::move(finish)),
      m_theme(new Theme(store.preferences().defaults(), store.preferences(), l10n, services.colorScheme,
                        services.compositorRunning && services.compositorRunning(), this)),
      m_texts(new PanelTexts(l10n, PullDirection::Down, this)),
      m_typedTime(new TypedTimeChip(l10n, store.clock(), this))
{
    // The texts, theme and chip are refreshed before retranslated() makes QML read durationText
    // and dueText again.
    connect(&store.preferences().defaults(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key != PreferenceKeys::uiLanguage)
            return;
        m_texts->retranslate();
        m_theme->retranslate();
        m_typedTime->retranslate();
        Q_EMIT retranslated();
    });
}

QuickTitle::~QuickTitle() = default;

void QuickTitle::setTitle(const QString& text)
{
    // The field holds no more; this also bounds a title set from elsewhere.
    const QString title = TitleText::editable(text);
    // Compared after the cut to the editable form, so input that differs only in the part cut off
    // emits nothing.
    if (title == m_title)
        return;
    m_title = title;
    // Read before the signal, so handlers of titleChanged find the chip already matching the new
    // title.
    m_typedTime->read(m_title);
    Q_EMIT titleChanged();
}

QString QuickTitle::durationText() const
{
    return m_l10n.format(QStringLiteral("In %@"), m_durations.preciseDurationText(m_entry.duration));
}

QString QuickTitle::dueText() const
{
    // The time of day keeps the desktop's own style whatever the interface language.
    const QTime time = m_entry.due.toDateTime().toLocalTime().time();
    return m_l10n.format(QStringLiteral("At %@"),
                         QLocale(m_l10n.systemLocaleName()).toString(time, QLocale::ShortFormat));
}

// Replaces the pulled timer by a new one when the title holds a time. The same now serves for the
// due moment and the length, so the two agree.
bool QuickTitle::takeTypedTime()
{
    const std::optional<TypedReminder> typed = m_typedTime->readingNow();
    // An empty m_finish means the prompt has already answered; a second Return must not add
    // another timer.
    if (!typed || !m_finish)
        return false;
    const Moment now = m_store.clock().now();
    const Moment due = typed->dueFrom(now);
    const Entry made =
        m_store.add(typed->title, due - now, typed->due,
                    typed->repeat ? std::optional<QString>(typed->repeat->text()) : std::nullopt);
    m_store.remove({m_entry.id});
    m_entry = made;
    finish(typed->title);
    return true;
}

// An empty field is passed on as an empty string here, whereas close() passes nothing.
void QuickTitle::save()
{
    if (!takeTypedTime())
        finish(m_title);
}

// A typed time is kept on closing too. Otherwise "  tea " is passed as "tea", and a field of
// spaces as nothing.
void QuickTitle::close()
{
    if (takeTypedTime())
        return;
    const QString trimmed = m_title.trimmed();
    finish(trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed));
}

void QuickTitle::finish(std::optional<QString> title)
{
    if (!m_finish)
        return;
    // Return can reach both the field and the prompt; the timer is titled or removed once.
    FinishCallback finish = std::move(m_finish);
    // A moved-from std::function is left in an unspecified state, so it is emptied explicitly for
    // the check above to work next time.
    m_finish = nullptr;
    finish(std::move(title));
}
