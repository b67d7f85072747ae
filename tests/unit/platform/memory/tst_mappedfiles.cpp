#include "mappedfiles.h"

#include <QTemporaryFile>
#include <QTest>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr qsizetype pages = 256;

// A file of distinct pages, mapped as a library's text or data would be.
struct MappedFile
{
    QTemporaryFile file;
    char* data = nullptr;
    size_t size = 0;

    bool map(int protection)
    {
        size = static_cast<size_t>(pages * ::sysconf(_SC_PAGESIZE));
        if (!file.open())
            return false;
        QByteArray bytes(static_cast<qsizetype>(size), '\0');
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>('a' + (i / 4096 + i) % 26);
        if (file.write(bytes) != bytes.size() || !file.flush())
            return false;
        void* address = ::mmap(nullptr, size, protection, MAP_PRIVATE, file.handle(), 0);
        data = address == MAP_FAILED ? nullptr : static_cast<char*>(address);
        return data;
    }
    ~MappedFile()
    {
        if (data)
            ::munmap(data, size);
    }
    QByteArray bytes() const { return QByteArray(data, static_cast<qsizetype>(size)); }
    QBitArray resident() const
    {
        const MappedFiles::ResidentPages now = MappedFiles::residentPages();
        return now.pages.value(reinterpret_cast<quintptr>(data));
    }
};

} // namespace

class TestMappedFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pagesReadSinceGoAndComeBackTheSame()
    {
        MappedFile mapped;
        QVERIFY(mapped.map(PROT_READ));
        // The first page read before (the kernel maps a few around it), the rest after.
        const char first = mapped.data[0];
        const MappedFiles::ResidentPages before = MappedFiles::residentPages();
        const QBitArray then = before.pages.value(reinterpret_cast<quintptr>(mapped.data));
        QCOMPARE(then.size(), pages);
        QVERIFY(then.testBit(0));
        QVERIFY(then.count(true) < pages);
        const QByteArray whole = mapped.bytes();
        QCOMPARE(mapped.resident().count(true), pages);

        // Pages of the test's own libraries read meanwhile go too; this file's are known exactly.
        QVERIFY(MappedFiles::releaseCleanPagesSince(before) >= pages - then.count(true));
        QCOMPARE(mapped.resident(), then);
        // Read again, from the file.
        QCOMPARE(mapped.data[0], first);
        QCOMPARE(mapped.bytes(), whole);
    }

    void writtenMappingsKeepTheirPages()
    {
        // Written pages are the process's own copies (a library's relocated data): never let go.
        MappedFile mapped;
        QVERIFY(mapped.map(PROT_READ | PROT_WRITE));
        const MappedFiles::ResidentPages before = MappedFiles::residentPages();
        mapped.data[0] = 'Z';
        QVERIFY(::mprotect(mapped.data, mapped.size, PROT_READ) == 0);
        const QByteArray changed = mapped.bytes();
        MappedFiles::releaseCleanPagesSince(before);
        QCOMPARE(mapped.data[0], 'Z');
        QCOMPARE(mapped.bytes(), changed);
    }
};

QTEST_GUILESS_MAIN(TestMappedFiles)
#include "tst_mappedfiles.moc"
