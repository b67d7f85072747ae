#pragma once

#include "davclient.h"

#include <QList>
#include <QString>
#include <QUrl>

// A collection of the account that holds to-dos.
struct DiscoveredList
{
    QUrl url;
    QString name;
    bool writable = true;
};

struct DiscoveryResult
{
    DavFailure failure = DavFailure::None;
    QString detail;
    QUrl principal;
    QUrl home;
    QList<DiscoveredList> lists;
    // /.well-known/caldav sent the sign-in to this address of another origin; not followed.
    QUrl elsewhere;
};

// The server address as a user types it: "dav.example.org" means https, and a path ends in "/".
QUrl serverAddress(const QString& typed);

// Finds the account's task lists from the address the user typed: /.well-known/caldav, then the
// address itself, asked for the current-user-principal, its calendar-home-set, and the
// collections there that hold VTODO. A redirect of /.well-known/caldav to another origin stops it.
DiscoveryResult discoverLists(DavClient& client, const QUrl& address);

// Makes a task list at url (MKCALENDAR); the server's answer.
DavReply makeTaskListAt(DavClient& client, const QUrl& url, const QString& name);
// Makes a task list in the home set; its address, or an empty URL on failure (reply says why).
QUrl makeTaskList(DavClient& client, const QUrl& home, const QString& name, DavReply& reply);
