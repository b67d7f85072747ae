#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// What a to-do file says about itself, enough to sync it.
struct TodoIdentity
{
    QString uid;
    bool todo = false;
};
// None when the text is no complete iCalendar object with a UID (half written, damaged).
std::optional<TodoIdentity> identifyTodo(const QByteArray& text);

struct TodoMerge
{
    QByteArray text;        // the merged object
    bool keptLocal = false; // some field of ours went in: the server needs the merged text
};

// Merges our version of an item with the server's, field by field, against the version both last
// agreed on (base): a field the server changed wins, a field only we changed is applied again.
// Without a base (both made the item on their own) our fields win where they differ. None when one
// of the texts cannot be read.
std::optional<TodoMerge> mergeTodo(const std::optional<QByteArray>& base, const QByteArray& ours,
                                   const QByteArray& theirs, const QDateTime& now);
