#pragma once

#include <QByteArray>
#include <QString>

// An Ed25519 key made by openssl for one test run, and signatures made with it by openssl, so the
// updater is checked against another implementation than its own.
class TestSigningKey
{
public:
    // Writes the key into folder; error() says what went wrong.
    explicit TestSigningKey(const QString& folder);

    bool isValid() const { return m_publicKey.size() == 32; }
    QString error() const { return m_error; }
    QByteArray publicKey() const { return m_publicKey; }
    QString publicKeyBase64() const { return QString::fromLatin1(m_publicKey.toBase64()); }

    // 64 bytes, or empty on failure.
    QByteArray sign(const QByteArray& message) const;
    // As README's commands sign: the feed document (the signature line over the feed's context
    // and body, then body), and the signature of a release file (over the download's context and
    // the file's SHA-256, which openssl computes too).
    QByteArray signedFeed(const QByteArray& body) const;
    QByteArray signDownload(const QByteArray& file) const;

private:
    bool run(const QStringList& arguments, QByteArray* output) const;

    QString m_folder;
    QString m_keyPath;
    QByteArray m_publicKey;
    mutable QString m_error;
};
