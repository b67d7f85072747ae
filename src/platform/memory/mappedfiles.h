#pragma once

#include <QBitArray>
#include <QHash>
#include <QString>

// The files the process has mapped (its libraries, fonts, caches), read from /proc/self.
namespace MappedFiles {

// Which pages of each read-only file mapping are resident, by the mapping's start address.
struct ResidentPages
{
    QHash<quintptr, QBitArray> pages;
    QHash<quintptr, QString> files;
};

ResidentPages residentPages();

// Takes every page that has become resident since before out of the process, in the file
// mappings nothing was ever written to (no page copied on write, no write permission): such a
// page is the file's, and one touched again later is read back from the page cache, where it
// stays for other processes. Returns the pages let go.
qint64 releaseCleanPagesSince(const ResidentPages& before);

} // namespace MappedFiles
