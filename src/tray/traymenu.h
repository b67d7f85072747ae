#pragma once

#include <QList>
#include <QString>

// The bell's menu, for trays that show one on a right click: what each line says and whether it
// can be chosen. Ids stay the same for the same action, so a host can follow the changes.
struct TrayMenuEntry
{
    int id = 0; // above 0; the menu itself is 0
    QString label;
    bool enabled = true;
    bool separator = false;

    bool operator==(const TrayMenuEntry& other) const
    {
        return id == other.id && label == other.label && enabled == other.enabled &&
               separator == other.separator;
    }
};

struct TrayMenu
{
    QList<TrayMenuEntry> entries;
    bool rightToLeft = false;

    bool operator==(const TrayMenu& other) const
    {
        return entries == other.entries && rightToLeft == other.rightToLeft;
    }
    const TrayMenuEntry* find(int id) const
    {
        for (const TrayMenuEntry& entry : entries) {
            if (entry.id == id)
                return &entry;
        }
        return nullptr;
    }
};
