#pragma once

#include "store/moment.h"

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>
#include <optional>

class L10n;
class EntryStore;
class TypedTimeChip;

// The new-reminder button and its form: a title and a deadline that never goes before now.
// The title typed before "Cancel" stays for the next opening; the deadline starts an hour
// ahead at every opening. A time typed with the title ("call mom at 18:30") shows as a chip and
// sets the deadline and the Repeat picker while it shows; removing it puts them back.
class NewReminderForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the panel's model.")
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_MOC_INCLUDE("typedtimechip.h")
    Q_PROPERTY(TypedTimeChip* typedTime READ typedTime CONSTANT)
    Q_PROPERTY(QString dateText READ dateText NOTIFY dueChanged)
    Q_PROPERTY(int hour READ hour NOTIFY dueChanged)
    Q_PROPERTY(int minute READ minute NOTIFY dueChanged)
    // The hour as the locale's clock shows it ("15", "3 PM") and the minute, and the names a screen
    // reader gives the two steppers: "Hour, 15", "Minute, 05".
    Q_PROPERTY(QString hourText READ hourText NOTIFY dueChanged)
    Q_PROPERTY(QString minuteText READ minuteText NOTIFY dueChanged)
    Q_PROPERTY(QString hourName READ hourName NOTIFY dueChanged)
    Q_PROPERTY(QString minuteName READ minuteName NOTIFY dueChanged)
    Q_PROPERTY(bool twelveHourClock READ twelveHourClock NOTIFY dueChanged)
    Q_PROPERTY(QString dueText READ dueText NOTIFY dueChanged)
    Q_PROPERTY(bool canGoToPreviousDay READ canGoToPreviousDay NOTIFY dueChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY dueChanged)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY openChanged)
    Q_PROPERTY(QString buttonSymbol READ buttonSymbol NOTIFY openChanged)
    Q_PROPERTY(QString chevronSymbol READ chevronSymbol NOTIFY openChanged)
    // The Repeat picker's choices and the one chosen; with "Every … minutes" or "… hours", a
    // stepper for the interval, named as it reads ("Every 45 minutes").
    Q_PROPERTY(QStringList repeatNames READ repeatNames NOTIFY openChanged)
    Q_PROPERTY(int repeatIndex READ repeatIndex NOTIFY repeatChanged)
    Q_PROPERTY(bool repeatIntervalShown READ repeatIntervalShown NOTIFY repeatChanged)
    Q_PROPERTY(int repeatInterval READ repeatInterval NOTIFY repeatChanged)
    Q_PROPERTY(QString repeatIntervalText READ repeatIntervalText NOTIFY repeatChanged)
    Q_PROPERTY(QString repeatIntervalName READ repeatIntervalName NOTIFY repeatChanged)

public:
    NewReminderForm(EntryStore& store, const L10n& l10n, QObject* parent = nullptr);

    bool isOpen() const { return m_open; }
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    TypedTimeChip* typedTime() const { return m_typedTime; }
    Moment due() const { return m_due; }
    QString dateText() const;
    int hour() const;
    int minute() const;
    QString dueText() const;
    QString hourText() const;
    QString minuteText() const;
    QString hourName() const;
    QString minuteName() const;
    bool twelveHourClock() const;
    bool canGoToPreviousDay() const;
    bool canSave() const;
    QString buttonText() const;
    QString buttonSymbol() const;
    QString chevronSymbol() const;
    QStringList repeatNames() const;
    int repeatIndex() const { return m_repeatIndex; }
    bool repeatIntervalShown() const;
    int repeatInterval() const;
    QString repeatIntervalText() const;
    QString repeatIntervalName() const;
    // The rule the form would save, as an RRULE value; none for "Never".
    std::optional<QString> repeatRule() const;

    // The new-reminder button.
    Q_INVOKABLE void toggle();
    void close();

    // The deadline editor; a moment before now is taken as now.
    Q_INVOKABLE void shiftDay(int days);
    Q_INVOKABLE void setHour(int hour);
    Q_INVOKABLE void setMinute(int minute);
    // The steppers: a step past either end of the hour or the minute wraps round, the date kept.
    Q_INVOKABLE void stepHour(int steps);
    Q_INVOKABLE void stepMinute(int steps);
    // Digits typed into a stepper, one key at a time: "1" then "5" is 15. A digit that cannot
    // extend what was typed starts anew. Returns whether the text was a digit the box takes.
    Q_INVOKABLE bool typeHour(const QString& text);
    Q_INVOKABLE bool typeMinute(const QString& text);
    // Focus left a stepper: the next digit typed starts a new value.
    Q_INVOKABLE void endTyping();
    Q_INVOKABLE QString twoDigits(int value) const;
    Q_INVOKABLE void setRepeatIndex(int index);
    // Minutes step by five (from one to a day), hours by one (to a week); digits type a value.
    Q_INVOKABLE void stepRepeatInterval(int steps);
    Q_INVOKABLE bool typeRepeatInterval(const QString& text);
    void setDue(Moment due);

    // "Save reminder": adds the entry and closes, unless the deadline has passed meanwhile.
    Q_INVOKABLE void save();

    // Time moved on or the language changed: the deadline's texts and the save button again.
    void refresh() { Q_EMIT dueChanged(); }
    void retranslate();

Q_SIGNALS:
    void openChanged();
    void titleChanged();
    void dueChanged();
    void repeatChanged();
    // A reminder was made: its id, so that the keyboard's focus can go to its card.
    void saved(const QString& entryId);

private:
    void setLocalDateTime(const QDateTime& local);
    // The deadline and the Repeat picker follow the chip while it shows.
    void followTypedTime();
    void setOpen(bool open);
    // What typing `text` after `typed` makes, or nullopt when `text` is not a digit.
    static std::optional<QString> extendTyped(const QString& typed, const QString& text);

    EntryStore& m_store;
    const L10n& m_l10n;
    bool m_open = false;
    QString m_title;
    Moment m_due;
    QString m_typedHour;
    QString m_typedMinute;
    QString m_typedInterval;
    int m_repeatIndex = 0;
    int m_everyMinutes = 30;
    int m_everyHours = 1;
    TypedTimeChip* m_typedTime;
    struct Editors
    {
        Moment due;
        int repeatIndex = 0;
        int everyMinutes = 30;
        int everyHours = 1;
    };
    std::optional<Editors> m_beforeTypedTime; // as they were before the chip set them
    Moment m_dueFromTypedTime;
};
