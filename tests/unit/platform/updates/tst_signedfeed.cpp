/*
 * Follows an update from its signed feed to the file kept on disk. SignedFeed::read checks a
 * document against a public key and returns either a feed or a problem; PendingDownload takes the
 * bytes under a hidden name, and keep gives them a visible one once size and signature match. Qt
 * Test runs initTestCase before the data functions and tests, so they can all use the two keys and
 * the sample signature it prepares. Most rejection rows start from one good body and change a
 * single thing, so that the expected problem has one cause.
 */
#include "pendingdownload.h"
#include "testsigningkey.h"
#include "updatefeed.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using Problem = SignedFeed::Problem;
Q_DECLARE_METATYPE(SignedFeed::Problem)
Q_DECLARE_METATYPE(PendingDownload::Problem)

namespace {

// A body that read accepts once it is signed. The signature is stored as Base64 because JSON has
// no type for raw bytes. It need not belong to a download of the stated size: reading a feed
// checks only its form, and keep later compares it with the actual bytes.
QJsonObject goodBody(const QByteArray& downloadSignature)
{
    return QJsonObject{
        {QStringLiteral("version"), QStringLiteral("1.4.2")},
        {QStringLiteral("published"), QStringLiteral("2026-05-03T10:00:07Z")},
        {QStringLiteral("url"),
         QStringLiteral("https://downloads.example.org/brisvale-reminder-1.4.2.AppImage")},
        {QStringLiteral("size"), 123456},
        {QStringLiteral("signature"), QString::fromLatin1(downloadSignature.toBase64())},
        {QStringLiteral("notes"), QStringLiteral("https://example.org/notes/1.4.2")},
    };
}

// Signatures cover exact bytes, so tests that put a signature in front of a body themselves reuse
// one result of this for both signing and assembling.
QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Includes hidden files, so a temporary download left behind shows up as well, and sorts by name
// for a fixed order.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class SignedFeedTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void readsAVerifiedFeed();
    void rejects_data();
    void rejects();
    void acceptsACarriageReturnAfterTheSignatureLine();
    void versions_data();
    void versions();
    void keepsOnlyAVerifiedDownload_data();
    void keepsOnlyAVerifiedDownload();
    void neverReplacesAnExistingFile();
    void aSignatureCountsForItsOwnKindOnly();
    void fileNames_data();
    void fileNames();

private:
    // Declared before the keys that are made in it, so it is destroyed after them and the folder
    // outlasts both.
    QTemporaryDir m_dir;
    std::unique_ptr<TestSigningKey> m_key;
    std::unique_ptr<TestSigningKey> m_otherKey;
    // A genuine signature of some other bytes, used where a feed needs a well-formed one.
    QByteArray m_someSignature;
};

void SignedFeedTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_key = std::make_unique<TestSigningKey>(m_dir.path());
    m_otherKey = std::make_unique<TestSigningKey>(m_dir.path());
    // A failure in initTestCase keeps the test functions from running, so they use the keys
    // without checking again.
    QVERIFY2(m_key->isValid(), qPrintable(m_key->error()));
    QVERIFY2(m_otherKey->isValid(), qPrintable(m_otherKey->error()));
    m_someSignature = m_key->signDownload("the download");
    // The rows with signatures of 63 and 32 bytes rely on this length.
    QCOMPARE(m_someSignature.size(), 64);
}

void SignedFeedTest::readsAVerifiedFeed()
{
    // signedFeed puts a first line with the format name and the Base64 signature in front of the
    // body, which follows unchanged.
    const auto reading =
        SignedFeed::read(m_key->signedFeed(json(goodBody(m_someSignature))), m_key->publicKey());
    QCOMPARE(reading.problem, Problem::None);
    // Must come before the lines below, which dereference the optional feed.
    QVERIFY(reading.feed);
    QCOMPARE(reading.feed->version, QVersionNumber(1, 4, 2));
    QCOMPARE(reading.feed->versionText, QStringLiteral("1.4.2"));
    QCOMPARE(reading.feed->download,
             QUrl(QStringLiteral("https://downloads.example.org/brisvale-reminder-1.4.2.AppImage")));
    QCOMPARE(reading.feed->size, 123456);
    QCOMPARE(reading.feed->published, QDateTime(QDate(2026, 5, 3), QTime(10, 0, 7), QTimeZone::utc()));
    QCOMPARE(reading.feed->downloadSignature, m_someSignature);
    QCOMPARE(reading.feed->releaseNotes, QUrl(QStringLiteral("https://example.org/notes/1.4.2")));

    QJsonObject withoutNotes = goodBody(m_someSignature);
    withoutNotes.remove(QStringLiteral("notes"));
    withoutNotes.insert(QStringLiteral("channel"), QStringLiteral("stable")); // unknown fields are no error
    const auto plain = SignedFeed::read(m_key->signedFeed(json(withoutNotes)), m_key->publicKey());
    QCOMPARE(plain.problem, Problem::None);
    // Missing notes give an empty address and no problem; notes that are present must pass the
    // check for https, as a row in rejects_data shows.
    QVERIFY(plain.feed->releaseNotes.isEmpty());
}

void SignedFeedTest::rejects_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("otherKey");
    QTest::addColumn<Problem>("problem");

    const QJsonObject good = goodBody(m_someSignature);
    const QByteArray body = json(good);
    const QByteArray signedDocument = m_key->signedFeed(body);
    // Changes one field and signs the result anew, so the signature holds and only the content can
    // be refused. An undefined value removes the field.
    auto with = [&](const QString& key, const QJsonValue& value) {
        QJsonObject changed = good;
        if (value.isUndefined())
            changed.remove(key);
        else
            changed.insert(key, value);
        return m_key->signedFeed(json(changed));
    };

    QTest::newRow("empty") << QByteArray() << false << Problem::NotSigned;
    QTest::newRow("body only") << body << false << Problem::NotSigned;
    // The format name and the space after it take 23 characters. mid(23) cuts off just those, so
    // the signature and body behind the changed name are still the genuine ones.
    QTest::newRow("other first line")
        << QByteArray("brisvale-update-feed-1 ") + signedDocument.mid(23) << false << Problem::NotSigned;
    QTest::newRow("signature line without signature")
        << QByteArray("brisvale-update-feed-2\n") + body << false << Problem::NotSigned;
    QByteArray tampered = signedDocument;
    // The quote in the pattern limits the change to the version and the end of the notes address;
    // in the download address 1.4.2 is followed by a dot. The result is still valid JSON, so only
    // the signature gives the change away.
    tampered.replace("1.4.2\"", "9.4.2\"");
    QTest::newRow("body changed after signing") << tampered << false << Problem::BadSignature;
    // JSON ignores a space at the end, but the signature covers the body to its last byte.
    QTest::newRow("body grown after signing") << signedDocument + ' ' << false << Problem::BadSignature;
    QTest::newRow("signed with another key")
        << m_otherKey->signedFeed(body) << false << Problem::BadSignature;
    QTest::newRow("checked with another key") << signedDocument << true << Problem::BadSignature;
    // A signature that cannot be decoded counts as a bad one, not as a missing one.
    QTest::newRow("signature not Base64")
        << QByteArray("brisvale-update-feed-2 ***\n") + body << false << Problem::BadSignature;
    // 63 bytes make 84 Base64 characters without padding, so the text decodes cleanly and only the
    // length is wrong.
    QTest::newRow("signature of 63 bytes")
        << QByteArray("brisvale-update-feed-2 ") + QByteArray(63, 'x').toBase64() + '\n' + body << false
        << Problem::BadSignature;

    // Signatures made for other kinds of text, or with none: a release file signed by the
    // publisher must never pass for a feed.
    QTest::newRow("signature of the body without its context")
        << QByteArray("brisvale-update-feed-2 ") + m_key->sign(body).toBase64() + '\n' + body << false
        << Problem::BadSignature;
    QTest::newRow("signature of the body as a release file")
        << QByteArray("brisvale-update-feed-2 ") + m_key->signDownload(body).toBase64() + '\n' + body << false
        << Problem::BadSignature;

    // From here on each document is correctly signed: a valid signature does not excuse unusable
    // content.
    QTest::newRow("signed, not JSON") << m_key->signedFeed("version=1.4.2") << false << Problem::Unreadable;
    QTest::newRow("signed, a JSON array") << m_key->signedFeed("[1, 2]") << false << Problem::Unreadable;
    QTest::newRow("version missing") << with(QStringLiteral("version"), QJsonValue::Undefined) << false
                                     << Problem::Unreadable;
    QTest::newRow("version with words")
        << with(QStringLiteral("version"), QStringLiteral("1.5 beta")) << false << Problem::Unreadable;
    QTest::newRow("version as a number")
        << with(QStringLiteral("version"), 2) << false << Problem::Unreadable;
    QTest::newRow("publication time missing")
        << with(QStringLiteral("published"), QJsonValue::Undefined) << false << Problem::Unreadable;
    // A pattern that ends in $ would commonly let a final line feed through, so it has a row of
    // its own here and among the versions.
    QTest::newRow("publication time with a line feed")
        << with(QStringLiteral("published"), QStringLiteral("2026-05-03T10:00:07Z\n")) << false
        << Problem::Unreadable;
    // It names a real moment, 08:00:07 in UTC, but is refused rather than converted.
    QTest::newRow("publication time not in UTC")
        << with(QStringLiteral("published"), QStringLiteral("2026-05-03T10:00:07+02:00")) << false
        << Problem::Unreadable;
    // The digits have the right shape; there is no month 13.
    QTest::newRow("publication time not a date")
        << with(QStringLiteral("published"), QStringLiteral("2026-13-03T10:00:07Z")) << false
        << Problem::Unreadable;
    QTest::newRow("size zero") << with(QStringLiteral("size"), 0) << false << Problem::Unreadable;
    QTest::newRow("size negative") << with(QStringLiteral("size"), -5) << false << Problem::Unreadable;
    QTest::newRow("size fractional") << with(QStringLiteral("size"), 10.5) << false << Problem::Unreadable;
    QTest::newRow("size as text") << with(QStringLiteral("size"), QStringLiteral("10")) << false
                                  << Problem::Unreadable;
    // Written as a double because the product, 2147483648, is one more than a 32-bit int can hold.
    QTest::newRow("size beyond 1 GiB")
        << with(QStringLiteral("size"), 2.0 * 1024 * 1024 * 1024) << false << Problem::Unreadable;
    QTest::newRow("download signature missing")
        << with(QStringLiteral("signature"), QJsonValue::Undefined) << false << Problem::Unreadable;
    // Valid Base64 of half the required length, so this is caught while reading the feed, before
    // anything is downloaded.
    QTest::newRow("download signature too short")
        << with(QStringLiteral("signature"), QString::fromLatin1(QByteArray(32, 'x').toBase64())) << false
        << Problem::Unreadable;
    // A missing address makes the feed unreadable; one that is present but not https with a host
    // is reported as insecure.
    QTest::newRow("download address missing")
        << with(QStringLiteral("url"), QJsonValue::Undefined) << false << Problem::Unreadable;
    QTest::newRow("download over http")
        << with(QStringLiteral("url"), QStringLiteral("http://example.org/x.AppImage")) << false
        << Problem::InsecureDownload;
    QTest::newRow("download without host")
        << with(QStringLiteral("url"), QStringLiteral("https:///x.AppImage")) << false
        << Problem::InsecureDownload;
    QTest::newRow("download a local file")
        << with(QStringLiteral("url"), QStringLiteral("file:///etc/passwd")) << false
        << Problem::InsecureDownload;
    // The notes are optional, yet a bad address there refuses the whole feed, update included.
    QTest::newRow("release notes over http")
        << with(QStringLiteral("notes"), QStringLiteral("http://example.org/n")) << false
        << Problem::InsecureNotes;
}

void SignedFeedTest::rejects()
{
    QFETCH(QByteArray, document);
    QFETCH(bool, otherKey);
    QFETCH(Problem, problem);
    const auto reading = SignedFeed::read(document, otherKey ? m_otherKey->publicKey() : m_key->publicKey());
    QCOMPARE(reading.problem, problem);
    // No partly filled feed may come with a problem, or a caller could use unverified values.
    QVERIFY(!reading.feed);
}

void SignedFeedTest::acceptsACarriageReturnAfterTheSignatureLine()
{
    const QByteArray body = json(goodBody(m_someSignature));
    QByteArray document = m_key->signedFeed(body);
    // The first line feed ends the signature line, and the carriage return goes just before it.
    // The body stays byte for byte as signed, so the signature still holds.
    document.insert(document.indexOf('\n'), '\r');
    QCOMPARE(SignedFeed::read(document, m_key->publicKey()).problem, Problem::None);
}

void SignedFeedTest::versions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("three parts") << QStringLiteral("1.2.3") << true;
    QTest::newRow("one part") << QStringLiteral("7") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("leading v") << QStringLiteral("v1.2") << false;
    QTest::newRow("suffix") << QStringLiteral("1.2-rc1") << false;
    QTest::newRow("space") << QStringLiteral(" 1.2") << false;
    QTest::newRow("empty part") << QStringLiteral("1..2") << false;
    // Well formed, but 99999999999 exceeds 2147483647, the most an int part of a version number
    // can hold.
    QTest::newRow("too big a number") << QStringLiteral("1.99999999999") << false;
    QTest::newRow("final line feed") << QStringLiteral("1.2.3\n") << false;
}

void SignedFeedTest::versions()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(SignedFeed::parseVersion(text).has_value(), valid);
}

void SignedFeedTest::keepsOnlyAVerifiedDownload_data()
{
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<qint64>("announced");
    QTest::addColumn<PendingDownload::Problem>("problem");
    // 14 bytes repeated 4000 times give 56000. The test builds the same payload again to sign it,
    // so the two expressions must stay alike.
    const QByteArray payload = QByteArray("a new release\n").repeated(4000);
    // The truncated row writes 55900 bytes and the longer one 56001. Their signatures would not
    // match either, so these rows also fix that a wrong size is what gets reported.
    QTest::newRow("verified") << payload << qint64(payload.size()) << PendingDownload::Problem::None;
    QTest::newRow("truncated") << payload.chopped(100) << qint64(payload.size())
                               << PendingDownload::Problem::Truncated;
    QTest::newRow("longer") << payload + "x" << qint64(payload.size()) << PendingDownload::Problem::TooLong;
    QByteArray tampered = payload;
    // Overwrites one byte, an r, and leaves the length alone, so only the signature can tell.
    tampered[1000] = 'X';
    QTest::newRow("tampered") << tampered << qint64(payload.size()) << PendingDownload::Problem::BadSignature;
}

void SignedFeedTest::keepsOnlyAVerifiedDownload()
{
    QFETCH(QByteArray, written);
    QFETCH(qint64, announced);
    QFETCH(PendingDownload::Problem, problem);
    const QByteArray payload = QByteArray("a new release\n").repeated(4000);
    const QByteArray signature = m_key->signDownload(payload);

    QTemporaryDir folder;
    // This folder does not exist yet; open has to create it.
    const QString downloads = folder.filePath(QStringLiteral("Downloads"));
    PendingDownload pending(downloads);
    QVERIFY2(pending.open(), qPrintable(pending.errorString()));
    QCOMPARE(pending.device()->write(written), written.size());
    // Nothing under a visible name before it is verified.
    QCOMPARE(QDir(downloads).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());

    // The signature belongs to the full payload in each row, whatever was written, and the size is
    // the one announced, not the one received.
    const auto result =
        pending.keep(announced, signature, m_key->publicKey(), QStringLiteral("release.AppImage"));
    QCOMPARE(result, problem);
    if (problem == PendingDownload::Problem::None) {
        QCOMPARE(filesIn(downloads), QStringList{QStringLiteral("release.AppImage")});
        QCOMPARE(pending.keptPath(), QDir(downloads).filePath(QStringLiteral("release.AppImage")));
        QFile kept(pending.keptPath());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), payload);
        // Of these two bits only reading may be set: other users can read the kept file but not
        // change it.
        QCOMPARE(kept.permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther),
                 QFileDevice::ReadOther);
    } else {
        // Hidden files count here, so the temporary file must be gone as soon as keep fails, while
        // pending still exists.
        QCOMPARE(filesIn(downloads), QStringList());
        QVERIFY(pending.keptPath().isEmpty());
    }
}

void SignedFeedTest::neverReplacesAnExistingFile()
{
    const QByteArray payload("release bytes");
    QTemporaryDir folder;
    QFile existing(folder.filePath(QStringLiteral("release.AppImage")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("the user's own file");
    existing.close();

    {
        // Lives in its own block so that it is destroyed before the folder is listed below.
        PendingDownload pending(folder.path());
        QVERIFY(pending.open());
        pending.device()->write(payload);
        QCOMPARE(pending.keep(payload.size(), m_key->signDownload(payload), m_key->publicKey(),
                              QStringLiteral("release.AppImage")),
                 PendingDownload::Problem::None);
        // The number goes in front of the suffix, so the file keeps its type.
        QCOMPARE(pending.keptPath(), folder.filePath(QStringLiteral("release-2.AppImage")));
    }
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("the user's own file"));
    QCOMPARE(filesIn(folder.path()),
             (QStringList{QStringLiteral("release-2.AppImage"), QStringLiteral("release.AppImage")}));

    // A dangling link takes its name as well, and stays as it was.
    QVERIFY(QFile::link(folder.filePath(QStringLiteral("gone")),
                        folder.filePath(QStringLiteral("release-3.AppImage"))));
    PendingDownload pending(folder.path());
    QVERIFY(pending.open());
    pending.device()->write(payload);
    // QFile::exists follows links and says no for this one, so the name has to be found taken in
    // some other way.
    QCOMPARE(pending.keep(payload.size(), m_key->signDownload(payload), m_key->publicKey(),
                          QStringLiteral("release-3.AppImage")),
             PendingDownload::Problem::None);
    // The 3 belongs to the wanted name and is not counted up; numbering starts at 2 behind it.
    QCOMPARE(pending.keptPath(), folder.filePath(QStringLiteral("release-3-2.AppImage")));
    QCOMPARE(QFileInfo(folder.filePath(QStringLiteral("release-3.AppImage"))).symLinkTarget(),
             folder.filePath(QStringLiteral("gone")));
}

void SignedFeedTest::aSignatureCountsForItsOwnKindOnly()
{
    // The feed document's own signature, or a raw one, over the release's bytes is no download
    // signature.
    const QByteArray payload("release bytes");
    // sign adds nothing to its input, unlike signDownload. The first signature covers the bare
    // bytes, the second the bytes behind the feed's format name. Both come from the right key, so
    // only the kind of text they were made for is wrong.
    for (const QByteArray& signature :
         {m_key->sign(payload), m_key->sign("brisvale-update-feed-2\n" + payload)}) {
        QTemporaryDir folder;
        PendingDownload pending(folder.path());
        QVERIFY(pending.open());
        pending.device()->write(payload);
        QCOMPARE(
            pending.keep(payload.size(), signature, m_key->publicKey(), QStringLiteral("release.AppImage")),
            PendingDownload::Problem::BadSignature);
    }
}

void SignedFeedTest::fileNames_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("name");
    // Has to equal the fallback that fileNames passes in.
    const QString fallback = QStringLiteral("brisvale-reminder-2.0");
    QTest::newRow("plain") << QStringLiteral("https://h/d/brisvale-reminder-2.0.AppImage")
                           << QStringLiteral("brisvale-reminder-2.0.AppImage");
    QTest::newRow("package") << QStringLiteral("https://h/brisvale-reminder_2.0_amd64.deb")
                             << QStringLiteral("brisvale-reminder_2.0_amd64.deb");
    // The path ends in a slash, so there is no last part to take a name from.
    QTest::newRow("folder address") << QStringLiteral("https://h/releases/") << fallback;
    QTest::newRow("hidden") << QStringLiteral("https://h/.bashrc") << fallback;
    // Decoded, the last part reads ../../.profile, a path that leads out of the download folder.
    QTest::newRow("encoded slash") << QStringLiteral("https://h/a/..%2F..%2F.profile") << fallback;
    QTest::newRow("space") << QStringLiteral("https://h/my%20file") << fallback;
    // Decodes to "été.deb".
    QTest::newRow("non-ASCII") << QStringLiteral("https://h/%C3%A9t%C3%A9.deb") << fallback;
    // Each character is allowed; the length of 200 alone leads to the fallback.
    QTest::newRow("overlong") << QStringLiteral("https://h/") + QString(200, u'a') << fallback;
    // %0A decodes to a line feed behind an otherwise good name.
    QTest::newRow("final line feed") << QStringLiteral("https://h/release.AppImage%0A") << fallback;
}

void SignedFeedTest::fileNames()
{
    QFETCH(QString, url);
    QFETCH(QString, name);
    QCOMPARE(PendingDownload::fileNameFor(QUrl(url), QStringLiteral("brisvale-reminder-2.0")), name);
}

QTEST_GUILESS_MAIN(SignedFeedTest)
#include "tst_signedfeed.moc"
