/*
 * Works out the base folders from environment variables and appends the app id for the app's own
 * ones. The home-based lookups share one path: absoluteFrom() filters the variable and
 * homeFolder() supplies the default when nothing is left. Nothing is created or checked on disk.
 */
#include "xdgfolders.h"

#include <QDir>

namespace XdgFolders {

namespace {

const QString appId = QStringLiteral(BRISVALE_APP_ID);

// An absolute path from the variable, or empty when it gives none.
QString absoluteFrom(const char* variable)
{
    const QString value = qEnvironmentVariable(variable);
    // An unset variable reads as an empty string, which is not absolute either, so one test covers
    // unset, empty and relative values.
    return QDir::isAbsolutePath(value) ? value : QString();
}

QString homeFolder(const char* variable, const QString& underHome)
{
    const QString value = absoluteFrom(variable);
    return value.isEmpty() ? QDir::homePath() + underHome : value;
}

} // namespace

QString configHome()
{
    return homeFolder("XDG_CONFIG_HOME", QStringLiteral("/.config"));
}

QString dataHome()
{
    return homeFolder("XDG_DATA_HOME", QStringLiteral("/.local/share"));
}

QString stateHome()
{
    return homeFolder("XDG_STATE_HOME", QStringLiteral("/.local/state"));
}

QStringList dataDirs()
{
    const QString value = qEnvironmentVariable("XDG_DATA_DIRS");
    if (value.isEmpty())
        return {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    QStringList folders;
    // Entries are judged one by one and keep their order: "/opt/share::data" yields just
    // "/opt/share".
    for (const QString& folder : value.split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(folder))
            folders.append(folder);
    return folders;
}

QString runtimeDir()
{
    return absoluteFrom("XDG_RUNTIME_DIR");
}

QString appConfigFolder()
{
    return configHome() + u'/' + appId;
}

QString appDataFolder()
{
    return dataHome() + u'/' + appId;
}

QString appStateFolder()
{
    return stateHome() + u'/' + appId;
}

} // namespace XdgFolders
