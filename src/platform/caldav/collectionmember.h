#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// The longest href and item name taken from a server; longer ones are no item of ours.
inline constexpr qsizetype maxMemberHrefLength = 1024;
inline constexpr qsizetype maxMemberNameBytes = 255;

// The decoded path of href, as a server wrote it in an answer about collection, when it names an
// item directly in that collection: the same origin, the collection's path plus one segment, no
// dot segment, no NUL, a bounded length. Otherwise none, and reason says why.
std::optional<QString> collectionMember(const QUrl& collection, const QString& href, QString* reason);

// Whether a request to url stays inside collection: the collection itself or one of its items.
bool insideCollection(const QUrl& collection, const QUrl& url);
