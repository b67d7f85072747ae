#pragma once

#include "store/typedreminder.h"
#include "store/typedwords.h"
#include "tray/durationtexts.h"

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>
#include <optional>

class Clock;
class L10n;

// The time read from a title as it is typed ("tea 4m"), shown as a chip under the field. The
// chip can be removed: the words then stay in the title, until other time words are typed.
class TypedTimeChip : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the title prompt's and the form's models.")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString removeName READ removeName NOTIFY changed)

public:
    TypedTimeChip(const L10n& l10n, const Clock& clock, QObject* parent = nullptr);

    // Reads the title again; called as each character is typed.
    void read(const QString& typed);
    bool shown() const { return m_reading.has_value(); }
    // "In 4m", "At 18:30", "Every weekday at 09:15".
    QString text() const;
    // What removing it does, for the button's tooltip and screen readers.
    QString removeName() const;
    // The reading as of now, so that "4m" counts from when the title is saved; none when the chip
    // is not shown.
    std::optional<TypedReminder> readingNow() const;

    Q_INVOKABLE void remove();
    // The language changed: its words and the chip's text.
    void retranslate();

Q_SIGNALS:
    void changed();

private:
    std::optional<TypedReminder> readAt(Moment now) const;
    QString timeWords() const;

    const L10n& m_l10n;
    const Clock& m_clock;
    DurationTexts m_durations;
    mutable std::optional<TypedWords> m_words;
    QString m_typed;
    QString m_removedWords; // the time words of the chip removed last
    std::optional<TypedReminder> m_reading;
};
