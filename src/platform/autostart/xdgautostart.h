#pragma once

#include "panel/loginitem.h"

#include <QString>

class L10n;

// Open at login through the desktop's autostart folder: the app starts at login exactly while
// $XDG_CONFIG_HOME/autostart/<app id>.desktop exists and is not marked hidden.
class XdgAutostart final : public LoginItem
{
public:
    // executable: what the entry starts, an absolute path. Failures are told in the interface
    // language when l10n is given.
    XdgAutostart(QString entryPath, QString executable, const L10n* l10n = nullptr);

    // $XDG_CONFIG_HOME/autostart/<app id>.desktop (XdgFolders says which folder stands for the variable).
    static QString defaultEntryPath();

    bool isEnabled() const override;
    QString registerItem() override;
    QString unregisterItem() override;

    QString entryPath() const { return m_entryPath; }
    // The entry's text as registerItem writes it.
    QString entryText() const;

private:
    QString failure(const QString& key, const QStringList& arguments) const;

    QString m_entryPath;
    QString m_executable;
    const L10n* m_l10n;
};
