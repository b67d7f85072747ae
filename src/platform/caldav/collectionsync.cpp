#include "collectionsync.h"

#include "atomicfile.h"
#include "caldavlog.h"
#include "collectionmember.h"
#include "davxml.h"
#include "todomerge.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

constexpr int multigetBatch = 100;
// With 1200 new items the state is saved before items 1, 501 and 1001 are written.
constexpr int newItemsPerSave = 500;
constexpr qsizetype maxItemBytes = 4 * 1024 * 1024;
const QString icsSuffix = QStringLiteral(".ics");

// Serves to notice that a file changed, and to make a plain name of 40 hex digits where the given
// one is unfit.
QByteArray hashOf(const QByteArray& text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex();
}

QByteArray xmlEscaped(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

// No slash is allowed, so a name that passes stays directly in the folder. A leading dot is
// refused because scanFolder skips such files, and an item stored under one would look unreadable
// in each round.
bool safeName(const QString& name)
{
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9@._-]{1,200}$"));
    return safe.match(name).hasMatch() && !name.startsWith(u'.');
}

// Only decides whether the refusal is worth a report: 403, 409 and 410 count whatever the body
// says, a 400 only when it names valid-sync-token. The caller falls back to a full listing either
// way.
bool isInvalidTokenAnswer(const DavReply& reply)
{
    return reply.status == 403 || reply.status == 409 || reply.status == 410 ||
           (reply.status == 400 && reply.body.contains("valid-sync-token"));
}

// An item of a folder other programs may also edit: a new one is the user's alone, an edited one
// keeps the mode it was given, a link is written through.
constexpr AtomicFile::Options itemFile{0600, true, false, true};

const QList<QPair<QByteArray, QByteArray>> calendarType{{"Content-Type", "text/calendar; charset=utf-8"}};

} // namespace

CollectionSync::CollectionSync(DavClient& client, const QUrl& collection, const QString& folder,
                               const QString& statePath)
    : m_client(client), m_collection(collection), m_folder(folder), m_statePath(statePath)
{
    m_collectionPath = collection.path(QUrl::FullyDecoded);
    // Relative addresses need the closing slash: "x.ics" resolved against "/cal/a" gives
    // "/cal/x.ics", against "/cal/a/" it gives "/cal/a/x.ics". newHref also appends names straight
    // to this path.
    if (!m_collectionPath.endsWith(u'/'))
        m_collectionPath += u'/';
    m_collection.setPath(m_collectionPath, QUrl::DecodedMode);
}

QUrl CollectionSync::urlOf(const QString& href) const
{
    QUrl url = m_collection;
    // href is a decoded path, so a "%" in it is a plain character and must be encoded, not read as
    // the start of an escape.
    url.setPath(href, QUrl::DecodedMode);
    return url;
}

std::optional<QString> CollectionSync::itemHref(const QString& written) const
{
    // The collection itself and collections in it are no items, and need no word.
    if (m_collection.resolved(QUrl::fromEncoded(written.toUtf8())).path().endsWith(u'/'))
        return std::nullopt;
    QString reason;
    std::optional<QString> href = collectionMember(m_collection, written, &reason);
    if (!href)
        qCWarning(lcCalDav) << "Ignored" << written.left(200) << "listed in" << m_collection.toDisplayString()
                            << "-" << reason;
    return href;
}

bool CollectionSync::loadState()
{
    QFile file(m_statePath);
    // No state means a first round: no items and an empty token, which leads to a complete
    // listing.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The bytes are kept as read, so that saveState can compare its own text with them.
    m_savedState = file.readAll();
    const QJsonObject state = QJsonDocument::fromJson(m_savedState).object();
    // Damaged state is an error, not an empty start: run() stops on it before touching either
    // side.
    if (state.isEmpty())
        return false;
    m_syncToken = state.value(QLatin1String("syncToken")).toString();
    m_ctag = state.value(QLatin1String("ctag")).toString();
    // State without this key still tries sync-collection first.
    m_syncCollection = state.value(QLatin1String("syncCollection")).toBool(true);
    const QJsonArray items = state.value(QLatin1String("items")).toArray();
    for (const QJsonValue& value : items) {
        const QJsonObject o = value.toObject();
        Item item;
        item.href = o.value(QLatin1String("href")).toString();
        item.file = o.value(QLatin1String("file")).toString();
        item.etag = o.value(QLatin1String("etag")).toString().toUtf8();
        item.hash = o.value(QLatin1String("hash")).toString().toLatin1();
        item.base = o.value(QLatin1String("base")).toString().toUtf8();
        // Named for a write that never happened: the item is still to come.
        if (o.value(QLatin1String("pending")).toBool() && !QFileInfo::exists(m_folder + u'/' + item.file))
            continue;
        // An item named by an earlier, less careful version is forgotten, never deleted.
        const QString written = QString::fromLatin1(urlOf(item.href).toEncoded());
        // The href must come through the address check unchanged. A refused one gives no value,
        // which equals no href, so the item is dropped.
        if (collectionMember(m_collection, written, nullptr) == item.href && safeName(item.file))
            m_items.insert(item.href, item);
    }
    return true;
}

bool CollectionSync::saveState(QString* error)
{
    QJsonArray items;
    for (const Item& item : std::as_const(m_items)) {
        QJsonObject o{{QLatin1String("href"), item.href},
                      {QLatin1String("file"), item.file},
                      {QLatin1String("etag"), QString::fromUtf8(item.etag)},
                      {QLatin1String("hash"), QString::fromLatin1(item.hash)},
                      {QLatin1String("base"), QString::fromUtf8(item.base)}};
        // Written only when set; loadState reads a missing key as false.
        if (item.pending)
            o.insert(QLatin1String("pending"), true);
        items.append(o);
    }
    const QJsonObject state{{QLatin1String("syncToken"), m_syncToken},
                            {QLatin1String("ctag"), m_ctag},
                            {QLatin1String("syncCollection"), m_syncCollection},
                            {QLatin1String("items"), items}};
    const QByteArray text = QJsonDocument(state).toJson(QJsonDocument::Compact);
    if (text == m_savedState)
        return true; // a round that changed nothing writes nothing
    // It holds the text of every item: the user's alone, as the folders it sits in.
    return AtomicFile::write(m_statePath, text, error, AtomicFile::privateData);
}

// Only the bookkeeping goes, the files stay. Since no item is tracked afterwards, a later round
// that finds the list again pairs the files by UID or uploads them.
void CollectionSync::forgetServer()
{
    m_items.clear();
    m_syncToken.clear();
    m_ctag.clear();
    // list() turned this off on its way to finding the list gone, so it is turned on again for a
    // later round.
    m_syncCollection = true;
    if (QString reason; !saveState(&reason))
        localFailure(m_statePath, reason);
}

// Records a failure that concerns more than one request and returns true, upon which the caller
// must give up. A Protocol failure is not recorded here: the caller judges it by the status, the
// size or the body.
bool CollectionSync::fatal(const DavReply& reply)
{
    if (reply.failure == DavFailure::None || reply.failure == DavFailure::Protocol)
        return false;
    m_outcome.failure = reply.failure;
    m_outcome.detail = reply.detail;
    return true;
}

// Notes a refusal without setting failure, so the round goes on with the other items. An entry
// reads like "/c/a.ics: HTTP 507".
void CollectionSync::problem(const QString& href, const DavReply& reply)
{
    m_outcome.itemProblems.append(href + QStringLiteral(": HTTP ") + QString::number(reply.status) +
                                  (reply.detail.isEmpty() ? QString() : u' ' + reply.detail));
}

// Goes from the cheapest question to the dearest: changes since our token, a complete
// sync-collection, then ctag and listing. No value with failure still None means that the method
// did not work and the next may be tried; with failure set, nothing more is asked.
std::optional<CollectionSync::Listing> CollectionSync::list()
{
    if (m_syncCollection) {
        if (std::optional<Listing> listing = listBySyncCollection(m_syncToken))
            return listing;
        if (m_outcome.failure != DavFailure::None)
            return std::nullopt;
        if (!m_syncToken.isEmpty()) {
            // The server forgot our token: start over with a complete listing.
            m_syncToken.clear();
            if (std::optional<Listing> listing = listBySyncCollection(QString()))
                return listing;
            if (m_outcome.failure != DavFailure::None)
                return std::nullopt;
        }
        // Saved with the state, so later rounds go straight to the ctag until forgetServer resets
        // it.
        m_syncCollection = false;
    }
    return listByCtag();
}

std::optional<CollectionSync::Listing> CollectionSync::listBySyncCollection(const QString& token)
{
    const QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                            "<D:sync-collection xmlns:D=\"DAV:\"><D:sync-token>" +
                            xmlEscaped(token) +
                            "</D:sync-token><D:sync-level>1</D:sync-level>"
                            "<D:prop><D:getetag/></D:prop></D:sync-collection>";
    Listing listing;
    listing.complete = token.isEmpty();
    // Taken only once the whole answer is read: a listing cut short would announce deletions.
    MultistatusReader reader([this, &listing](DavResource&& resource) {
        const std::optional<QString> href = itemHref(resource.href);
        if (!href)
            return;
        if (resource.status == 404)
            listing.removed.insert(*href);
        else if (const DavProperty* etag = resource.property(davns::dav, "getetag"))
            listing.etags.insert(*href, etag->text.toUtf8());
    });
    const DavReply reply = m_client.stream("REPORT", m_collection, body, {}, 0,
                                           [&reader](const QByteArray& piece) { reader.addData(piece); });
    if (fatal(reply))
        return std::nullopt;
    if (reply.tooLarge) {
        m_outcome.failure = DavFailure::Protocol;
        m_outcome.detail = reply.detail;
        return std::nullopt;
    }
    if (reply.status != 207) {
        if (!token.isEmpty() && !isInvalidTokenAnswer(reply))
            problem(m_collectionPath, reply);
        return std::nullopt;
    }
    if (!reader.finish() || reader.syncToken().isEmpty()) {
        m_outcome.failure = DavFailure::Protocol;
        m_outcome.detail = QStringLiteral("unreadable sync-collection answer");
        return std::nullopt;
    }
    listing.syncToken = reader.syncToken();
    return listing;
}

std::optional<CollectionSync::Listing> CollectionSync::listByCtag()
{
    Listing listing;
    const QByteArray ctagBody = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                "<D:propfind xmlns:D=\"DAV:\" xmlns:CS=\"http://calendarserver.org/ns/\">"
                                "<D:prop><CS:getctag/></D:prop></D:propfind>";
    const DavReply ctagReply = m_client.send("PROPFIND", m_collection, ctagBody, {}, 0);
    if (fatal(ctagReply))
        return std::nullopt;
    if (ctagReply.status == 404 || ctagReply.status == 410) {
        m_outcome.listGone = true;
        return std::nullopt;
    }
    if (ctagReply.status == 207) {
        if (const std::optional<DavMultistatus> answer = parseMultistatus(ctagReply.body)) {
            for (const DavResource& resource : answer->resources)
                if (const DavProperty* ctag = resource.property(davns::calendarServer, "getctag"))
                    listing.ctag = ctag->text;
        }
    }
    if (!listing.ctag.isEmpty() && listing.ctag == m_ctag)
        return listing; // nothing changed on the server
    const QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                            "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:getetag/></D:prop></D:propfind>";
    QHash<QString, QByteArray> etags;
    MultistatusReader reader([this, &etags](DavResource&& resource) {
        const std::optional<QString> href = itemHref(resource.href);
        if (!href)
            return;
        if (const DavProperty* etag = resource.property(davns::dav, "getetag"))
            etags.insert(*href, etag->text.toUtf8());
    });
    const DavReply reply = m_client.stream("PROPFIND", m_collection, body, {}, 1,
                                           [&reader](const QByteArray& piece) { reader.addData(piece); });
    if (fatal(reply))
        return std::nullopt;
    if (reply.tooLarge) {
        m_outcome.failure = DavFailure::Protocol;
        m_outcome.detail = reply.detail;
        return std::nullopt;
    }
    if (reply.status != 207 || !reader.finish()) {
        m_outcome.failure = DavFailure::Protocol;
        m_outcome.detail = QStringLiteral("unreadable listing (HTTP %1)").arg(reply.status);
        return std::nullopt;
    }
    listing.complete = true;
    listing.etags = std::move(etags);
    return listing;
}

// Asks in batches, 250 hrefs as 100, 100 and 50. An href missing from the result could not be
// read; callers must not take it as deleted. After a failure the result may be partial, so callers
// check m_outcome.failure first.
QHash<QString, CollectionSync::Fetched> CollectionSync::fetch(const QStringList& hrefs)
{
    QHash<QString, Fetched> fetched;
    for (qsizetype start = 0; start < hrefs.size() && m_outcome.failure == DavFailure::None;
         start += multigetBatch)
        fetchBatch(hrefs.mid(start, multigetBatch), fetched);
    m_client.countFetchedItems(static_cast<int>(fetched.size()));
    return fetched;
}

void CollectionSync::fetchBatch(const QStringList& hrefs, QHash<QString, Fetched>& fetched, bool again)
{
    QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                      "<C:calendar-multiget xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
                      "<D:prop><D:getetag/><C:calendar-data/></D:prop>";
    for (const QString& href : hrefs)
        body += "<D:href>" + xmlEscaped(QString::fromUtf8(urlOf(href).path(QUrl::FullyEncoded).toUtf8())) +
                "</D:href>";
    body += "</C:calendar-multiget>";
    const QSet<QString> asked(hrefs.cbegin(), hrefs.cend());
    QSet<QString> answered;
    // Each item is taken as soon as its part of the answer is in: what came before a fault stays.
    MultistatusReader reader([&](DavResource&& resource) { takeFetched(resource, asked, answered, fetched); },
                             maxItemBytes + 1);
    const DavReply reply = m_client.stream("REPORT", m_collection, body, {}, 1,
                                           [&reader](const QByteArray& piece) { reader.addData(piece); });
    QStringList rest;
    for (const QString& href : hrefs)
        if (!answered.contains(href))
            rest.append(href);
    // A request that stalled or lost its connection is asked again on its own, for what it had not
    // brought yet, before the round gives up on the server.
    const bool serverSaidSo = reply.status >= 500 || reply.status == 429;
    if (reply.failure == DavFailure::Unreachable && !serverSaidSo && !again) {
        qCInfo(lcCalDav) << "Asking again for" << rest.size() << "items of" << m_collection.toDisplayString()
                         << "-" << reply.detail;
        if (!rest.isEmpty())
            fetchBatch(rest, fetched, true);
        return;
    }
    if (fatal(reply))
        return;
    const bool complete = reply.status == 207 && reader.finish();
    if (!complete && (reply.status == 207 || reply.tooLarge)) {
        if (rest.size() > 1) {
            // One item the answer cannot carry (a NUL, say) or a few huge ones spoil the rest of the
            // answer: the halves are asked for again until such an item stands alone, and the rest
            // comes in.
            const qsizetype half = rest.size() / 2;
            fetchBatch(rest.first(half), fetched);
            if (m_outcome.failure == DavFailure::None)
                fetchBatch(rest.sliced(half), fetched);
            return;
        }
        if (rest.isEmpty())
            return;
        const QString why = reply.tooLarge ? reply.detail : QStringLiteral("unreadable answer");
        qCWarning(lcCalDav) << "Skipped" << rest.constFirst() << "in" << m_collection.toDisplayString() << "-"
                            << why;
        m_outcome.itemProblems.append(rest.constFirst() + QStringLiteral(": ") + why);
        return;
    }
    if (!complete)
        problem(m_collectionPath, reply);
}

void CollectionSync::takeFetched(const DavResource& resource, const QSet<QString>& asked,
                                 QSet<QString>& answered, QHash<QString, Fetched>& fetched)
{
    // Only what was asked for: an answer about anything else is no item of this list.
    const std::optional<QString> href = itemHref(resource.href);
    if (!href || !asked.contains(*href))
        return;
    answered.insert(*href);
    const DavProperty* etag = resource.property(davns::dav, "getetag");
    const DavProperty* data = resource.property(davns::caldav, "calendar-data");
    // An item that cannot be read now is left for a later round, never taken as gone.
    if (data && (data->oversized || data->text.size() > maxItemBytes)) {
        m_outcome.itemProblems.append(*href + QStringLiteral(": larger than %1 MB").arg(maxItemBytes >> 20));
        return;
    }
    if (!etag || !data || !identifyTodo(data->text.toUtf8()))
        return;
    fetched.insert(*href, Fetched{etag->text.toUtf8(), data->text.toUtf8()});
}

void CollectionSync::takeNew(const QString& href, Fetched&& theirs, QHash<QString, LocalFile>& files,
                             QHash<QString, QString>& untrackedByUid, QStringList& toWrite,
                             QHash<QString, Fetched>& newTexts)
{
    const std::optional<TodoIdentity> identity = identifyTodo(theirs.text);
    const QString pairedFile = identity ? untrackedByUid.value(identity->uid) : QString();
    Item item;
    item.href = href;
    item.etag = theirs.etag;
    item.base = theirs.text;
    if (!pairedFile.isEmpty()) {
        // Pairing may need the server again: after it went away, the next round does it.
        if (m_outcome.failure != DavFailure::None)
            return;
        untrackedByUid.remove(identity->uid);
        item.file = pairedFile;
        const LocalFile& local = files[pairedFile];
        // Until the two agree, the file counts as changed here.
        item.hash = local.text == theirs.text ? local.hash : QByteArray();
        m_items.insert(item.href, item);
        if (local.text != theirs.text)
            handleConflict(m_items[item.href], local.text, local.hash);
        return;
    }
    item.file = newFileName(item.href, files);
    item.hash = hashOf(theirs.text);
    item.pending = true;
    // Only the name is needed from here on; the text waits in newTexts until it is written.
    files.insert(item.file, LocalFile{QByteArray(), item.hash});
    m_items.insert(item.href, item);
    toWrite.append(item.href);
    newTexts.insert(href, std::move(theirs));
}

void CollectionSync::writeNewItems(QStringList& hrefs, QHash<QString, Fetched>& fetched)
{
    // The state names each file before it is written: a round cut short (a kill, a crash) leaves
    // files the next round knows as the server's, never as new ones of ours to upload. After the
    // server went away, what came before is still written.
    const auto writable = [this] { return m_outcome.failure != DavFailure::LocalFolder; };
    if (!hrefs.isEmpty() && writable())
        if (QString reason; !saveState(&reason))
            localFailure(m_statePath, reason);
    for (const QString& href : std::as_const(hrefs)) {
        Item& item = m_items[href];
        if (writable() && writeLocal(item, fetched.value(href).text, std::nullopt))
            item.pending = false;
        else
            m_items.remove(href);
    }
    hrefs.clear();
    fetched.clear();
}

// Takes one snapshot of names, texts and hashes for the whole round. A file that cannot be opened
// is left out, so absence from the result alone does not prove that it was deleted; run() asks the
// disk as well.
QHash<QString, CollectionSync::LocalFile> CollectionSync::scanFolder()
{
    QHash<QString, LocalFile> files;
    const QStringList names = QDir(m_folder).entryList({QStringLiteral("*.ics")}, QDir::Files);
    for (const QString& name : names) {
        if (name.startsWith(u'.'))
            continue;
        QFile file(m_folder + u'/' + name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        LocalFile local;
        local.text = file.readAll();
        local.hash = hashOf(local.text);
        files.insert(name, local);
    }
    return files;
}

// With expectedHash the file is replaced only if it still has that content; without it, the file
// must not exist yet. False means either that the file got in the way, which leaves failure unset,
// or that the write failed, which sets it. Only item.hash is updated here; tag and base are up to
// the caller.
bool CollectionSync::writeLocal(Item& item, const QByteArray& text,
                                const std::optional<QByteArray>& expectedHash)
{
    const QString path = m_folder + u'/' + item.file;
    // A file edited while the answer was on its way is left alone; the next round merges it.
    QFile current(path);
    if (expectedHash) {
        if (!current.open(QIODevice::ReadOnly) || hashOf(current.readAll()) != *expectedHash)
            return false;
        current.close();
    } else if (current.exists()) {
        return false;
    }
    if (QString reason; !AtomicFile::write(path, text, &reason, itemFile)) {
        localFailure(path, reason);
        return false;
    }
    item.hash = hashOf(text);
    ++m_outcome.downloaded;
    return true;
}

void CollectionSync::localFailure(const QString& path, const QString& reason)
{
    // A disk that is full or a folder that is read-only fails every later write as well: the
    // round stops for this list, and whatever was not written is fetched again next time.
    if (m_outcome.failure == DavFailure::None) {
        m_outcome.failure = DavFailure::LocalFolder;
        m_outcome.detail = path + QStringLiteral(": ") + reason;
    }
}

// True means the file is gone and the caller may forget the item. On false the item must stay
// tracked.
bool CollectionSync::removeLocal(const Item& item)
{
    const QString path = m_folder + u'/' + item.file;
    QFile current(path);
    // A file that cannot be opened because it no longer exists counts as removed; one that exists
    // but is unreadable does not.
    if (!current.open(QIODevice::ReadOnly))
        return !current.exists();
    // Edited since the last round: it stays, and the next round sees a local edit of an item
    // deleted on the server.
    if (hashOf(current.readAll()) != item.hash)
        return false;
    current.close();
    if (!current.remove()) {
        localFailure(path, current.errorString());
        return false;
    }
    AtomicFile::syncFolder(m_folder);
    ++m_outcome.removedLocally;
    return true;
}

// Uploads text, which may be a merge, while localHash is the hash of the file as it is on disk.
// item changes only if the server accepts, so after Conflict or Failed it still describes the last
// agreed version.
CollectionSync::PutResult CollectionSync::put(Item& item, const QByteArray& text, bool create,
                                              const QByteArray& localHash)
{
    QList<QPair<QByteArray, QByteArray>> headers = calendarType;
    // The condition makes the server refuse with 412 rather than overwrite: a new item must not
    // exist there yet, and a known one must still carry the tag we last saw.
    if (create)
        headers.append(qMakePair(QByteArray("If-None-Match"), QByteArray("*")));
    else
        headers.append(qMakePair(QByteArray("If-Match"), item.etag));
    const DavReply reply = m_client.send("PUT", urlOf(item.href), text, headers);
    if (fatal(reply))
        return PutResult::Fatal;
    if (reply.status == 412)
        return PutResult::Conflict;
    if (!reply.ok()) {
        problem(item.href, reply);
        return PutResult::Failed;
    }
    ++m_outcome.uploaded;
    item.base = text;
    item.etag = reply.etag;
    item.hash = localHash;
    // No tag came back. If the fetch does not deliver the item either, the tag stays empty, which
    // differs from the one listed next time, so the item is fetched again.
    if (item.etag.isEmpty()) {
        // The server changed what it stored: take its text and tag as the agreed version.
        const QHash<QString, Fetched> fetched = fetch({item.href});
        if (m_outcome.failure != DavFailure::None)
            return PutResult::Fatal;
        if (const auto it = fetched.constFind(item.href); it != fetched.cend()) {
            item.etag = it->etag;
            item.base = it->text;
            // Not written here: no tag, so the next round fetches the server's text again.
            if (it->text != text && !writeLocal(item, it->text, localHash))
                item.etag.clear();
        }
    }
    return PutResult::Done;
}

// ours and oursHash are the text and hash of the local file as scanned. The hash lets writeLocal
// notice an edit made during the merge.
void CollectionSync::handleConflict(Item& item, const QByteArray& ours, const QByteArray& oursHash)
{
    // Someone else changed the item since we last agreed on it: merge, and try again on top of theirs.
    // Unless the merge lands on both sides, the item stays as last agreed, so our edit stays pending.
    const Item agreed = item;
    // Another client may change the item between our fetch and our PUT. Three tries bound that
    // race, and each counts as a conflict.
    for (int attempt = 0; attempt < 3; ++attempt) {
        ++m_outcome.conflicts;
        const QHash<QString, Fetched> fetched = fetch({item.href});
        if (m_outcome.failure != DavFailure::None)
            break;
        const auto theirs = fetched.constFind(item.href);
        if (theirs == fetched.cend())
            break; // unreadable or gone meanwhile: the next round sees what it is
        const std::optional<QByteArray> base = item.base.isEmpty() ? std::nullopt : std::optional(item.base);
        const std::optional<TodoMerge> merge =
            mergeTodo(base, ours, theirs->text, QDateTime::currentDateTimeUtc());
        if (!merge)
            break;
        // Set before the upload, so that put sends the tag of the very version merged with.
        item.etag = theirs->etag;
        item.base = theirs->text;
        // Without keptLocal nothing is uploaded; putting the merged text into our file settles the
        // conflict.
        if (!merge->keptLocal) {
            if (writeLocal(item, merge->text, oursHash))
                return;
            break;
        }
        const PutResult result = put(item, merge->text, false, oursHash);
        if (result == PutResult::Done) {
            // The server has the merge: not written here, it is fetched again next round.
            if (merge->text != ours && !writeLocal(item, merge->text, oursHash))
                item.etag.clear();
            return;
        }
        // Only a new 412 is worth another try; any other refusal would meet the same merge again.
        if (result != PutResult::Conflict)
            break;
    }
    // With the old tag and hash back, the next round finds both sides changed and merges again.
    item = agreed;
}

// Returns true once the server no longer has the item, also when someone else deleted it first.
// If-Match keeps us from deleting an edit we have not seen.
bool CollectionSync::remove(const Item& item)
{
    const DavReply reply = m_client.send("DELETE", urlOf(item.href), QByteArray(), {{"If-Match", item.etag}});
    if (fatal(reply))
        return false;
    if (reply.ok() || reply.status == 404 || reply.status == 410) {
        ++m_outcome.removedOnServer;
        return true;
    }
    // A 412 needs no report: the item stays tracked with its old tag, so the edit there is brought
    // back once it is listed.
    if (reply.status != 412)
        problem(item.href, reply);
    return false;
}

// Takes the last segment of href, so "/c/a.ics" becomes "a.ics", or "a-2.ics" and then "a-3.ics"
// if the name is taken.
QString CollectionSync::newFileName(const QString& href, const QHash<QString, LocalFile>& files) const
{
    QString name = href.mid(href.lastIndexOf(u'/') + 1);
    if (!safeName(name) || !name.endsWith(icsSuffix))
        name = QString::fromLatin1(hashOf(href.toUtf8())) + icsSuffix;
    const QString stem = name.chopped(icsSuffix.size());
    // files also holds names given out in this round but not yet written; the disk is asked too
    // for files the scan could not read.
    for (int n = 2; files.contains(name) || QFileInfo::exists(m_folder + u'/' + name); ++n)
        name = stem + u'-' + QString::number(n) + icsSuffix;
    return name;
}

QString CollectionSync::newHref(const QString& file, const QString& uid) const
{
    QString name = safeName(file) ? file : QString::fromLatin1(hashOf(uid.toUtf8())) + icsSuffix;
    const QString stem = name.chopped(icsSuffix.size());
    // Only hrefs we track can be avoided here. An unknown item under the same name shows up as a
    // 412, because new items are uploaded with create set.
    for (int n = 2; m_items.contains(m_collectionPath + name); ++n)
        name = stem + u'-' + QString::number(n) + icsSuffix;
    return m_collectionPath + name;
}

SyncOutcome CollectionSync::run()
{
    m_outcome = SyncOutcome();
    if (!loadState()) {
        m_outcome.failure = DavFailure::Protocol;
        m_outcome.detail = QStringLiteral("unreadable sync state %1").arg(m_statePath);
        return m_outcome;
    }
    if (QString reason; !AtomicFile::makePrivateFolder(m_folder, &reason)) {
        localFailure(m_folder, reason);
        return m_outcome;
    }
    const std::optional<Listing> listing = list();
    if (m_outcome.listGone) {
        forgetServer();
        return m_outcome;
    }
    if (!listing)
        return m_outcome; // nothing is changed or deleted on a failed listing

    QHash<QString, LocalFile> files = scanFolder();
    QHash<QString, QString> trackedFiles; // file name -> href
    for (const Item& item : std::as_const(m_items))
        trackedFiles.insert(item.file, item.href);

    const auto serverChanged = [&](const Item& item) {
        const auto it = listing->etags.constFind(item.href);
        return it != listing->etags.cend() && *it != item.etag;
    };
    const auto serverGone = [&](const Item& item) {
        return listing->removed.contains(item.href) ||
               (listing->complete && !listing->etags.contains(item.href));
    };

    // Local files nobody tracks yet, by UID, so an item both sides made (or an upload whose answer
    // was lost) pairs up instead of doubling.
    QHash<QString, QString> untrackedByUid;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (trackedFiles.contains(it.key()))
            continue;
        if (const std::optional<TodoIdentity> identity = identifyTodo(it->text))
            untrackedByUid.insert(identity->uid, it.key());
    }
    const QStringList knownHrefs = m_items.keys();

    // What to fetch: items changed on the server and items new to us. New items are kept batch by
    // batch as they come, so a round the server stops halfway resumes where it stopped.
    QStringList toFetch;
    for (auto it = listing->etags.cbegin(); it != listing->etags.cend(); ++it) {
        const auto known = m_items.constFind(it.key());
        if (known == m_items.cend() || known->etag != it.value())
            toFetch.append(it.key());
    }
    QHash<QString, Fetched> fetched; // of items we know
    QStringList toWrite;
    QHash<QString, Fetched> newTexts;
    for (qsizetype start = 0; start < toFetch.size() && m_outcome.failure == DavFailure::None;
         start += multigetBatch) {
        QHash<QString, Fetched> batch;
        fetchBatch(toFetch.mid(start, multigetBatch), batch);
        m_client.countFetchedItems(static_cast<int>(batch.size()));
        for (auto it = batch.begin(); it != batch.end(); ++it) {
            // Also what came of a batch the server stopped halfway.
            if (m_items.contains(it.key()))
                fetched.insert(it.key(), std::move(it.value()));
            else
                takeNew(it.key(), std::move(it.value()), files, untrackedByUid, toWrite, newTexts);
        }
        if (toWrite.size() >= newItemsPerSave)
            writeNewItems(toWrite, newTexts);
        if (m_progress)
            m_progress(static_cast<int>(std::min(start + multigetBatch, toFetch.size())),
                       static_cast<int>(toFetch.size()));
    }
    writeNewItems(toWrite, newTexts);
    if (m_outcome.failure != DavFailure::None) {
        if (QString reason; !saveState(&reason))
            localFailure(m_statePath, reason);
        return m_outcome;
    }

    // Items we know.
    for (const QString& href : knownHrefs) {
        if (m_outcome.failure != DavFailure::None)
            break;
        Item& item = m_items[href];
        const auto local = files.constFind(item.file);
        const bool localGone = local == files.cend() && !QFileInfo::exists(m_folder + u'/' + item.file);
        if (local == files.cend() && !localGone)
            continue; // unreadable now: left for later
        const bool localChanged = !localGone && local->hash != item.hash;
        if (serverGone(item)) {
            if (localGone || !localChanged) {
                if (localGone || removeLocal(item))
                    m_items.remove(href);
            } else {
                // Edited here after it was deleted there: the edit brings it back.
                put(item, local->text, true, local->hash);
            }
            continue;
        }
        const bool changedThere = serverChanged(item);
        if (localGone) {
            if (changedThere) {
                // Deleted here, edited there: the edit wins and comes back. Until its file is
                // written, the item keeps its old tag, so it is never taken as deleted here only.
                if (const auto theirs = fetched.constFind(href); theirs != fetched.cend()) {
                    Item taken = item;
                    taken.etag = theirs->etag;
                    taken.base = theirs->text;
                    if (writeLocal(taken, theirs->text, std::nullopt))
                        item = taken;
                }
            } else if (remove(item)) {
                m_items.remove(href);
            }
            continue;
        }
        if (!localChanged && !changedThere)
            continue;
        if (!localChanged) {
            if (const auto theirs = fetched.constFind(href); theirs != fetched.cend()) {
                // Edited here meanwhile: left as it was, so the next round merges the two.
                Item taken = item;
                taken.etag = theirs->etag;
                taken.base = theirs->text;
                if (writeLocal(taken, theirs->text, item.hash))
                    item = taken;
            }
            continue;
        }
        if (changedThere) {
            handleConflict(item, local->text, local->hash);
            continue;
        }
        if (put(item, local->text, false, local->hash) == PutResult::Conflict)
            handleConflict(item, local->text, local->hash);
    }

    // Items new here.
    for (auto it = untrackedByUid.cbegin();
         it != untrackedByUid.cend() && m_outcome.failure == DavFailure::None; ++it) {
        const LocalFile& local = files[it.value()];
        Item item;
        item.file = it.value();
        item.hash = local.hash;
        item.href = newHref(item.file, it.key());
        const PutResult result = put(item, local.text, true, local.hash);
        if (result == PutResult::Done) {
            m_items.insert(item.href, item);
        } else if (result == PutResult::Conflict) {
            // Already there: our own upload whose answer never came, or someone else's item.
            const QHash<QString, Fetched> theirs = fetch({item.href});
            const auto found = theirs.constFind(item.href);
            if (found == theirs.cend())
                continue;
            const std::optional<TodoIdentity> identity = identifyTodo(found->text);
            if (identity && identity->uid == it.key()) {
                item.etag = found->etag;
                item.base = found->text;
                if (found->text != local.text)
                    item.hash.clear();
                m_items.insert(item.href, item);
                if (found->text != local.text)
                    handleConflict(m_items[item.href], local.text, local.hash);
            }
        }
    }

    // A token or tag only counts once everything it announced has been taken in.
    if (m_outcome.failure == DavFailure::None) {
        bool allTaken = true;
        for (const QString& href : std::as_const(toFetch))
            if (!m_items.contains(href) || m_items[href].etag != listing->etags.value(href))
                allTaken = false;
        if (allTaken) {
            if (!listing->syncToken.isEmpty())
                m_syncToken = listing->syncToken;
            if (!listing->ctag.isEmpty())
                m_ctag = listing->ctag;
        }
    }
    if (QString reason; !saveState(&reason))
        localFailure(m_statePath, reason);
    return m_outcome;
}
