#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryFile>

class QUrl;

// A download written to a hidden temporary file in the folder it is meant for. Only when its size
// and signature check out does it take a visible name; otherwise, and when dropped, it is removed.
class PendingDownload
{
public:
    enum class Problem {
        None,
        Truncated,    // fewer bytes than announced
        TooLong,      // more bytes than announced
        BadSignature, // the bytes are not what the publisher signed
        FileError,    // errorString() says what the file system refused
    };

    explicit PendingDownload(QString folder);

    // Makes the folder when needed and creates the temporary file.
    bool open();
    QIODevice* device() { return &m_file; }
    QString errorString() const { return m_error; }

    // On success the file has its final name, keptPath(); on failure nothing is left behind.
    Problem keep(qint64 expectedSize, QByteArrayView signature, QByteArrayView publicKey,
                 const QString& fileName);
    QString keptPath() const { return m_keptPath; }

    // The last segment of the address when it is a plain, visible file name, else fallback.
    static QString fileNameFor(const QUrl& download, const QString& fallback);

private:
    bool verify(qint64 size, QByteArrayView signature, QByteArrayView publicKey);
    bool rename(const QString& fileName);
    void discard();

    QString m_folder;
    QTemporaryFile m_file;
    QString m_keptPath;
    QString m_error;
};
