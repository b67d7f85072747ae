#pragma once

#include "store/entry.h"

#include <QByteArray>
#include <optional>

// The stored form of the entry list: a compact UTF-8 JSON array of objects with the members
// "id", "title", "duration", "due" (seconds since the reference date), "completed" and, only
// when present, "reminderID".
namespace EntryListCodec {

QByteArray encode(const EntryList& entries);

// All or nothing: one element that does not decode makes the whole list unreadable.
std::optional<EntryList> decode(const QByteArray& json);

// Accepts exactly the canonical 8-4-4-4-12 hexadecimal form, in either case.
std::optional<QUuid> parseUuid(const QString& text);

} // namespace EntryListCodec
