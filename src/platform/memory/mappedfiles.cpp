#include "mappedfiles.h"

#include <QFile>
#include <QList>
#include <sys/mman.h>

namespace {

struct Mapping
{
    quintptr start = 0;
    quintptr end = 0;
    bool writable = true;
    QString file;
    // Pages of the mapping that are the process's own (copied on write): -1 until smaps says.
    qint64 anonymousKiB = -1;
};

// A mapping's first line: start-end perms offset device inode [path]. Only a file's has an
// absolute path.
bool parseHeader(const QByteArray& line, Mapping* mapping)
{
    const qsizetype dash = line.indexOf('-');
    const qsizetype space = line.indexOf(' ');
    if (dash <= 0 || space < dash)
        return false;
    bool startOk = false;
    bool endOk = false;
    mapping->start = line.left(dash).toULongLong(&startOk, 16);
    mapping->end = line.mid(dash + 1, space - dash - 1).toULongLong(&endOk, 16);
    if (!startOk || !endOk || mapping->end <= mapping->start)
        return false;
    mapping->writable = line.mid(space + 1, 4).contains('w');
    const qsizetype path = line.indexOf(" /");
    mapping->file = path < 0 ? QString() : QString::fromLocal8Bit(line.mid(path + 1));
    mapping->anonymousKiB = -1;
    return true;
}

// From smaps when withPages, else from maps (quicker, without the counts of pages).
QList<Mapping> fileMappings(bool withPages)
{
    QList<Mapping> mappings;
    QFile file(withPages ? QStringLiteral("/proc/self/smaps") : QStringLiteral("/proc/self/maps"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return mappings;
    bool inFileMapping = false;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // A mapping's line starts with its address in lower-case hex; the fields of smaps that
        // follow it with a capital letter.
        const char first = line.isEmpty() ? '\0' : line.at(0);
        if ((first >= '0' && first <= '9') || (first >= 'a' && first <= 'f')) {
            Mapping mapping;
            inFileMapping = parseHeader(line, &mapping) && !mapping.file.isEmpty();
            if (inFileMapping)
                mappings.append(mapping);
        } else if (inFileMapping && line.startsWith("Anonymous:")) {
            mappings.last().anonymousKiB = line.mid(10).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return mappings;
}

} // namespace

namespace MappedFiles {

QSet<QString> current()
{
    QSet<QString> files;
    for (const Mapping& mapping : fileMappings(false))
        files.insert(mapping.file);
    return files;
}

int releaseCleanPagesAllBut(const QSet<QString>& kept)
{
    int released = 0;
    for (const Mapping& mapping : fileMappings(true)) {
        // A written page would go back to the file's bytes: only mappings never written to.
        if (kept.contains(mapping.file) || mapping.writable || mapping.anonymousKiB != 0)
            continue;
        if (::madvise(reinterpret_cast<void*>(mapping.start), mapping.end - mapping.start, MADV_DONTNEED) ==
            0)
            ++released;
    }
    return released;
}

} // namespace MappedFiles
