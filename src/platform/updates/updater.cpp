/*
 * Runs the update cycle as a small state machine: a timer or the user starts a check, the signed
 * feed is fetched and read, and a newer version becomes an offer whose download is kept only if
 * its signature verifies. Each step ends in setPhase(), which stores the phase and its texts and
 * emits changed() so the window reads its properties again. One fetch pointer serves feed and
 * download alike, and busy() keeps the two from overlapping. Texts are kept as functions rather
 * than strings, so they follow a change of language.
 */
#include "updater.h"

#include "atomicfile.h"
#include "folderreveal.h"
#include "httpsfetch.h"
#include "l10n/l10n.h"
#include "pendingdownload.h"
#include "store/clock.h"

#include <QDesktopServices>
#include <QDir>
#include <QNetworkAccessManager>
#include <QStandardPaths>
#include <QWindow>

namespace {

// The clock's moments are subtracted as seconds in a double, so the day is one too.
constexpr double secondsPerDay = 24.0 * 60.0 * 60.0;

// isFeed picks the wording where one problem means different things for the feed and for the
// download. The switch has no default, so a compiler can warn when a new Problem lacks a text;
// None falls through to an empty string.
QString fetchReason(const L10n& l10n, HttpsFetch::Problem problem, const QString& detail, bool isFeed)
{
    switch (problem) {
    case HttpsFetch::Problem::None:
        break;
    case HttpsFetch::Problem::NotHttps:
        // A download address comes from the feed, which names only https ones.
        return isFeed ? l10n.string(QStringLiteral("The update feed address is not an HTTPS address."))
                      : l10n.string(QStringLiteral("The update feed names an address that is not HTTPS."));
    case HttpsFetch::Problem::InsecureRedirect:
        return l10n.string(QStringLiteral("The update server redirected to an address that is not HTTPS."));
    case HttpsFetch::Problem::TooLarge:
        return isFeed ? l10n.string(QStringLiteral("The update feed is too large."))
                      : l10n.string(QStringLiteral("The download is larger than announced."));
    case HttpsFetch::Problem::HttpStatus:
        return l10n.format(QStringLiteral("The update server answered with status %@."), detail);
    case HttpsFetch::Problem::Network:
        return l10n.format(QStringLiteral("The update server could not be reached: %@"), detail);
    case HttpsFetch::Problem::WriteFailed:
        return l10n.format(QStringLiteral("The download could not be saved: %@"), detail);
    case HttpsFetch::Problem::TooSlow:
        return l10n.string(QStringLiteral("The update server took too long to answer."));
    }
    return {};
}

QString feedReason(const L10n& l10n, SignedFeed::Problem problem)
{
    switch (problem) {
    case SignedFeed::Problem::None:
        break;
    case SignedFeed::Problem::NotSigned:
        return l10n.string(QStringLiteral("The update feed is not signed."));
    case SignedFeed::Problem::BadSignature:
        return l10n.string(QStringLiteral("The update feed's signature is not valid."));
    case SignedFeed::Problem::Unreadable:
        return l10n.string(QStringLiteral("The update feed is not in the expected form."));
    case SignedFeed::Problem::InsecureDownload:
    case SignedFeed::Problem::InsecureNotes:
        return l10n.string(QStringLiteral("The update feed names an address that is not HTTPS."));
    }
    return {};
}

// detail is used for FileError alone; the other problems explain themselves.
QString keepReason(const L10n& l10n, PendingDownload::Problem problem, const QString& detail)
{
    switch (problem) {
    case PendingDownload::Problem::None:
        break;
    case PendingDownload::Problem::Truncated:
        return l10n.string(QStringLiteral("The download is incomplete."));
    case PendingDownload::Problem::TooLong:
        return l10n.string(QStringLiteral("The download is larger than announced."));
    case PendingDownload::Problem::BadSignature:
        return l10n.string(QStringLiteral("The download's signature is not valid."));
    case PendingDownload::Problem::FileError:
        return l10n.format(QStringLiteral("The download could not be saved: %@"), detail);
    }
    return {};
}

} // namespace

Updater::Updater(QUrl feed, QByteArray publicKey, QVersionNumber currentVersion, L10n& l10n,
                 const Clock& clock, UpdaterOptions options, QObject* parent)
    : QObject(parent), m_feed(std::move(feed)), m_publicKey(std::move(publicKey)),
      m_currentVersion(std::move(currentVersion)), m_l10n(l10n), m_clock(clock),
      m_options(std::move(options)), m_network(std::make_unique<QNetworkAccessManager>())
{
    m_schedule.setInterval(m_options.scheduleTickMs);
    m_schedule.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_schedule, &QTimer::timeout, this, &Updater::checkInBackgroundIfDue);
    // The stored texts are functions, so emitting changed() is enough to have them read again in
    // the new language.
    connect(&m_l10n, &L10n::languageChanged, this, &Updater::changed);
}

Updater::~Updater()
{
    // The fetch is a child of this object and would otherwise be deleted only by the QObject base,
    // after m_network and m_pending, which it refers to, are already gone.
    dropTransfer();
    // The windows bind to this object: they go first.
    delete m_closingWindow;
    delete m_window;
}

void Updater::startUpdater()
{
    // A second call would restart the interval and queue another first check.
    if (m_started)
        return;
    m_started = true;
    m_schedule.start();
    // The repeating timer fires only after a full interval, by default an hour, so the first check
    // needs its own single shot.
    QTimer::singleShot(m_options.firstCheckDelayMs, this, &Updater::checkInBackgroundIfDue);
}

void Updater::checkForUpdates()
{
    check(true);
}

void Updater::checkInBackgroundIfDue()
{
    // Someone is looking at the window or a transfer runs: the schedule waits for its next tick.
    if (busy() || m_window)
        return;
    // No check yet in this run means one is due. With the default times the first check comes
    // about 10 s after start, so the tick at 24 hours sees some 86390 s, just short of 86400, and
    // the next check falls on the tick after it.
    if (m_lastCheck) {
        const double elapsed = m_clock.now() - *m_lastCheck;
        // A clock set back counts as due, so a wrong clock cannot stop checks for long.
        if (elapsed >= 0.0 && elapsed < secondsPerDay)
            return;
    }
    check(false);
}

void Updater::check(bool userInitiated)
{
    // One transfer at a time: a request during a check or download starts nothing new, and one
    // from the user only brings the window up.
    if (busy()) {
        if (userInitiated) {
            // A quiet check under way now reports whatever it finds.
            if (m_phase == Phase::Checking)
                m_userInitiated = true;
            showWindow();
        }
        return;
    }
    m_userInitiated = userInitiated;
    // Set when the check begins, so a failed check and one the user asked for also put off the
    // next scheduled one by a day.
    m_lastCheck = m_clock.now();
    // An earlier offer must not outlive the check that replaces it, or its release notes would
    // still be on show if this one fails.
    m_offer.reset();
    // Without a sink the body stays in memory, at most 64 KiB of it.
    m_fetch =
        new HttpsFetch(*m_network, m_feed, SignedFeed::maximumSize, m_options.feedDeadlineMs, nullptr, this);
    connect(m_fetch, &HttpsFetch::finished, this, &Updater::onFeedFetched);
    setPhase(Phase::Checking, [this] { return m_l10n.string(QStringLiteral("Checking for updates…")); });
    if (userInitiated)
        showWindow();
    // Last, because finished() also comes for an address refused before any request. Were it to
    // arrive before the phase is set, Checking would overwrite the result and the updater would
    // stay busy.
    m_fetch->start();
}

HttpsFetch* Updater::takeFetch()
{
    // The caller runs inside the fetch's own finished() signal and still reads its result, so the
    // object may only be deleted later, while the member is free for the next transfer at once.
    HttpsFetch* fetch = m_fetch;
    m_fetch = nullptr;
    if (fetch)
        fetch->deleteLater();
    return fetch;
}

void Updater::onFeedFetched()
{
    HttpsFetch* fetch = takeFetch();
    if (!fetch)
        return;
    // Called whenever the window reads its message, not here.
    const Text failed = [this] { return m_l10n.string(QStringLiteral("The update check failed.")); };

    if (fetch->problem() != HttpsFetch::Problem::None) {
        // Copied out, because the text function runs long after the fetch is deleted.
        const auto problem = fetch->problem();
        const QString detail = fetch->detail();
        finishCheck(Phase::Failed, failed,
                    [this, problem, detail] { return fetchReason(m_l10n, problem, detail, true); });
        return;
    }
    const SignedFeed::Reading reading = SignedFeed::read(fetch->body(), m_publicKey);
    if (!reading.feed) {
        const auto problem = reading.problem;
        finishCheck(Phase::Failed, failed, [this, problem] { return feedReason(m_l10n, problem); });
        return;
    }
    const UpdateFeed& feed = *reading.feed;
    // A validly signed but older feed is one played back: it would offer an old release, or call
    // an old one the newest.
    if (const std::optional<QDateTime> newest = newestFeedSeen(); newest && feed.published < *newest) {
        // Only a strictly older feed ends here. An unchanged feed fetched again has an equal time
        // and passes.
        finishCheck(Phase::Failed, failed, [this] {
            return m_l10n.string(QStringLiteral(
                "The update feed is older than one already received, so it may be an old copy."));
        });
        return;
    }
    // Done before the versions are compared, so that a feed offering nothing new also raises the
    // bar for later ones.
    rememberFeed(feed.published);
    const QString current = m_currentVersion.toString();
    // Said of this feed only, with its date: a feed is a statement of one moment.
    const QString published = feed.published.date().toString(Qt::ISODate);
    // Trailing zeros do not make a version newer: 1.2.0 is 1.2.
    if (QVersionNumber::compare(feed.version.normalized(), m_currentVersion.normalized()) <= 0) {
        // An equal or lower version lands here: with 1.3 running, a feed naming 1.2 offers
        // nothing.
        finishCheck(
            Phase::UpToDate, [this] { return m_l10n.string(QStringLiteral("You're up to date.")); },
            [this, current, published] {
                return m_l10n.format(
                    QStringLiteral("The update feed of %@ offers no version newer than your %@."),
                    {published, current});
            });
        return;
    }
    // Stored before the phase changes, since changed() makes the window ask for the offer's
    // release notes.
    m_offer = feed;
    const QString offered = feed.versionText;
    finishCheck(
        Phase::Available,
        [this, offered] {
            return m_l10n.format(QStringLiteral("Brisvale Reminder %@ is available."), offered);
        },
        [this, current] { return m_l10n.format(QStringLiteral("You have version %@."), current); });
}

void Updater::finishCheck(Phase phase, Text message, Text detail)
{
    // A quiet check only speaks up for a newer version.
    if (!m_userInitiated && phase != Phase::Available) {
        // Failures and "up to date" leave no trace in a quiet check. m_userInitiated is read only
        // now, so a user who asked while the check ran still gets the answer.
        setPhase(Phase::Idle, {});
        return;
    }
    setPhase(phase, std::move(message), std::move(detail));
    showWindow();
}

void Updater::download()
{
    // The window can call this at any time; only a standing offer may start a download. After a
    // failure the phase is Failed, so another try needs a new check.
    if (m_phase != Phase::Available || !m_offer)
        return;
    m_pending = std::make_unique<PendingDownload>(downloadFolder());
    if (!m_pending->open()) {
        // Taken before the reset, which destroys the object holding it.
        const QString error = m_pending->errorString();
        m_pending.reset();
        failDownload(
            [this, error] { return keepReason(m_l10n, PendingDownload::Problem::FileError, error); });
        return;
    }
    m_received = 0;
    // The announced size is the limit, so a longer body stops the transfer as TooLarge. The bytes
    // go straight into the pending file, which must therefore outlive the fetch.
    m_fetch = new HttpsFetch(*m_network, m_offer->download, m_offer->size, m_options.downloadDeadlineMs,
                             m_pending->device(), this);
    connect(m_fetch, &HttpsFetch::progress, this, [this](qint64 received) {
        m_received = received;
        Q_EMIT changed();
    });
    connect(m_fetch, &HttpsFetch::finished, this, &Updater::onDownloadFetched);
    const QString offered = m_offer->versionText;
    setPhase(Phase::Downloading, [this, offered] {
        return m_l10n.format(QStringLiteral("Downloading Brisvale Reminder %@…"), offered);
    });
    m_fetch->start();
}

void Updater::onDownloadFetched()
{
    HttpsFetch* fetch = takeFetch();
    if (!fetch)
        return;
    if (fetch->problem() != HttpsFetch::Problem::None) {
        // Dropping the pending download removes its temporary file.
        m_pending.reset();
        const auto problem = fetch->problem();
        const QString detail = fetch->detail();
        failDownload([this, problem, detail] { return fetchReason(m_l10n, problem, detail, false); });
        return;
    }
    // Used when the address has no plain file name; version 1.2.0 gives brisvale-reminder-1.2.0.
    const QString fallback = QStringLiteral("brisvale-reminder-%1").arg(m_offer->versionText);
    // A fetch that ended without a problem may still be short or altered: keep() compares size and
    // signature before the file gets its visible name.
    const auto problem = m_pending->keep(m_offer->size, m_offer->downloadSignature, m_publicKey,
                                         PendingDownload::fileNameFor(m_offer->download, fallback));
    if (problem != PendingDownload::Problem::None) {
        const QString error = m_pending->errorString();
        m_pending.reset();
        failDownload([this, problem, error] { return keepReason(m_l10n, problem, error); });
        return;
    }
    // showDownload() needs the path after m_pending is gone.
    m_downloadedPath = m_pending->keptPath();
    m_pending.reset();
    const QString offered = m_offer->versionText;
    const QString folder = QDir::toNativeSeparators(QFileInfo(m_downloadedPath).absolutePath());
    setPhase(
        Phase::Downloaded,
        [this, offered] {
            return m_l10n.format(
                QStringLiteral("Brisvale Reminder %@ was downloaded and its signature verified."), offered);
        },
        [this, folder] {
            return m_l10n.format(
                QStringLiteral(
                    "It is in %@. Install it with your package manager, or replace your AppImage with it."),
                folder);
        });
    revealInFolder(m_downloadedPath);
}

// Both kinds of caller, file and network, have reset m_pending by now, which is what lets the text
// say that nothing was kept.
void Updater::failDownload(Text reason)
{
    setPhase(
        Phase::Failed,
        [this] { return m_l10n.string(QStringLiteral("The update could not be downloaded.")); },
        [this, reason] {
            return joinSentences(reason(), m_l10n.string(QStringLiteral("Nothing was kept.")));
        });
    showWindow();
}

void Updater::openReleaseNotes()
{
    if (hasReleaseNotes())
        QDesktopServices::openUrl(m_offer->releaseNotes);
}

void Updater::showDownload()
{
    if (m_phase == Phase::Downloaded)
        revealInFolder(m_downloadedPath);
}

void Updater::dismiss()
{
    // Deleting the fetch also cuts its signals, so no late finished() can move the phase away from
    // Idle.
    dropTransfer();
    m_offer.reset();
    setPhase(Phase::Idle, {});
    if (m_window) {
        // Not at once: this may run inside the window's own event.
        m_window->hide();
        m_window->deleteLater();
        // Clearing m_window lets scheduled checks run again and makes the next showWindow() build
        // a new window. The old one is remembered so the destructor can delete it if the event
        // loop has not done so yet.
        m_closingWindow = m_window;
        m_window = nullptr;
    }
}

void Updater::dropTransfer()
{
    // At once, not later: the reply must not write into a file that is about to go.
    delete m_fetch;
    m_fetch = nullptr;
    m_pending.reset();
}

void Updater::setPhase(Phase phase, Text message, Text detail)
{
    // All three are set before the signal, so a reader never sees a new phase with old texts.
    // Leaving out the detail clears the previous one.
    m_phase = phase;
    m_message = std::move(message);
    m_detail = std::move(detail);
    Q_EMIT changed();
}

void Updater::showWindow()
{
    if (!m_window) {
        if (!m_options.makeWindow)
            return;
        m_window = m_options.makeWindow(*this);
        // The factory may return null; the next call then tries again.
        if (m_window)
            m_window->show();
        return;
    }
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

std::optional<QDateTime> Updater::newestFeedSeen() const
{
    // The later of the time in memory and the one on disk wins. A missing, unreadable or malformed
    // file simply leaves the value in memory.
    std::optional<QDateTime> newest = m_newestFeed;
    QFile file(m_options.newestFeedPath);
    if (!m_options.newestFeedPath.isEmpty() && file.open(QIODevice::ReadOnly)) {
        const QDateTime stored =
            QDateTime::fromString(QString::fromLatin1(file.read(64)).trimmed(), Qt::ISODate);
        if (stored.isValid() && (!newest || stored > *newest))
            newest = stored;
    }
    return newest;
}

void Updater::rememberFeed(const QDateTime& published)
{
    const std::optional<QDateTime> newest = newestFeedSeen();
    // The mark only moves forward, and an equal time saves rewriting the file.
    if (newest && *newest >= published)
        return;
    m_newestFeed = published;
    if (m_options.newestFeedPath.isEmpty())
        return;
    // Not kept on disk is not fatal: this run still refuses older feeds.
    QDir().mkpath(QFileInfo(m_options.newestFeedPath).absolutePath());
    // ISO text holds whole seconds, the precision of a feed's time, so the value read back equals
    // the one written and the same feed is not taken for an older one.
    AtomicFile::write(m_options.newestFeedPath, published.toUTC().toString(Qt::ISODate).toLatin1() + '\n',
                      nullptr, AtomicFile::userFile);
}

QString Updater::downloadFolder() const
{
    if (!m_options.downloadFolder.isEmpty())
        return m_options.downloadFolder;
    // The platform may know no download folder; the home folder then stands in.
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return downloads.isEmpty() ? QDir::homePath() : downloads;
}

QWindow* Updater::window() const
{
    return m_window;
}

double Updater::progress() const
{
    // Guards the division and the access to m_offer. 250 of 1000 bytes gives 0.25.
    if (!progressKnown() || m_offer->size <= 0)
        return 0.0;
    return static_cast<double>(m_received) / static_cast<double>(m_offer->size);
}

bool Updater::hasReleaseNotes() const
{
    return m_offer && !m_offer->releaseNotes.isEmpty();
}

QString Updater::title() const
{
    return m_l10n.string(QStringLiteral("Software Update"));
}
QString Updater::downloadText() const
{
    return m_l10n.string(QStringLiteral("Download"));
}
QString Updater::releaseNotesText() const
{
    return m_l10n.string(QStringLiteral("Release Notes"));
}
QString Updater::showDownloadText() const
{
    return m_l10n.string(QStringLiteral("Show in Folder"));
}
QString Updater::closeText() const
{
    // Closing goes through dismiss(), which stops a running transfer, so the label says Cancel
    // while there is one.
    return busy() ? m_l10n.string(QStringLiteral("Cancel")) : m_l10n.string(QStringLiteral("Close"));
}
bool Updater::rightToLeft() const
{
    return m_l10n.isRightToLeft();
}
