/*
 * Stages a download under a temporary name and gives it a final one only after it has been
 * checked. The caller runs open(), writes through device(), then calls keep(), which flushes,
 * compares the size, verifies the signature and renames, in that order. A failure at any of these
 * steps goes through discard().
 */
#include "pendingdownload.h"

#include "atomicfile.h"
#include "ed25519.h"
#include "updatefeed.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Attempt 1 is the plain name, so the numbered ones run from -2 to -100.
constexpr int maximumNameAttempts = 100;

} // namespace

PendingDownload::PendingDownload(QString folder) : m_folder(std::move(folder)) {}

bool PendingDownload::open()
{
    if (!QDir().mkpath(m_folder)) {
        m_error = QStringLiteral("%1: cannot create the folder").arg(QDir::toNativeSeparators(m_folder));
        return false;
    }
    // Created in the target folder itself, so that the later rename stays within one file system.
    m_file.setFileTemplate(QDir(m_folder).filePath(QStringLiteral(".brisvale-reminder-download-XXXXXX")));
    if (!m_file.open()) {
        m_error = m_file.errorString();
        return false;
    }
    return true;
}

PendingDownload::Problem PendingDownload::keep(qint64 expectedSize, QByteArrayView signature,
                                               QByteArrayView publicKey, const QString& fileName)
{
    // flush() empties Qt's buffer into the kernel and fdatasync() sends the data to disk, so the
    // final name is not given to contents that are still unwritten.
    if (!m_file.flush() || ::fdatasync(m_file.handle()) != 0) {
        m_error = m_file.errorString();
        discard();
        return Problem::FileError;
    }
    const qint64 size = m_file.size();
    if (size != expectedSize) {
        discard();
        return size < expectedSize ? Problem::Truncated : Problem::TooLong;
    }
    if (!verify(size, signature, publicKey)) {
        discard();
        return Problem::BadSignature;
    }
    // Readable by the package tools that install as another user.
    m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                          QFileDevice::ReadOther);
    if (!rename(fileName)) {
        discard();
        return Problem::FileError;
    }
    return Problem::None;
}

// The signature covers a short text built from the file's SHA-256, not the file's bytes. A file
// that cannot be read also gives false, which keep() reports as BadSignature.
bool PendingDownload::verify(qint64 size, QByteArrayView signature, QByteArrayView publicKey)
{
    QCryptographicHash sha256(QCryptographicHash::Sha256);
    if (uchar* mapped = m_file.map(0, size)) {
        sha256.addData(QByteArrayView(reinterpret_cast<const char*>(mapped), size));
        m_file.unmap(mapped);
    } else if (!m_file.seek(0) || !sha256.addData(&m_file)) {
        return false;
    }
    return Ed25519::verify(SignedFeed::downloadMessage(sha256.result()), signature, publicKey);
}

bool PendingDownload::rename(const QString& fileName)
{
    const QFileInfo wanted(fileName);
    // Only the last suffix is split off: "tool.tar.gz" gives "tool.tar" and ".gz", so the second
    // attempt is "tool.tar-2.gz".
    const QString stem = wanted.completeBaseName();
    const QString suffix = wanted.suffix().isEmpty() ? QString() : QStringLiteral(".") + wanted.suffix();
    for (int attempt = 1; attempt <= maximumNameAttempts; ++attempt) {
        const QString name =
            attempt == 1 ? fileName : QStringLiteral("%1-%2%3").arg(stem).arg(attempt).arg(suffix);
        const QString target = QDir(m_folder).filePath(name);
        // Any entry takes the name, a dangling link too.
        struct stat existing = {};
        if (::lstat(QFile::encodeName(target).constData(), &existing) == 0)
            continue;
        // Never replaces a file: the link or rename fails when the name was taken meanwhile.
        if (!m_file.rename(target)) {
            // A name taken since the check above is worth another attempt; any other failure would
            // meet the next name too, so the loop ends.
            if (::lstat(QFile::encodeName(target).constData(), &existing) == 0)
                continue;
            break;
        }
        // Otherwise QTemporaryFile would delete the kept file when this object is destroyed.
        m_file.setAutoRemove(false);
        m_keptPath = target;
        AtomicFile::syncFolder(m_folder);
        return true;
    }
    m_error = QStringLiteral("%1: %2").arg(
        QDir::toNativeSeparators(m_folder),
        m_file.error() != QFile::NoError ? m_file.errorString() : QStringLiteral("no free file name"));
    return false;
}

void PendingDownload::discard()
{
    m_file.close();
    m_file.remove();
}

QString PendingDownload::fileNameFor(const QUrl& download, const QString& fallback)
{
    // The name comes from the network: no folders, no hidden files, nothing a shell would trip on.
    // \\z, not $: a final line feed is not part of a name.
    static const QRegularExpression plain(QStringLiteral("\\A[A-Za-z0-9][A-Za-z0-9._+~-]{0,127}\\z"));
    // Decoded before the match, so "a%20b.deb" is judged as "a b.deb" and refused for its space.
    // The fallback is returned unchecked.
    const QString name = download.fileName(QUrl::FullyDecoded);
    return plain.match(name).hasMatch() ? name : fallback;
}
