#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

// A notification the server shows for us. Its id means something only to the server that gave it:
// the unique bus name of that server, on the bus with that id (a unique name is never given twice
// on one bus, but a new bus starts over).
struct ShownAlert
{
    uint serverId = 0;
    QString identifier;
    QVariantMap userInfo;
    QStringList actionKeys; // the answers this notification offers
    QString server;         // unique bus name of the server that gave the id
    QString bus;            // the id of the bus it was given on
    bool alarm = false;     // offers answers: shown until answered, and replaces the entry's earlier alert
};
