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
    // The feed document: the signature line, then body.
    QByteArray signedFeed(const QByteArray& body) const;

private:
    bool run(const QStringList& arguments, QByteArray* output) const;

    QString m_folder;
    QString m_keyPath;
    QByteArray m_publicKey;
    mutable QString m_error;
};
