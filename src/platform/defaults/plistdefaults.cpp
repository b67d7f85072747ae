/*
 * Holds the defaults in a map in memory and writes the whole map to disk after each change. A
 * change goes into the map first, then to the file, and is then announced, whether or not the file
 * could be written. After a failed write a repeating timer keeps trying, and its running state is
 * the only record that changes are unsaved. The next successful write, by the timer or by a new
 * change, stops it and signals recovery.
 */
#include "plistdefaults.h"

#include "atomicfile.h"
#include "plistformat.h"
#include "xdgfolders.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

QString stamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

} // namespace

PlistDefaults::PlistDefaults(QString path, QObject* parent) : UserDefaults(parent), m_path(std::move(path))
{
    // Sets the interval only; the timer starts with the first failed write.
    m_retry.setInterval(std::chrono::seconds(30));
    connect(&m_retry, &QTimer::timeout, this, &PlistDefaults::retry);
    load();
}

QString PlistDefaults::defaultPath()
{
    return XdgFolders::appConfigFolder() + QStringLiteral("/defaults.plist");
}

QString PlistDefaults::sideFilePath(const QString& stem, const QString& suffix) const
{
    const QFileInfo info(m_path);
    QString candidate = info.absolutePath() + u'/' + stem + QStringLiteral(".unreadable-") + stamp() + suffix;
    // The stamp is exact to the second, so names can collide within one. The first gets no number,
    // the next ends in "-2".
    for (int n = 2; QFile::exists(candidate); ++n)
        candidate = info.absolutePath() + u'/' + stem + QStringLiteral(".unreadable-") + stamp() +
                    QStringLiteral("-%1").arg(n) + suffix;
    return candidate;
}

void PlistDefaults::load()
{
    QFile file(m_path);
    // No file is the normal first start, not a load problem.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        m_loadProblem = QStringLiteral("Cannot read %1: %2").arg(m_path, file.errorString());
        return;
    }
    const PlistFormat::ReadResult result = PlistFormat::read(file.readAll());
    file.close();
    if (result.root) {
        m_values = *result.root;
        return;
    }
    // Nothing the user had is destroyed: the damaged file keeps its bytes under a new name.
    const QString aside = sideFilePath(QFileInfo(m_path).fileName(), QString());
    if (QFile::rename(m_path, aside)) {
        m_setAsideFile = aside;
        m_loadProblem =
            QStringLiteral("%1 could not be read (%2); it was moved to %3 and the defaults start empty.")
                .arg(m_path, result.error, aside);
    } else {
        m_loadProblem =
            QStringLiteral("%1 could not be read (%2) nor moved aside.").arg(m_path, result.error);
    }
}

QVariant PlistDefaults::object(const QString& key) const
{
    return m_values.value(key);
}

void PlistDefaults::setObject(const QString& key, const QVariant& value)
{
    // The map is the truth for readers even if the write below fails; the file catches up later.
    m_values.insert(key, value);
    write();
    Q_EMIT changed(key);
}

void PlistDefaults::removeObject(const QString& key)
{
    // An absent key causes neither a write nor a signal.
    if (m_values.remove(key) == 0)
        return;
    write();
    Q_EMIT changed(key);
}

QString PlistDefaults::keepUnreadable(const QString& key)
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return QString();
    // Byte arrays are saved as they are; other types are wrapped in a property list with this one
    // key. The value itself stays in the defaults.
    const bool isData = it->typeId() == QMetaType::QByteArray;
    const QString path = sideFilePath(key, isData ? QStringLiteral(".json") : QStringLiteral(".plist"));
    const QByteArray bytes = isData ? it->toByteArray() : PlistFormat::write({{key, *it}});
    QString error;
    if (!AtomicFile::write(path, bytes, &error)) {
        Q_EMIT writeFailed(error);
        return QString();
    }
    return path;
}

void PlistDefaults::write()
{
    QString error;
    if (AtomicFile::write(m_path, PlistFormat::write(m_values), &error)) {
        // A running timer means that an earlier write failed and that this one has just made up
        // for it.
        if (m_retry.isActive()) {
            m_retry.stop();
            Q_EMIT writeRecovered();
        }
        return;
    }
    // Restarts the interval, so the next attempt comes a full interval after the latest failure.
    m_retry.start();
    Q_EMIT writeFailed(error);
}

void PlistDefaults::retry()
{
    // Quiet while the problem lasts: the failure was told when the change was made.
    if (AtomicFile::write(m_path, PlistFormat::write(m_values), nullptr)) {
        // The whole map was written, so one success covers all the changes that had failed before.
        m_retry.stop();
        Q_EMIT writeRecovered();
    }
}
