#pragma once

#include "store/moment.h"
#include "updatefeed.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVersionNumber>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class HttpsFetch;
class L10n;
class PendingDownload;
class QNetworkAccessManager;
class QWindow;
class Updater;

struct UpdaterOptions
{
    QString downloadFolder;                  // empty: the user's download folder
    int firstCheckDelayMs = 10 * 1000;       // lets the bell appear before TLS is loaded
    int scheduleTickMs = 60 * 60 * 1000;     // how often it looks whether a day has passed
    int feedDeadlineMs = 60 * 1000;          // the whole fetch of the feed
    int downloadDeadlineMs = 60 * 60 * 1000; // the whole download
    // Where the publication time of the newest feed seen is kept, so that an older one played
    // back later, also after a restart, is refused. Empty: kept in memory only.
    QString newestFeedPath;
    // Makes the small window that shows the updater's state; the updater shows, raises and closes
    // it. Without it nothing is shown.
    std::function<QWindow*(Updater& updater)> makeWindow;
};

// Checks the signed feed at start, once a day and on demand, offers a newer version in a small
// window and keeps its download only once the download's signature verifies. The window binds to
// the properties here; every decision and text is made in this class.
class Updater : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Phase phase READ phase NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString detail READ detail NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool progressKnown READ progressKnown NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(bool canDownload READ canDownload NOTIFY changed)
    Q_PROPERTY(bool canShowDownload READ canShowDownload NOTIFY changed)
    Q_PROPERTY(bool hasReleaseNotes READ hasReleaseNotes NOTIFY changed)
    Q_PROPERTY(QString downloadText READ downloadText NOTIFY changed)
    Q_PROPERTY(QString releaseNotesText READ releaseNotesText NOTIFY changed)
    Q_PROPERTY(QString showDownloadText READ showDownloadText NOTIFY changed)
    Q_PROPERTY(QString closeText READ closeText NOTIFY changed)
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY changed)
public:
    enum class Phase { Idle, Checking, UpToDate, Available, Downloading, Downloaded, Failed };
    Q_ENUM(Phase)

    Updater(QUrl feed, QByteArray publicKey, QVersionNumber currentVersion, L10n& l10n, const Clock& clock,
            UpdaterOptions options = {}, QObject* parent = nullptr);
    ~Updater() override;

    // Starts the schedule: a check shortly after start, then one whenever a day has passed.
    void startUpdater();
    // A check the user asked for: the window shows its outcome, whatever it is.
    void checkForUpdates();
    // Not while a check or a download is under way.
    bool canCheckForUpdates() const { return !busy(); }
    // What the schedule runs: a quiet check, shown only when it finds a newer version.
    void checkInBackgroundIfDue();

    Q_INVOKABLE void download();
    Q_INVOKABLE void openReleaseNotes();
    Q_INVOKABLE void showDownload();
    // Closes the window; a check or download under way stops and leaves nothing behind.
    Q_INVOKABLE void dismiss();

    Phase phase() const { return m_phase; }
    const std::optional<UpdateFeed>& offer() const { return m_offer; }
    QString downloadedPath() const { return m_downloadedPath; }
    QWindow* window() const;

    QString title() const;
    QString message() const { return m_message ? m_message() : QString(); }
    QString detail() const { return m_detail ? m_detail() : QString(); }
    bool busy() const { return m_phase == Phase::Checking || m_phase == Phase::Downloading; }
    bool progressKnown() const { return m_phase == Phase::Downloading && m_offer; }
    double progress() const;
    bool canDownload() const { return m_phase == Phase::Available; }
    bool canShowDownload() const { return m_phase == Phase::Downloaded; }
    bool hasReleaseNotes() const;
    QString downloadText() const;
    QString releaseNotesText() const;
    QString showDownloadText() const;
    QString closeText() const;
    bool rightToLeft() const;

Q_SIGNALS:
    void changed();

private:
    using Text = std::function<QString()>;

    void check(bool userInitiated);
    // The finished fetch, cleared from the updater and set to go once its slot returns.
    HttpsFetch* takeFetch();
    void onFeedFetched();
    void onDownloadFetched();
    void finishCheck(Phase phase, Text message, Text detail);
    void failDownload(Text reason);
    void setPhase(Phase phase, Text message, Text detail = {});
    void showWindow();
    void dropTransfer();
    QString downloadFolder() const;
    std::optional<QDateTime> newestFeedSeen() const;
    void rememberFeed(const QDateTime& published);

    QUrl m_feed;
    QByteArray m_publicKey;
    QVersionNumber m_currentVersion;
    L10n& m_l10n;
    const Clock& m_clock;
    UpdaterOptions m_options;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QTimer m_schedule;
    bool m_started = false;
    std::optional<Moment> m_lastCheck;
    std::optional<QDateTime> m_newestFeed;
    bool m_userInitiated = false;

    Phase m_phase = Phase::Idle;
    Text m_message;
    Text m_detail;
    std::optional<UpdateFeed> m_offer;
    QPointer<HttpsFetch> m_fetch;
    std::unique_ptr<PendingDownload> m_pending;
    qint64 m_received = 0;
    QString m_downloadedPath;
    QPointer<QWindow> m_window;
    QPointer<QWindow> m_closingWindow; // deleted later, or with the updater
};
