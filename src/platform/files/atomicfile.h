#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <sys/types.h>

// Files replaced whole or not at all: the one way the app writes a file it keeps.
namespace AtomicFile {

// What a replaced file looks like and what may be made for it.
struct Options
{
    // Mode of a new file, before the umask.
    mode_t newFileMode = 0600;
    // A file that is replaced keeps its mode (another program may have chosen it).
    bool keepMode = false;
    // Missing folders on the way are made with mode 0700; otherwise a missing folder is an error.
    bool makeFolders = true;
    // A file the user may also edit, link elsewhere or write-protect: a symbolic link is written
    // through to the file it names, and a file the user may not write is refused.
    bool asTheUserLeftIt = false;
};

// The user's own data: new files 0600 and folders 0700.
inline constexpr Options privateData{};
// An item of a vdir folder shared with other programs: a new one is the user's alone, an edited
// one keeps the mode those programs gave it, and the folder must be there.
inline constexpr Options sharedItem{0600, true, false, false};
// A file the user may also look after: mode as the umask makes it, links followed, read-only
// respected, the folder made beforehand by the caller.
inline constexpr Options userFile{0666, true, false, true};

// Creates folder and its missing parents with mode 0700; an existing folder keeps its mode.
bool makePrivateFolder(const QString& folder, QString* error);

// Writes bytes to a new file beside path, syncs it to the disk, only then renames it over path
// and syncs the folder. After any failure (a full disk, a size limit, a read-only folder) path
// keeps its old content, nothing is renamed and the new file is removed; error says what went
// wrong in the system's words.
bool write(const QString& path, const QByteArray& bytes, QString* error,
           const Options& options = privateData);

// One file of a batch, and what became of it: error is "" when it was written.
struct BatchFile
{
    QString path;
    QByteArray bytes;
    QString error;
};

// Writes each file as write does, but makes the new contents durable with one full sync per file
// system before any is renamed, instead of one per file: a batch of many small files costs one
// flush of the disk's cache, not one each, and no other program's data is flushed with it. A file that fails,
// or a batch whose sync fails, leaves the old contents in place and says why in its error.
void writeAll(QList<BatchFile>& files, const Options& options = privateData);

// Makes the entries of folder durable: a rename, a new or a removed file survives a crash of the
// machine only once its folder is synced.
void syncFolder(const QString& folder);

} // namespace AtomicFile
