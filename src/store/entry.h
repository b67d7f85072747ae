#pragma once

#include "store/moment.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

// One timer or reminder. A plain value: copied in and out of the store, found by id.
struct Entry
{
    QUuid id;
    QString title;
    double duration = 0.0; // seconds, as made; never changed afterwards
    Moment due;
    bool completed = false;
    std::optional<QString> reminderId; // the mirrored reminder's calendar-item identifier
    // How it repeats, as an RRULE value (RepeatRule); the series' current occurrence is due.
    std::optional<QString> repeat;

    // Canonical form: 36 characters, upper-case hexadecimal digits.
    QString idText() const { return canonicalIdText(id); }
    static QString canonicalIdText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }
};

using EntryList = QList<Entry>;
