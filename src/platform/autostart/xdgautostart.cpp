/*
 * Treats the desktop entry file itself as the setting: registering writes it, unregistering
 * removes it, and isEnabled() reads it afresh, so edits made by other programs count. Both
 * changing methods return an empty string on success and a message for the user on failure.
 */
#include "xdgautostart.h"

#include "atomicfile.h"
#include "l10n/l10n.h"
#include "xdgfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The value of key in the [Desktop Entry] group, or "" when absent.
QString desktopEntryValue(const QString& path, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    // Keys of other groups are passed over, since the same key may appear in an action's group
    // too.
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inEntry = line == u"[Desktop Entry]";
            continue;
        }
        if (!inEntry || line.startsWith(u'#'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        // Split at the first equals sign, so the value may contain more of them. The first match
        // wins, and a localised key such as Name[de] does not match Name.
        if (equals > 0 && line.left(equals).trimmed() == key)
            return line.mid(equals + 1).trimmed();
    }
    return QString();
}

// A plain string value of a desktop entry (TryExec=): only the backslash escapes apply.
QString escapedString(const QString& value)
{
    QString escaped;
    for (const QChar c : value) {
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else if (c == u'\t')
            escaped += QStringLiteral("\\t");
        else if (c == u'\r')
            escaped += QStringLiteral("\\r");
        else
            escaped += c;
    }
    return escaped;
}

// Exec= quoting of freedesktop.org desktop entries: a path with spaces or specials in quotes.
QString quotedExec(const QString& path)
{
    // A path with none of these characters is written as it stands.
    static const QString specials = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    const bool plain = std::none_of(path.cbegin(), path.cend(), [](QChar c) { return specials.contains(c); });
    if (plain)
        return path;
    QString quoted = path;
    // Backslashes go first, or those added by the later replacements would be doubled again. Each
    // escape is written for two readings, the entry's string escapes and then the Exec quoting: a
    // dollar sign gets two backslashes before it, and a single backslash becomes four.
    quoted.replace(u'\\', QStringLiteral("\\\\\\\\"));
    quoted.replace(u'"', QStringLiteral("\\\\\""));
    quoted.replace(u'`', QStringLiteral("\\\\`"));
    quoted.replace(u'$', QStringLiteral("\\\\$"));
    return u'"' + quoted + u'"';
}

} // namespace

XdgAutostart::XdgAutostart(QString entryPath, QString executable, const L10n* l10n)
    : m_entryPath(std::move(entryPath)), m_executable(std::move(executable)), m_l10n(l10n)
{
}

QString XdgAutostart::defaultEntryPath()
{
    return XdgFolders::configHome() + QStringLiteral("/autostart/" BRISVALE_APP_ID ".desktop");
}

bool XdgAutostart::isEnabled() const
{
    if (!QFileInfo(m_entryPath).isFile())
        return false;
    // An entry without the key yields an empty string, which differs from "true" and so counts as
    // enabled.
    return desktopEntryValue(m_entryPath, QStringLiteral("Hidden")).compare(u"true", Qt::CaseInsensitive) !=
           0;
}

QString XdgAutostart::entryText() const
{
    // The path appears twice with different escaping: quoted for Exec, which is a command line,
    // and merely escaped for TryExec, a plain string. All values go in through one arg() call, so
    // a "%2" inside the path is not replaced in turn.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Brisvale Reminder\n"
                          "Comment=Reminders and countdown timers from the tray\n"
                          "Exec=%1\n"
                          "TryExec=%3\n"
                          "Icon=%2\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(quotedExec(m_executable), QStringLiteral(BRISVALE_APP_ID), escapedString(m_executable));
}

QString XdgAutostart::registerItem()
{
    const QFileInfo info(m_entryPath);
    // The autostart folder may not exist yet; mkpath also succeeds when it does.
    if (!QDir().mkpath(info.absolutePath()))
        return failure(QStringLiteral("Could not create the folder %@."), {info.absolutePath()});
    // The new text has no Hidden key, so registering also brings back an entry that was marked
    // hidden.
    if (QString reason; !AtomicFile::write(m_entryPath, entryText().toUtf8(), &reason, AtomicFile::userFile))
        return failure(QStringLiteral("Could not write %@: %@"), {m_entryPath, reason});
    return QString();
}

QString XdgAutostart::unregisterItem()
{
    QFile file(m_entryPath);
    // An entry that is already gone counts as success, so unregistering twice does no harm.
    if (!file.exists() || file.remove())
        return QString();
    return failure(QStringLiteral("Could not remove %@: %@"), {m_entryPath, file.errorString()});
}

// The key is itself the English template, so without an L10n its placeholders are filled in
// directly.
QString XdgAutostart::failure(const QString& key, const QStringList& arguments) const
{
    return m_l10n ? m_l10n->format(key, arguments) : fillPlaceholders(key, arguments);
}
