#pragma once

#include <QByteArray>
#include <QString>

// Files that hold the user's data: replaced whole or not at all, readable by the user alone.
namespace AtomicFile {

// Creates folder and its missing parents with mode 0700; an existing folder keeps its mode.
bool makePrivateFolder(const QString& folder, QString* error);

// Writes bytes to a new file (mode 0600) beside path, syncs it to the disk and only then renames
// it over path. After any failure (a full disk, a size limit, a read-only folder) path keeps its
// old content, nothing is renamed and the new file is removed; error says what went wrong in the
// system's words.
bool write(const QString& path, const QByteArray& bytes, QString* error);

} // namespace AtomicFile
