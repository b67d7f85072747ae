#pragma once

#include "store/entry.h"

#include <QByteArray>
#include <optional>

// The stored form of the entry list: a compact UTF-8 JSON array of objects with the members
// "id", "title", "duration", "due" (seconds since the reference date), "completed" and, only
// when present, "reminderID" and "repeat" (an RRULE value).
namespace EntryListCodec {

QByteArray encode(const EntryList& entries);

// The entries of a stored list that decode, in their order, and how many elements did not.
struct ReadableList
{
    EntryList entries;
    qsizetype unreadable = 0;
};

// Every element that decodes, however damaged its neighbours (a title that is not valid text, a
// number out of range, a missing member): one bad element costs only itself. nullopt when the
// bytes are not a list at all, so that no element can be told from the next.
std::optional<ReadableList> decodeReadable(const QByteArray& json);

// All or nothing: one element that does not decode makes the whole list unreadable.
std::optional<EntryList> decode(const QByteArray& json);

// Accepts exactly the canonical 8-4-4-4-12 hexadecimal form, in either case.
std::optional<QUuid> parseUuid(const QString& text);

} // namespace EntryListCodec
