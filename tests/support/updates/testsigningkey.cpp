/*
 * Makes an Ed25519 key and signatures by running the openssl command, passing data in through
 * files and reading results from its standard output. The constructor creates the private key file
 * and extracts the public key; the signing methods use that file, so they need a valid key.
 * signedFeed() and signDownload() prefix a context line and go through sign().
 */
#include "testsigningkey.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryFile>
#include <QUuid>

TestSigningKey::TestSigningKey(const QString& folder)
    : m_folder(folder), m_keyPath(QDir(folder).filePath(
                            QStringLiteral("ed25519-%1.pem").arg(QUuid::createUuid().toString(QUuid::Id128))))
{
    QByteArray der;
    // The second command needs the file written by the first and is skipped if that fails. On any
    // early return m_publicKey stays empty, which makes isValid() false.
    if (!run({QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("ed25519"),
              QStringLiteral("-out"), m_keyPath},
             nullptr) ||
        !run({QStringLiteral("pkey"), QStringLiteral("-in"), m_keyPath, QStringLiteral("-pubout"),
              QStringLiteral("-outform"), QStringLiteral("DER")},
             &der))
        return;
    // The DER form is a fixed 12-byte header followed by the raw 32-byte key.
    if (der.size() != 44) {
        m_error = QStringLiteral("unexpected public key of %1 bytes").arg(der.size());
        return;
    }
    m_publicKey = der.right(32);
}

QByteArray TestSigningKey::sign(const QByteArray& message) const
{
    QTemporaryFile input(QDir(m_folder).filePath(QStringLiteral("message-XXXXXX")));
    // openssl opens the file by name in another process, so the bytes must have left Qt's buffer
    // first.
    if (!input.open() || input.write(message) != message.size() || !input.flush()) {
        m_error = input.errorString();
        return {};
    }
    QByteArray signature;
    if (!run({QStringLiteral("pkeyutl"), QStringLiteral("-sign"), QStringLiteral("-rawin"),
              QStringLiteral("-inkey"), m_keyPath, QStringLiteral("-in"), input.fileName()},
             &signature))
        return {};
    return signature.size() == 64 ? signature : QByteArray();
}

QByteArray TestSigningKey::signedFeed(const QByteArray& body) const
{
    // The signed text has a newline after the context, while the document's first line has a space
    // there, followed by the signature in base64.
    return "brisvale-update-feed-2 " + sign("brisvale-update-feed-2\n" + body).toBase64() + '\n' + body;
}

QByteArray TestSigningKey::signDownload(const QByteArray& file) const
{
    QTemporaryFile input(QDir(m_folder).filePath(QStringLiteral("release-XXXXXX")));
    if (!input.open() || input.write(file) != file.size() || !input.flush()) {
        m_error = input.errorString();
        return {};
    }
    QByteArray digest;
    if (!run({QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-r"), input.fileName()},
             &digest))
        return {};
    // With -r openssl prints the digest before the file name. SHA-256 has 32 bytes, so its hex
    // form is the first 64 characters.
    return sign("brisvale-update-download-2\n" + digest.left(64) + '\n');
}

bool TestSigningKey::run(const QStringList& arguments, QByteArray* output) const
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), arguments);
    // waitForFinished() also returns false when openssl could not be started.
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        m_error = QStringLiteral("openssl %1: %2")
                      .arg(arguments.join(u' '), QString::fromLocal8Bit(openssl.readAllStandardError()));
        return false;
    }
    if (output)
        *output = openssl.readAllStandardOutput();
    return true;
}
