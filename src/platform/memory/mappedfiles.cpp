#include "mappedfiles.h"

#include <QFile>
#include <QList>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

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
    return true;
}

// The read-only file mappings, with their counts of written pages from smaps.
QList<Mapping> readOnlyFileMappings()
{
    QList<Mapping> mappings;
    QFile file(QStringLiteral("/proc/self/smaps"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return mappings;
    bool inMapping = false;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // A mapping's line starts with its address in lower-case hex; the fields that follow it
        // with a capital letter.
        const char first = line.isEmpty() ? '\0' : line.at(0);
        if ((first >= '0' && first <= '9') || (first >= 'a' && first <= 'f')) {
            Mapping mapping;
            inMapping = parseHeader(line, &mapping) && !mapping.file.isEmpty() && !mapping.writable;
            if (inMapping)
                mappings.append(mapping);
        } else if (inMapping && line.startsWith("Anonymous:")) {
            mappings.last().anonymousKiB = line.mid(10).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return mappings;
}

// Bit 63 of each page's entry in /proc/self/pagemap: the page is resident.
QBitArray present(int pagemap, const Mapping& mapping, long pageSize)
{
    const qsizetype count =
        static_cast<qsizetype>((mapping.end - mapping.start) / static_cast<quintptr>(pageSize));
    QBitArray result(count);
    std::vector<quint64> entries(static_cast<size_t>(count));
    const off_t offset =
        static_cast<off_t>(mapping.start / static_cast<quintptr>(pageSize) * sizeof(quint64));
    const ssize_t bytes = ::pread(pagemap, entries.data(), entries.size() * sizeof(quint64), offset);
    for (qsizetype i = 0; bytes > 0 && i < count && static_cast<ssize_t>((i + 1) * 8) <= bytes; ++i)
        result.setBit(i, (entries[static_cast<size_t>(i)] >> 63) & 1);
    return result;
}

} // namespace

namespace MappedFiles {

ResidentPages residentPages()
{
    ResidentPages result;
    const int pagemap = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (pagemap < 0)
        return result;
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    for (const Mapping& mapping : readOnlyFileMappings()) {
        result.pages.insert(mapping.start, present(pagemap, mapping, pageSize));
        result.files.insert(mapping.start, mapping.file);
    }
    ::close(pagemap);
    return result;
}

qint64 releaseCleanPagesSince(const ResidentPages& before)
{
    qint64 released = 0;
    const int pagemap = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (pagemap < 0)
        return 0;
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    for (const Mapping& mapping : readOnlyFileMappings()) {
        // A written page would go back to the file's bytes: only mappings never written to.
        if (mapping.anonymousKiB != 0)
            continue;
        const bool known = before.files.value(mapping.start) == mapping.file;
        const QBitArray then = known ? before.pages.value(mapping.start) : QBitArray();
        const QBitArray now = present(pagemap, mapping, pageSize);
        // Runs of pages resident now that were not before.
        qsizetype i = 0;
        while (i < now.size()) {
            if (!now.testBit(i) || (i < then.size() && then.testBit(i))) {
                ++i;
                continue;
            }
            qsizetype end = i;
            while (end < now.size() && now.testBit(end) && !(end < then.size() && then.testBit(end)))
                ++end;
            void* address = reinterpret_cast<void*>(mapping.start + static_cast<quintptr>(i * pageSize));
            if (::madvise(address, static_cast<size_t>((end - i) * pageSize), MADV_DONTNEED) == 0)
                released += end - i;
            i = end;
        }
    }
    ::close(pagemap);
    return released;
}

} // namespace MappedFiles
