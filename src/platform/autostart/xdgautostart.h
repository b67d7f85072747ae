#pragma once

#include "store/loginitem.h"

#include <QString>

// Open at login through the desktop's autostart folder: the app starts at login exactly while
// $XDG_CONFIG_HOME/autostart/<app id>.desktop exists and is not marked hidden.
class XdgAutostart final : public LoginItem
{
public:
    // executable: what the entry starts, an absolute path.
    XdgAutostart(QString entryPath, QString executable);

    // $XDG_CONFIG_HOME/autostart/<app id>.desktop, with ~/.config when the variable is unset.
    static QString defaultEntryPath();

    bool isEnabled() const override;
    QString registerItem() override;
    QString unregisterItem() override;

    QString entryPath() const { return m_entryPath; }
    // The entry's text as registerItem writes it.
    QString entryText() const;

private:
    QString m_entryPath;
    QString m_executable;
};
