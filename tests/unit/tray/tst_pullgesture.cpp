#include "l10n/l10n.h"
#include "manualclock.h"
#include "memorydefaults.h"
#include "recordingnotificationcenter.h"
#include "store/entrystore.h"
#include "store/preferences.h"
#include "tray/durationtexts.h"
#include "tray/pullgesture.h"

#include <QTest>

namespace {

// Records what the gesture asks of the windows, with one 1920x1080 screen and a bell in a bar at
// the top unless a test moves them.
class RecordingHost final : public PullGestureHost
{
public:
    QList<QRectF> screens{QRectF(0, 0, 1920, 1080)};
    std::optional<QRectF> bell = QRectF(1800, 2, 22, 22);
    std::optional<QRectF> bar = QRectF(0, 0, 1920, 26);
    bool panelVisible = false;
    // Tells the title prompt from the main panel while the panel is visible.
    bool panelHoldsTitle = false;

    QStringList calls;
    // Set from the first showing until the rope is discarded or retracted. Hiding leaves it set,
    // so a rope can exist without being visible.
    std::optional<Rope> rope;
    bool ropeVisible = false;
    std::optional<QRectF> ropeDisplay;
    PullDirection ropeDirection = PullDirection::Down;
    // The callback is kept, not run, so a test decides when the retraction ends and what happens
    // before that.
    std::function<void()> retractionDone;
    QList<std::optional<Entry>> presented;
    bool tracking = false;

    std::optional<QRectF> screenContaining(QPointF point) const override
    {
        // The first match wins. QRectF counts its edges as inside, so a point on the border of two
        // adjoining screens belongs to the one listed earlier.
        for (const QRectF& screen : screens) {
            if (screen.contains(point))
                return screen;
        }
        return std::nullopt;
    }
    std::optional<QRectF> bellRect() const override { return bell; }
    std::optional<QRectF> barRect() const override { return bar; }
    // The title prompt does not count as the main panel, which decides whether a click opens the
    // panel or only closes it.
    bool panelShowsMain() const override { return panelVisible && !panelHoldsTitle; }
    void hidePanel() override
    {
        // The call is recorded even if no panel is visible, so every accepted press on the bell
        // shows up as "hidePanel" in the expected lists.
        calls << QStringLiteral("hidePanel");
        panelVisible = false;
    }
    void presentPanel(const std::optional<Entry>& entry) override
    {
        // An entry asks for its title prompt; no entry means the main panel.
        calls << (entry ? QStringLiteral("presentTitle") : QStringLiteral("presentMain"));
        presented.append(entry);
        panelVisible = true;
        panelHoldsTitle = entry.has_value();
    }
    void refreshCountdownLabel() override { calls << QStringLiteral("refresh"); }
    void startTracking() override
    {
        calls << QStringLiteral("startTracking");
        tracking = true;
    }
    // Stopping is not recorded as a call; tests look at the flag instead.
    void stopTracking() override { tracking = false; }
    void showRope(const QRectF& display, const Rope& shown, PullDirection direction) override
    {
        // The rope is shown again as the pointer moves, so only the first showing is recorded. One
        // that was hidden and returns adds nothing, as it still exists.
        if (!rope)
            calls << QStringLiteral("makeRope");
        rope = shown;
        ropeVisible = true;
        ropeDisplay = display;
        ropeDirection = direction;
    }
    void hideRope() override { ropeVisible = false; }
    void discardRope() override
    {
        // Recorded only if there was a rope, so the call lists do not depend on whether the
        // gesture also discards when there is nothing to discard.
        if (rope)
            calls << QStringLiteral("discardRope");
        rope.reset();
        ropeVisible = false;
    }
    bool hasRope() const override { return rope.has_value(); }
    void retractRope(std::function<void()> done) override
    {
        calls << QStringLiteral("retract");
        retractionDone = std::move(done);
        // The rope is gone for the gesture as soon as the retraction starts, so a new press begins
        // without one.
        rope.reset();
        ropeVisible = false;
    }
};

using State = PullGesture::State;

// Lets the tables write steps and calls as braced literals and join them to the common beginnings
// with +.
QStringList list(std::initializer_list<const char*> items)
{
    QStringList result;
    for (const char* item : items)
        result.append(QString::fromUtf8(item));
    return result;
}

} // namespace

Q_DECLARE_METATYPE(PullGesture::State)

class TestPullGesture : public QObject
{
    Q_OBJECT

private:
    // The objects are declared in the order they depend on each other, so that on destruction the
    // gesture goes first and what it refers to goes last.
    MemoryDefaults m_defaults;
    RecordingNotificationCenter m_center;
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<L10n> m_l10n;
    ManualClock m_clock;
    std::unique_ptr<EntryStore> m_store;
    std::unique_ptr<DurationTexts> m_texts;
    RecordingHost m_host;
    std::unique_ptr<PullGesture> m_gesture;

    // Runs a little script of pointer events: "bell x y", "handle x y", "track x y", "alt x y",
    // "release x y", "held x y" / "up x y" (what the sampler sees), "wait seconds", "escape".
    void run(std::initializer_list<const char*> steps) { run(list(steps)); }
    void run(const QStringList& steps)
    {
        // An unknown verb fails the test, but QFAIL returns only from this function, so the
        // calling test runs on.
        for (const QString& step : steps) {
            const QStringList parts = step.split(QLatin1Char(' '));
            const QString verb = parts.at(0);
            // Steps without two coordinates, such as "wait 0.05" and "escape", get a null point
            // that their branches do not use.
            const QPointF at =
                parts.size() >= 3 ? QPointF(parts.at(1).toDouble(), parts.at(2).toDouble()) : QPointF();
            if (verb == QLatin1String("bell"))
                m_gesture->beginPull(false, at);
            else if (verb == QLatin1String("handle"))
                m_gesture->beginPull(true, at);
            else if (verb == QLatin1String("track"))
                m_gesture->trackPull(false, at);
            else if (verb == QLatin1String("alt"))
                m_gesture->trackPull(true, at);
            else if (verb == QLatin1String("release"))
                m_gesture->endPull(false, at);
            else if (verb == QLatin1String("held"))
                m_gesture->samplePointer({at, true, false});
            else if (verb == QLatin1String("up"))
                m_gesture->samplePointer({at, false, false});
            else if (verb == QLatin1String("wait"))
                m_clock.advance(parts.at(1).toDouble());
            else if (verb == QLatin1String("escape"))
                m_gesture->cancelPull();
            else
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }

private Q_SLOTS:
    void init()
    {
        // Cleared before the store is built, so that entries written by an earlier test are not
        // there for the new one.
        m_defaults.values.clear();
        m_center.pending.clear();
        // Each object is given ones made before it, so this order must be kept. The clock is not
        // reset, so tests must count from its current moment rather than a fixed start.
        m_preferences = std::make_unique<Preferences>(m_defaults);
        m_l10n = std::make_unique<L10n>(*m_preferences, QStringList{QStringLiteral("en-US")},
                                        QStringLiteral("en-US"));
        m_store = std::make_unique<EntryStore>(m_defaults, m_center, *m_l10n, m_clock);
        m_texts = std::make_unique<DurationTexts>(*m_l10n, m_clock);
        // Assigning keeps the object's address, which the gesture built next refers to, and puts
        // back the default screen, bell and bar.
        m_host = RecordingHost();
        m_gesture = std::make_unique<PullGesture>(m_host, *m_store, *m_texts, m_clock);
    }

    void transitions_data()
    {
        QTest::addColumn<bool>("panelOpen");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<State>("state");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QStringList>("calls");

        // A press on the panel's handle must not hide the panel it stands in; a press on the bell
        // hides it first.
        const QStringList pressed{QStringLiteral("startTracking")};
        const QStringList bellPressed{QStringLiteral("hidePanel"), QStringLiteral("startTracking")};

        QTest::newRow("press on the bell arms")
            << false << list({"bell 1811 12"}) << State::Armed << 0 << bellPressed;
        // 16.9 - 12 = 4.9 points keep the gesture armed, while exactly 5 in the next row start the
        // pull.
        QTest::newRow("4.9 points down stays armed")
            << false << list({"bell 1811 12", "track 1811 16.9"}) << State::Armed << 0 << bellPressed;
        QTest::newRow("5 points down pulls") << false << list({"bell 1811 12", "track 1811 17"})
                                             << State::Pulling << 0 << bellPressed + list({"makeRope"});
        // 15 - 12 = 3 points is under the threshold again. The rope is hidden but kept, so there
        // is no "discardRope" yet, and the next row shows no second "makeRope".
        QTest::newRow("back within 5 points goes slack")
            << false << list({"bell 1811 12", "track 1811 60", "track 1811 15"}) << State::Slack << 0
            << bellPressed + list({"makeRope"});
        QTest::newRow("slack pulled again")
            << false << list({"bell 1811 12", "track 1811 60", "track 1811 15", "track 1811 40"})
            << State::Pulling << 0 << bellPressed + list({"makeRope"});
        QTest::newRow("click opens the main panel")
            << false << list({"bell 1811 12", "release 1811 12"}) << State::Idle << 0
            << bellPressed + list({"presentMain"});
        // The press has already hidden the panel, so the gesture must remember that it was open;
        // otherwise the release would open it again.
        QTest::newRow("click on an open panel closes it")
            << true << list({"bell 1811 12", "release 1811 12"}) << State::Idle << 0 << bellPressed;
        QTest::newRow("pull and release makes a timer")
            << false << list({"bell 1811 12", "track 1811 112", "release 1811 112"}) << State::Idle << 1
            << bellPressed + list({"makeRope", "refresh", "retract"});
        // Slack is not a click: having once pulled, a release near the start neither makes a timer
        // nor opens the panel.
        QTest::newRow("slack release makes nothing")
            << false << list({"bell 1811 12", "track 1811 112", "track 1811 14", "release 1811 14"})
            << State::Idle << 0 << bellPressed + list({"makeRope", "discardRope"});
        QTest::newRow("escape while pulling makes nothing")
            << false << list({"bell 1811 12", "track 1811 112", "escape"}) << State::Idle << 0
            << bellPressed + list({"makeRope", "discardRope"});
        QTest::newRow("escape while armed")
            << false << list({"bell 1811 12", "escape"}) << State::Idle << 0 << bellPressed;
        // 311 points sideways and none down do not start a pull. The threshold looks at the
        // movement away from the bar, although the duration later uses the full length.
        QTest::newRow("sideways acts as a click")
            << false << list({"bell 1811 12", "track 1500 12", "release 1500 12"}) << State::Idle << 0
            << bellPressed + list({"presentMain"});
        QTest::newRow("upward acts as a click")
            << false << list({"bell 1811 12", "track 1811 2", "release 1811 0"}) << State::Idle << 0
            << bellPressed + list({"presentMain"});
        QTest::newRow("press outside every screen")
            << false << list({"bell 5000 12"}) << State::Idle << 0 << QStringList();
        // The sampler may not have seen the button go down yet, so an "up" 0.05 s after the press
        // is not believed, while one after 0.13 s is.
        QTest::newRow("release sampled within the grace is ignored")
            << false << list({"bell 1811 12", "wait 0.05", "up 1811 12"}) << State::Armed << 0 << bellPressed;
        QTest::newRow("release sampled after the grace ends the press")
            << false << list({"bell 1811 12", "wait 0.13", "up 1811 12"}) << State::Idle << 0
            << bellPressed + list({"presentMain"});
        QTest::newRow("held button keeps tracking")
            << false << list({"bell 1811 12", "wait 1", "held 1811 80"}) << State::Pulling << 0
            << bellPressed + list({"makeRope"});
        // The sampled release ends the pull at its own position, so a release event that never
        // arrives does not lose the timer.
        QTest::newRow("pull ended by the sampler")
            << false << list({"bell 1811 12", "held 1811 80", "wait 0.2", "up 1811 112"}) << State::Idle << 1
            << bellPressed + list({"makeRope", "refresh", "retract"});
        QTest::newRow("handle press leaves the panel open")
            << true << list({"handle 900 300", "release 900 300"}) << State::Idle << 0 << pressed;
        // 304 is 4 points from the press and leaves the panel alone; 305 makes 5 and hides it. The
        // panel goes before the rope appears.
        QTest::newRow("handle pull hides the panel once it pulls")
            << true << list({"handle 900 300", "track 900 304", "track 900 305", "track 900 340"})
            << State::Pulling << 0 << pressed + list({"hidePanel", "makeRope"});
    }

    void transitions()
    {
        QFETCH(bool, panelOpen);
        QFETCH(QStringList, steps);
        QFETCH(State, state);
        QFETCH(int, entries);
        QFETCH(QStringList, calls);

        m_host.panelVisible = panelOpen;
        run(steps);
        QCOMPARE(m_gesture->state(), state);
        QCOMPARE(m_store->items().size(), entries);
        QCOMPARE(m_host.calls, calls);
        // Two rules hold after every row: tracking runs exactly while the gesture is not idle, and
        // the rope is visible only while pulling.
        QCOMPARE(m_host.tracking, state != State::Idle);
        QCOMPARE(m_host.ropeVisible, state == State::Pulling);
    }

    void pullOfHundredPointsMakesTenMinuteTimer()
    {
        // The clock moves 0.5 s during the pull, so the due moment below shows that the ten
        // minutes count from the release, not from this press.
        const Moment pressedAt = m_clock.now();
        run({"bell 1811 12", "track 1811 60", "wait 0.5", "track 1811 112"});
        QVERIFY(m_host.rope);
        // The rope hangs from just below the bell (22 high at y 2), its knob clear of the countdown.
        QCOMPARE(m_host.rope->start, QPointF(1811, 31));
        QCOMPARE(m_host.rope->end, QPointF(1811, 112));
        QCOMPARE(m_host.rope->caption, QStringLiteral("In 10m"));
        run({"release 1811 112"});

        QCOMPARE(m_store->items().size(), 1);
        const Entry entry = m_store->items().constFirst();
        QCOMPARE(entry.title, QString());
        QCOMPARE(entry.duration, 600.0);
        QCOMPARE(entry.due, pressedAt + 0.5 + 600.0);
        // The timer is already saved before the prompt appears, so leaving the prompt cannot lose
        // it.
        QVERIFY(m_defaults.values.contains(PreferenceKeys::entries));
        // The prompt waits for the rope to snap back.
        QVERIFY(m_host.presented.isEmpty());
        // The gesture has handed over its callback but nothing has run it; calling it here stands
        // for the end of the animation.
        QVERIFY(m_host.retractionDone);
        m_host.retractionDone();
        QCOMPARE(m_host.presented.size(), 1);
        QCOMPARE(m_host.presented.constFirst()->id, entry.id);
    }

    void newerPressStopsThePrompt()
    {
        run({"bell 1811 12", "track 1811 112", "release 1811 112", "bell 1811 12"});
        // The callback belongs to the earlier pull. It must notice that a newer press has begun
        // and show no prompt over it, while the timer from that pull stays.
        m_host.retractionDone();
        QVERIFY(m_host.presented.isEmpty());
        QCOMPARE(m_store->items().size(), 1);
    }

    void releaseWithoutRopePresentsAtOnce()
    {
        // A release far below that no sample saw: the rope appears for the final state and retracts.
        run({"bell 1811 12", "release 1811 112"});
        // The release has to evaluate its own position first. If it relied on the last tracked
        // point, the gesture would still be armed and this would pass for a click.
        QVERIFY(m_host.calls.contains(QStringLiteral("retract")));
        QCOMPARE(m_store->items().size(), 1);
    }

    void curveThroughTrackPull_data()
    {
        QTest::addColumn<double>("dragScale");
        QTest::addColumn<bool>("alt");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("caption");

        // From the press at (1000, 10).
        QTest::newRow("100 straight down")
            << 1.0 << false << QPointF(1000, 110) << 600.0 << QStringLiteral("In 10m");
        QTest::newRow("72 down is five minutes")
            << 1.0 << false << QPointF(1000, 82) << 300.0 << QStringLiteral("In 5m");
        QTest::newRow("diagonal counts its length")
            << 1.0 << false << QPointF(1060, 90) << 600.0 << QStringLiteral("In 10m");
        // 100 / 2 = 50 points lead to 180 s, the whole minute nearest to about 208 s.
        QTest::newRow("alt halves the length")
            << 1.0 << true << QPointF(1000, 110) << 180.0 << QStringLiteral("In 3m");
        // 100 * 2 = 200 points lead to 3780 s, which is 63 minutes.
        QTest::newRow("sensitivity doubles it")
            << 2.0 << false << QPointF(1000, 110) << 3780.0 << QStringLiteral("In 1h 3m");
        QTest::newRow("just past the threshold")
            << 1.0 << false << QPointF(1000, 15) << 20.0 << QStringLiteral("In 20s");
    }

    void curveThroughTrackPull()
    {
        QFETCH(double, dragScale);
        QFETCH(bool, alt);
        QFETCH(QPointF, to);
        QFETCH(double, seconds);
        QFETCH(QString, caption);

        // The gesture was built in init() under the default scale, so the row with 2.0 shows that
        // the preference is read later, during the pull.
        m_preferences->setDragScale(dragScale);
        // Moved so that the press at x = 1000 falls on the bell, which now spans 990 to 1012.
        m_host.bell = QRectF(990, 2, 22, 22);
        m_gesture->beginPull(false, QPointF(1000, 10));
        m_gesture->trackPull(alt, to);
        QVERIFY(m_host.rope);
        QCOMPARE(m_host.rope->caption, caption);
        // The clock does not move during this test, so the deadline can be worked out from its
        // current moment. It is written in local time, as the rope shows it.
        QCOMPARE(m_host.rope->deadline,
                 QStringLiteral("At ") +
                     QLocale(QStringLiteral("en-US"))
                         .toString((m_clock.now() + seconds).toDateTime().toLocalTime().time(),
                                   QLocale::ShortFormat));
        // Alt is passed again because the release is measured anew; without it, the halved row
        // would store ten minutes instead of three.
        m_gesture->endPull(alt, to);
        QCOMPARE(m_store->items().constFirst().duration, seconds);
    }

    void altChangesAtTheNextSample()
    {
        run({"bell 1000 10"});
        m_gesture->samplePointer({QPointF(1000, 110), true, false});
        QCOMPARE(m_host.rope->caption, QStringLiteral("In 10m"));
        // The pointer is where it was and only the Alt state differs, so the caption must be
        // worked out at each sample and not only after a movement.
        m_gesture->samplePointer({QPointF(1000, 110), true, true});
        QCOMPARE(m_host.rope->caption, QStringLiteral("In 3m"));
    }

    void bottomTrayPullsUpward()
    {
        // Set before the press, since the direction is taken from where the bar lies on its
        // screen.
        m_host.bar = QRectF(0, 1054, 1920, 26);
        m_host.bell = QRectF(1800, 1056, 22, 22);
        run({"bell 1811 1066", "track 1811 1166"});
        // 100 points downward lead away from a bar at the top but not from this one, so the
        // gesture stays armed.
        QCOMPARE(m_gesture->state(), State::Armed);
        QCOMPARE(m_gesture->direction(), PullDirection::Up);
        // With the bar below, the anchor is on the bar's upper edge, y = 1054, instead of its
        // lower one.
        QCOMPARE(*m_gesture->anchor(), QPointF(1811, 1054));
        run({"track 1811 966"});
        QCOMPARE(m_gesture->state(), State::Pulling);
        QCOMPARE(m_host.ropeDirection, PullDirection::Up);
        QCOMPARE(m_host.rope->caption, QStringLiteral("In 10m"));
        run({"release 1811 966"});
        QCOMPARE(m_store->items().constFirst().duration, 600.0);
    }

    void anchor_data()
    {
        QTest::addColumn<QPointF>("press");
        QTest::addColumn<QPointF>("anchor");

        // Bell (1800, 2, 22, 22) in a bar 26 high.
        QTest::newRow("on the bell: its middle") << QPointF(1803, 20) << QPointF(1811, 26);
        // Half a point outside the bell still counts as a press on it, so the panel does not shift
        // for a slightly missed click.
        QTest::newRow("just off the bell: still its middle") << QPointF(1799.5, 12) << QPointF(1811, 26);
        // Far from the bell, x comes from the press itself; y is the bar's lower edge, 26, in each
        // row.
        QTest::newRow("away from the bell: the press") << QPointF(1700, 12) << QPointF(1700, 26);
    }

    void anchor()
    {
        QFETCH(QPointF, press);
        QFETCH(QPointF, anchor);
        m_gesture->beginPull(false, press);
        QCOMPARE(*m_gesture->anchor(), anchor);
        QCOMPARE(*m_gesture->display(), QRectF(0, 0, 1920, 1080));
    }

    void handlePressKeepsAnchorAndUsesItsScreen()
    {
        m_host.screens.append(QRectF(1920, 0, 1280, 1024));
        // This click sets the anchor that the handle press after it has to leave alone.
        run({"bell 1811 12", "release 1811 12"});
        run({"handle 2400 300", "track 2400 400"});
        QCOMPARE(*m_gesture->anchor(), QPointF(1811, 26));
        // The display does change with the handle press, to the screen holding x = 2400; the
        // rope's start below is therefore 2400 - 1920 = 480.
        QCOMPARE(*m_gesture->display(), QRectF(1920, 0, 1280, 1024));
        // The rope is drawn in the coordinates of the press's screen.
        QCOMPARE(m_host.rope->start, QPointF(480, 300));
        QCOMPARE(*m_host.ropeDisplay, QRectF(1920, 0, 1280, 1024));
    }

    void gestureNumberGrowsAtEveryPress()
    {
        run({"bell 1811 12", "bell 5000 5000", "handle 100 100"});
        // A press outside every screen starts nothing but is still counted, as is one on the
        // handle.
        QCOMPARE(m_gesture->gestureNumber(), 3);
    }

    void samplingWithoutPressStops()
    {
        // Switched on by hand to imitate tracking left running while no button press is known; the
        // first sample must switch it off and not begin a pull.
        m_host.tracking = true;
        m_gesture->samplePointer({QPointF(10, 10), true, false});
        QVERIFY(!m_host.tracking);
        QCOMPARE(m_gesture->state(), State::Idle);
    }

    void promptReplacedByMainPanelKeepsTimer()
    {
        run({"bell 1811 12", "track 1811 112", "release 1811 112"});
        m_host.retractionDone();
        // The prompt is now on screen, so the panel is visible without showing the main view.
        QVERIFY(m_host.panelHoldsTitle);
        // The prompt does not count as an open panel: the click opens the main panel.
        run({"bell 1811 12", "release 1811 12"});
        QCOMPARE(m_host.calls.last(), QStringLiteral("presentMain"));
        QCOMPARE(m_store->items().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPullGesture)
#include "tst_pullgesture.moc"
