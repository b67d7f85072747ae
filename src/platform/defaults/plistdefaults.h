#pragma once

#include "store/userdefaults.h"

#include <QTimer>
#include <QVariantMap>

// User defaults kept in one XML property list file, rewritten atomically on every change.
class PlistDefaults final : public UserDefaults
{
    Q_OBJECT
public:
    // A file that cannot be parsed is moved aside (see setAsideFile) and the defaults start empty.
    explicit PlistDefaults(QString path, QObject* parent = nullptr);

    // $XDG_CONFIG_HOME/<app id>/defaults.plist (XdgFolders says which folder stands for the variable).
    static QString defaultPath();

    QVariant object(const QString& key) const override;
    void setObject(const QString& key, const QVariant& value) override;
    void removeObject(const QString& key) override;
    QString keepUnreadable(const QString& key) override;

    QString path() const { return m_path; }
    // Where an unreadable file was moved at load, or "".
    QString setAsideFile() const { return m_setAsideFile; }
    // What went wrong at load (unreadable file, unreadable folder), or "".
    QString loadProblem() const { return m_loadProblem; }

    // While a write has failed, it is tried again at the next change and at this interval.
    void setRetryInterval(std::chrono::milliseconds interval) { m_retry.setInterval(interval); }
    bool hasUnsavedChanges() const { return m_retry.isActive(); }

private:
    void load();
    void write();
    void retry();
    QString sideFilePath(const QString& stem, const QString& suffix) const;

    QString m_path;
    QVariantMap m_values;
    QString m_setAsideFile;
    QString m_loadProblem;
    QTimer m_retry;
};
