#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QVersionNumber>
#include <optional>

// What a verified feed announces.
struct UpdateFeed
{
    QVersionNumber version;
    QString versionText; // as the feed writes it, for display
    QDateTime published; // UTC, to the second
    QUrl download;
    qint64 size = 0;
    QByteArray downloadSignature; // Ed25519 over SignedFeed::downloadMessage of the download
    QUrl releaseNotes;            // empty when the feed names none
};

// The feed document, one UTF-8 text:
//
//     brisvale-update-feed-2 <Base64 Ed25519 signature of feedContext + everything after this line>\n
//     {"version": "1.2.0", "published": "2026-05-03T10:00:00Z", "url": "https://…/file",
//      "size": 1234, "signature": "<Base64 Ed25519 signature of downloadMessage(file)>",
//      "notes": "https://…"}
//
// The signature line comes first so the body can be checked before a byte of it is read as JSON.
// Each kind of signed text starts with its own context line, so that the signature of a release
// file can never pass for that of a feed, nor the other way round.
namespace SignedFeed {

inline constexpr qsizetype maximumSize = 64 * 1024;
inline constexpr qint64 maximumDownloadSize = qint64(1) << 30;
inline constexpr char magic[] = "brisvale-update-feed-2";
inline constexpr char feedContext[] = "brisvale-update-feed-2\n";
inline constexpr char downloadContext[] = "brisvale-update-download-2\n";

enum class Problem {
    None,
    NotSigned,        // no signature line
    BadSignature,     // a signature that does not verify with the configured key
    Unreadable,       // signed, but not the expected JSON or a field out of range
    InsecureDownload, // signed, but the download is not an https address
    InsecureNotes,    // signed, but the release notes are not an https address
};

struct Reading
{
    std::optional<UpdateFeed> feed;
    Problem problem = Problem::None;
};

// Verifies the document with publicKey and only then reads it.
Reading read(const QByteArray& document, QByteArrayView publicKey);

// A version as feeds and the build write it: one to eight dot-separated decimal numbers.
std::optional<QVersionNumber> parseVersion(const QString& text);

// What a download's signature covers: downloadContext, then the file's SHA-256 in lower-case
// hexadecimal and a line feed, so that a file of any size is checked in one pass.
QByteArray downloadMessage(QByteArrayView sha256);

} // namespace SignedFeed
