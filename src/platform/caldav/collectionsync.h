#pragma once

#include "davclient.h"
#include "davxml.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

// What one round did to one list, and why it stopped early if it did.
struct SyncOutcome
{
    DavFailure failure = DavFailure::None;
    QString detail;
    int uploaded = 0;         // items put on the server, new or changed
    int downloaded = 0;       // items written into the local folder
    int removedLocally = 0;   // local files of items gone from the server
    int removedOnServer = 0;  // server items whose local file was deleted
    int conflicts = 0;        // 412 answers merged
    QStringList itemProblems; // items left for a later round, with the server's answer
    bool listGone = false;    // the server answered that the list is no more
};

// Mirrors one CalDAV collection of to-dos into one local vdir folder. The state file remembers,
// for each item, its address, file, ETag and the text both sides last agreed on; a file that
// differs from it is a local change waiting to go up, so nothing waits in memory and a change made
// while the server is away is delivered by a later round, also after a restart.
class CollectionSync
{
public:
    CollectionSync(DavClient& client, const QUrl& collection, const QString& folder,
                   const QString& statePath);

    SyncOutcome run();
    // Told after each batch of items fetched: how many of those to fetch this round have come.
    void setProgress(std::function<void(int fetched, int total)> progress)
    {
        m_progress = std::move(progress);
    }

private:
    struct Item
    {
        QString href; // decoded path on the server
        QString file; // name in the local folder
        QByteArray etag;
        QByteArray hash;      // of the local file as last written or read
        QByteArray base;      // the text both sides agreed on
        bool pending = false; // new from the server, its file not written yet
    };
    struct LocalFile
    {
        QByteArray text;
        QByteArray hash;
    };
    struct Listing
    {
        bool complete = false;            // every item is listed: the unlisted ones are gone
        QHash<QString, QByteArray> etags; // listed items, changed or new
        QSet<QString> removed;
        QString syncToken;
        QString ctag;
    };
    struct Fetched
    {
        QByteArray etag;
        QByteArray text;
    };

    bool loadState();
    // The list was deleted on the server: what the state knew of it is forgotten, so the local
    // copies count as new here and go up again should the list come back.
    void forgetServer();
    bool saveState(QString* error);
    std::optional<Listing> list();
    std::optional<Listing> listBySyncCollection(const QString& token);
    std::optional<Listing> listByCtag();
    QHash<QString, Fetched> fetch(const QStringList& hrefs);
    // again: this is the one retry of a request that stalled.
    void fetchBatch(const QStringList& hrefs, QHash<QString, Fetched>& fetched, bool again = false);
    void takeFetched(const DavResource& resource, const QSet<QString>& asked, QSet<QString>& answered,
                     QHash<QString, Fetched>& fetched);
    QHash<QString, LocalFile> scanFolder();
    // An item new on the server: paired with an untracked local file of the same UID, or named and
    // queued in toWrite.
    void takeNew(const QString& href, Fetched&& theirs, QHash<QString, LocalFile>& files,
                 QHash<QString, QString>& untrackedByUid, QStringList& toWrite,
                 QHash<QString, Fetched>& newTexts);
    // Writes the queued items and empties the queue.
    void writeNewItems(QStringList& hrefs, QHash<QString, Fetched>& texts);

    // Puts text at href; when done, the item holds the new ETag (and the server's text when it
    // changed it) and localHash, the hash of the local file the text stands for.
    enum class PutResult { Done, Conflict, Failed, Fatal };
    PutResult put(Item& item, const QByteArray& text, bool create, const QByteArray& localHash);
    void handleConflict(Item& item, const QByteArray& ours, const QByteArray& oursHash);
    bool remove(const Item& item);
    bool writeLocal(Item& item, const QByteArray& text, const std::optional<QByteArray>& expectedHash);
    bool removeLocal(const Item& item);
    void localFailure(const QString& path, const QString& reason);
    QString newFileName(const QString& href, const QHash<QString, LocalFile>& files) const;
    QString newHref(const QString& file, const QString& uid) const;
    QUrl urlOf(const QString& href) const;
    // The decoded path of an item the server named, when it is an item of this collection.
    std::optional<QString> itemHref(const QString& written) const;
    bool fatal(const DavReply& reply);
    void problem(const QString& href, const DavReply& reply);

    DavClient& m_client;
    QUrl m_collection;
    QString m_collectionPath;
    QString m_folder;
    QString m_statePath;
    QString m_syncToken;
    QString m_ctag;
    bool m_syncCollection = true;
    QMap<QString, Item> m_items; // by href
    QByteArray m_savedState;
    SyncOutcome m_outcome;
    std::function<void(int, int)> m_progress;
};
