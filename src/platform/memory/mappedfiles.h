#pragma once

#include <QSet>
#include <QString>

// The files the process has mapped (its libraries, fonts, caches), as /proc/self/maps names them.
namespace MappedFiles {

QSet<QString> current();

// Takes the resident pages of every file mapping but those of kept out of the process, where
// nothing in the mapping was ever written (no page of it copied on write, no write permission):
// such a page is the file's, and one touched again later is read back from the file (or the page
// cache, where it stays for other processes). Returns the number of mappings let go.
int releaseCleanPagesAllBut(const QSet<QString>& kept);

} // namespace MappedFiles
