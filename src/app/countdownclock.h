#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

class Clock;
class DurationTexts;
class EntryStore;

// The countdown beside the bell: once a second it expires what is due and works out the time
// left to the earliest entry. It sleeps while nothing counts down.
class CountdownClock : public QObject
{
    Q_OBJECT
public:
    CountdownClock(EntryStore& store, const DurationTexts& texts, const Clock& clock,
                   QObject* parent = nullptr);

    // From now on the clock wakes when an entry becomes active.
    void start();
    // Expires what is due and works out the label; tells only of a change.
    void refresh();
    std::optional<QString> label() const { return m_label; }
    bool running() const { return m_timer.isActive(); }

Q_SIGNALS:
    // The bell should show this countdown, or the plain bell when there is none.
    void labelChanged(const std::optional<QString>& label);

private:
    void updateRunning();

    EntryStore& m_store;
    const DurationTexts& m_texts;
    const Clock& m_clock;
    QTimer m_timer;
    std::optional<QString> m_label;
};
