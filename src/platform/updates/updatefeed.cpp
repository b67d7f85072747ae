/*
 * Turns a signed update document into an UpdateFeed, or into the problem that stopped it. The
 * first line carries the magic word and a signature, and everything after it is the signed body.
 * read() verifies that body before parsing it as JSON, then checks field by field and stops at the
 * first failure, so a feed is returned only when all of them pass.
 */
#include "updatefeed.h"

#include "ed25519.h"
#include "strictbase64.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>

namespace SignedFeed {

namespace {

Reading failure(Problem problem)
{
    return Reading{std::nullopt, problem};
}

bool isHttps(const QUrl& url)
{
    return url.isValid() && url.scheme() == u"https" && !url.host().isEmpty();
}

} // namespace

std::optional<QVersionNumber> parseVersion(const QString& text)
{
    // Bounded segments, so no number overflows and "1.0 beta" or " 1.0" are not half-read.
    // \\z, not $: a final line feed is not part of a version.
    static const QRegularExpression form(QStringLiteral("\\A[0-9]{1,9}(\\.[0-9]{1,9}){0,7}\\z"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    return QVersionNumber::fromString(text);
}

QByteArray downloadMessage(QByteArrayView sha256)
{
    // The signer must build the same bytes: context, lower-case hex digest, one line feed.
    return QByteArray(downloadContext) + sha256.toByteArray().toHex() + '\n';
}

Reading read(const QByteArray& document, QByteArrayView publicKey)
{
    const qsizetype newline = document.indexOf('\n');
    if (newline < 0)
        return failure(Problem::NotSigned);
    QByteArray header = document.left(newline);
    // Only the header may end in a carriage return unnoticed; in the body each byte counts towards
    // the signature.
    if (header.endsWith('\r'))
        header.chop(1);
    const QList<QByteArray> parts = header.split(' ');
    // Exactly one space is allowed, since a second one would make a third, empty part.
    if (parts.size() != 2 || parts.at(0) != magic)
        return failure(Problem::NotSigned);
    const auto signature = decodeStrictBase64(QString::fromLatin1(parts.at(1)));
    const QByteArrayView body = QByteArrayView(document).sliced(newline + 1);
    // The context goes in front of the body, so a signature over the bare body does not pass.
    if (!signature || !Ed25519::verify(QByteArray(feedContext) + body.toByteArray(), *signature, publicKey))
        return failure(Problem::BadSignature);

    // From here on the body is the publisher's own.
    QJsonParseError parseError;
    const QJsonDocument json = QJsonDocument::fromJson(body.toByteArray(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !json.isObject())
        return failure(Problem::Unreadable);
    const QJsonObject object = json.object();

    UpdateFeed feed;
    // A missing or non-string version becomes empty text, which parseVersion() refuses.
    feed.versionText = object.value(u"version").toString();
    const auto version = parseVersion(feed.versionText);
    if (!version)
        return failure(Problem::Unreadable);
    feed.version = *version;

    // When the publisher made the feed, so that an old feed played back can be told.
    static const QRegularExpression utcSecond(
        QStringLiteral("\\A[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z\\z"));
    const QString published = object.value(u"published").toString();
    if (!utcSecond.match(published).hasMatch())
        return failure(Problem::Unreadable);
    feed.published = QDateTime::fromString(published, Qt::ISODate);
    // The pattern fixes only the shape: month 13 matches it and is caught here.
    if (!feed.published.isValid())
        return failure(Problem::Unreadable);
    feed.published = feed.published.toUTC();

    const QJsonValue size = object.value(u"size");
    // A missing or non-numeric size becomes -1 and fails the range check. The range and
    // whole-number tests come before the cast, so 10.5 is refused rather than cut to 10.
    const double sizeValue = size.toDouble(-1.0);
    if (!size.isDouble() || sizeValue < 1.0 || sizeValue > static_cast<double>(maximumDownloadSize) ||
        std::trunc(sizeValue) != sizeValue)
        return failure(Problem::Unreadable);
    feed.size = static_cast<qint64>(sizeValue);

    const auto downloadSignature = decodeStrictBase64(object.value(u"signature").toString());
    // The length is checked now, so a malformed signature is found before anything is downloaded.
    if (!downloadSignature || downloadSignature->size() != Ed25519::signatureSize)
        return failure(Problem::Unreadable);
    feed.downloadSignature = *downloadSignature;

    const QJsonValue url = object.value(u"url");
    if (!url.isString())
        return failure(Problem::Unreadable);
    feed.download = QUrl(url.toString(), QUrl::StrictMode);
    if (!isHttps(feed.download))
        return failure(Problem::InsecureDownload);

    const QJsonValue notes = object.value(u"notes");
    // Notes are optional, and null counts as absent. Any other non-string, such as a number, ends
    // as InsecureNotes.
    if (!notes.isUndefined() && !notes.isNull()) {
        feed.releaseNotes = QUrl(notes.toString(), QUrl::StrictMode);
        if (!notes.isString() || !isHttps(feed.releaseNotes))
            return failure(Problem::InsecureNotes);
    }
    return Reading{feed, Problem::None};
}

} // namespace SignedFeed
