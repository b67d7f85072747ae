/*
 * Drives the reminder panel and its quick-title prompt as a user would, in an offscreen window,
 * and compares the outcome with the store, the preferences and the properties of the items on
 * screen. Each test gets a fresh PanelHarness, seeds its entries, preferences and services, opens
 * the panel and then finds items by object name to click or type into. Time comes from the
 * harness's clock, which the tests advance by hand. Changes that arrive on a later frame or
 * event-loop turn are awaited with settle or a QTRY macro. Services and local objects the panel
 * uses are put in place before it is opened.
 */
#include "glassprovider.h"
#include "l10n/applanguage.h"
#include "memoryreminders.h"
#include "navigation.h"
#include "newreminderform.h"
#include "panelharness.h"
#include "reminderlistmodel.h"
#include "reminderupdates.h"
#include "store/notificationids.h"
#include "store/titletext.h"
#include "theme.h"
#include "updatessection.h"
#include "xdgautostart.h"

#include <QAccessible>
#include <QPainter>
#include <QPointer>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtTest>
#include <private/qfont_p.h>

using namespace Qt::StringLiterals;

// An Entry held by a test is a copy from the moment it was added. Its id stays good for finding
// the card, but its present title or state has to be read again through h->store.entry.
class PanelTest : public QObject
{
    Q_OBJECT

public:
    // Qt Test calls initMain before it creates the application object. The platform and the Qt
    // Quick backend are chosen from these variables at start-up, so setting them in init would be
    // too late.
    static void initMain()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_QUICK_BACKEND", "software");
    }

private:
    std::unique_ptr<PanelHarness> h;
    // Kept as a member because a failing QVERIFY returns from the test at once. A local engine
    // would then be destroyed while its items are still in the harness's window.
    std::unique_ptr<QQmlEngine> m_engine; // the anchored panel's, when a test plays its part

    // The entry is due sixty seconds ago whatever its duration, and completeExpired then marks it
    // completed. The returned copy was taken before that call, so it still reads as not completed.
    Entry addExpired(const QString& title, double duration)
    {
        const Entry entry = h->store.add(title, duration, h->clock.now() + -60.0);
        h->store.completeExpired();
        return entry;
    }

    // The object name carries the entry's id, so a lookup does not depend on the order or titles
    // of the cards. A deleted entry's card is expected to give null.
    QQuickItem* cardFor(const Entry& entry) const
    {
        return h->find(QStringLiteral("card-") + entry.idText());
    }

    // Names such as "cardHeader" occur in one card after another, so the search starts inside the
    // entry's own card. findChild follows QObject parents, which in Qt Quick can differ from the
    // visual ones; the harness's search is tried when it finds nothing. The result is null when
    // the card or the item is absent.
    QQuickItem* inCard(const Entry& entry, const char* name) const
    {
        QQuickItem* card = cardFor(entry);
        if (!card)
            return nullptr;
        if (auto* item = card->findChild<QQuickItem*>(QString::fromLatin1(name)))
            return item;
        return PanelHarness::findIn(card, QString::fromLatin1(name));
    }

    // A missing item gives a text such as "<no cardTitle>", so the comparison fails with the name
    // of what was absent instead of reading through a null pointer.
    QString cardText(const Entry& entry, const char* name) const
    {
        QQuickItem* item = inCard(entry, name);
        return item ? item->property("text").toString() : QStringLiteral("<no %1>").arg(QLatin1String(name));
    }

    // Read through the model's navigation property, the object the QML sees, so it tells the page
    // in use and not merely what the header says.
    Navigation::Page page() const { return h->model()->property("navigation").value<Navigation*>()->page(); }

private Q_SLOTS:
    void init()
    {
        // Any QML warning (a broken binding, a missing property) fails the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        // init runs before each data row too, so a row starts with its own store, clock,
        // preferences and window, and nothing one row adds can be seen by the next.
        h = std::make_unique<PanelHarness>();
    }

    // Runs after a failed test as well. The missing-key handler is dropped first because it holds
    // a reference to a local of the test that set it. The harness goes before the engine, since
    // its window may still hold items which that engine made.
    void cleanup()
    {
        L10n::setMissingKeyHandler({});
        h.reset();
        m_engine.reset();
    }

    // Three languages by two appearances make six rows. The empty language code follows the system
    // and is named "system" in the row's tag, Arabic brings the right-to-left layout and zh-Hans a
    // different script.
    void everyPageLoads_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("appearance");
        for (const char* language : {"", "ar", "zh-Hans"}) {
            for (const char* appearance : {"light", "dark"})
                QTest::addRow("%s-%s", *language ? language : "system", appearance)
                    << QString::fromLatin1(language) << QString::fromLatin1(appearance);
        }
    }

    // The self-test: every page and the prompt load and lay out without a warning.
    void everyPageLoads()
    {
        QFETCH(QString, language);
        QFETCH(QString, appearance);
        h->preferences.setUiLanguage(language);
        h->preferences.setAppearance(appearance);
        // One running entry with a title and one expired entry without, so both kinds of card and
        // the text for an empty title are laid out.
        h->store.add(QStringLiteral("Tea"), 300);
        addExpired(QString(), 900);
        QVERIFY(h->openPanel());
        QCOMPARE(h->content->implicitWidth(), 390.0);
        QVERIFY(h->click(QStringLiteral("newReminderButton")));
        QVERIFY(h->click(QStringLiteral("settingsButton")));
        QCOMPARE(page(), Navigation::Page::Settings);
        QVERIFY(h->click(QStringLiteral("tipsButton")));
        QCOMPARE(page(), Navigation::Page::Tips);
        QCOMPARE(h->content->property("mirrored").toBool(), language == u"ar");

        // The panel goes before the prompt takes its place in the same window. openQuickTitle
        // leaves the prompt in h->content, which is why the width read next is 342 and no longer
        // 390.
        delete h->content;
        QVERIFY(h->openQuickTitle(h->store.items().first(), [](std::optional<QString>) {}));
        QCOMPARE(h->content->implicitWidth(), 342.0);
    }

    // The anchored panel's way in: its own engine, parentless items that it places itself.
    void contentForTheAnchoredPanel()
    {
        h->makeViews();
        m_engine = std::make_unique<QQmlEngine>();
        QQmlEngine& engine = *m_engine;
        PanelContent& content = *h->views;
        // makePanel hands over an item without a visual parent. The caller places it in a window
        // and deletes it, as this test does by hand.
        QQuickItem* panel = content.makePanel(engine, {});
        QVERIFY(panel);
        QVERIFY(!panel->parentItem());
        // The harness's find, text and key helpers work on h->content and h->window, so an item
        // made outside openPanel has to be registered here and put into the window before they can
        // be used.
        h->content = panel;
        panel->setParentItem(h->window.contentItem());
        QVERIFY(h->show());
        QCOMPARE(h->text(QStringLiteral("headerTitle")), QStringLiteral("Brisvale Reminder"));
        QCOMPARE(page(), Navigation::Page::Reminders);
        delete panel;

        // The bell's menu opens it on a page: the settings, or the reminders with the form open.
        h->content = content.makePanel(engine, {}, PanelPage::Settings);
        QVERIFY(h->content);
        QCOMPARE(page(), Navigation::Page::Settings);
        delete h->content;
        h->content = content.makePanel(engine, {}, PanelPage::NewReminder);
        QVERIFY(h->content);
        QCOMPARE(page(), Navigation::Page::Reminders);
        // The reminders page alone would not tell this opening from the ordinary one, so the
        // form's open property is checked as well.
        QVERIFY(h->model()->property("form").value<QObject*>()->property("open").toBool());
        delete h->content;
        h->content = nullptr;

        const Entry entry = h->store.add(QString(), 300);
        QList<std::optional<QString>> calls;
        QQuickItem* prompt = content.makeQuickTitle(
            engine, entry, [&calls](const std::optional<QString>& title) { calls.append(title); });
        QVERIFY(prompt);
        h->content = prompt;
        prompt->setParentItem(h->window.contentItem());
        QVERIFY(h->show());
        QTRY_VERIFY(h->find(QStringLiteral("titleField"))->hasActiveFocus());
        h->key(Qt::Key_Escape);
        // Escape on an untouched field answers once, with nullopt: no title was given, which is
        // different from an empty title.
        QCOMPARE(calls, (QList<std::optional<QString>>{std::nullopt}));
        delete prompt;
        h->content = nullptr;
    }

    // A closed panel gives its fonts back; the next opening makes them again and draws the same,
    // and a font still held elsewhere (the tray's countdown) keeps drawing.
    void closedPanelGivesItsFontsBack()
    {
        h->preferences.setUiLanguage(QStringLiteral("zh-Hans"));
        h->store.add(QStringLiteral("茶"), 300);
        const QFont held(QStringLiteral("Noto Sans"), 13);
        // Draws the same short text into an image of fixed size, so two calls can be compared
        // pixel by pixel. The font object is the one made above, captured by reference and held
        // throughout the test.
        auto drawWithHeld = [&held] {
            QImage image(80, 24, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setFont(held);
            painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("1h 5m"));
            return image;
        };
        const QImage heldBefore = drawWithHeld();
        // The views are made before the panel opens so that the release delay can be set on them.
        // At zero the fonts go on a coming event-loop turn and the test need not wait out the
        // usual delay.
        h->makeViews();
        h->views->setFontReleaseDelay(std::chrono::milliseconds(0));
        QVERIFY(h->openPanel());
        h->settle(); // the first control takes the focus a turn after opening
        const QImage first = h->window.grabWindow();

        delete h->content;
        h->content = nullptr;
        // Reads Qt's private font cache, for which the private header is included. The release
        // happens after the deletion, hence the retry.
        QTRY_VERIFY(QFontCache::instance()->engineCache.isEmpty());

        QCOMPARE(drawWithHeld(), heldBefore);
        QVERIFY(h->openPanel());
        h->settle();
        // The whole window is compared, including the focus ring. Both openings are settled before
        // the grab, because a picture taken before the focus arrives would differ from one taken
        // after it.
        QCOMPARE(h->window.grabWindow(), first);
    }

    // A row lists the buttons pressed in order and the state they must end in. The footer's
    // settings button reads "Back" on the settings page and "Settings" on the reminders and tips
    // pages, so its text follows the page and not the number of presses.
    void navigation_data()
    {
        QTest::addColumn<QStringList>("presses");
        QTest::addColumn<Navigation::Page>("page");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("footerText");
        QTest::addColumn<bool>("backShown");
        QTest::addRow("opening") << QStringList{} << Navigation::Page::Reminders << u"Brisvale Reminder"_s
                                 << u"Settings"_s << false;
        QTest::addRow("settings") << QStringList{u"settingsButton"_s} << Navigation::Page::Settings
                                  << u"Settings"_s << u"Back"_s << true;
        QTest::addRow("settings, back in the footer")
            << QStringList{u"settingsButton"_s, u"settingsButton"_s} << Navigation::Page::Reminders
            << u"Brisvale Reminder"_s << u"Settings"_s << false;
        QTest::addRow("settings, header back")
            << QStringList{u"settingsButton"_s, u"backButton"_s} << Navigation::Page::Reminders
            << u"Brisvale Reminder"_s << u"Settings"_s << false;
        QTest::addRow("tips") << QStringList{u"tipsButton"_s} << Navigation::Page::Tips
                              << u"Keyboard & gestures"_s << u"Settings"_s << true;
        // The tips button is a toggle: a second press returns to the reminders.
        QTest::addRow("tips twice") << QStringList{u"tipsButton"_s, u"tipsButton"_s}
                                    << Navigation::Page::Reminders << u"Brisvale Reminder"_s << u"Settings"_s
                                    << false;
        QTest::addRow("tips, then settings")
            << QStringList{u"tipsButton"_s, u"settingsButton"_s} << Navigation::Page::Settings
            << u"Settings"_s << u"Back"_s << true;
        // Going from settings straight to tips turns the footer button back to "Settings", since
        // pressing it there would open that page again.
        QTest::addRow("settings, then tips")
            << QStringList{u"settingsButton"_s, u"tipsButton"_s} << Navigation::Page::Tips
            << u"Keyboard & gestures"_s << u"Settings"_s << true;
        QTest::addRow("tips, header back")
            << QStringList{u"tipsButton"_s, u"backButton"_s} << Navigation::Page::Reminders
            << u"Brisvale Reminder"_s << u"Settings"_s << false;
    }

    void navigation()
    {
        QFETCH(QStringList, presses);
        QFETCH(Navigation::Page, page);
        QFETCH(QString, title);
        QFETCH(QString, footerText);
        QFETCH(bool, backShown);
        QVERIFY(h->openPanel());
        for (const QString& button : presses)
            QVERIFY2(h->click(button), qPrintable(button));
        // The fetched local named page hides the method of the same name, so the method has to be
        // called through this.
        QCOMPARE(this->page(), page);
        QCOMPARE(h->text(QStringLiteral("headerTitle")), title);
        QCOMPARE(h->text(QStringLiteral("settingsButton")), footerText);
        QCOMPARE(PanelHarness::shown(h->find(QStringLiteral("backButton"))), backShown);
    }

    void openingSettingsClosesTheFormAndKeepsItsTitle()
    {
        QVERIFY(h->openPanel());
        QVERIFY(h->click(QStringLiteral("newReminderButton")));
        QVERIFY(h->click(QStringLiteral("reminderTitleField")));
        h->type(QStringLiteral("Call Mo"));
        QVERIFY(h->click(QStringLiteral("settingsButton")));
        // The same button twice: the first press opens the settings, the second is its "Back". The
        // form is closed by the trip but keeps the unsaved title, whereas saving clears it.
        QVERIFY(h->click(QStringLiteral("settingsButton")));
        QCOMPARE(page(), Navigation::Page::Reminders);
        QVERIFY(!PanelHarness::shown(h->find(QStringLiteral("reminderTitleField"))));
        QVERIFY(h->click(QStringLiteral("newReminderButton")));
        QCOMPARE(h->text(QStringLiteral("reminderTitleField")), QStringLiteral("Call Mo"));
    }

    void quickStart_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("label");
        QTest::addRow("5 min") << 300 << u"5 min"_s;
        QTest::addRow("15 min") << 900 << u"15 min"_s;
        QTest::addRow("1 hour") << 3600 << u"1 hour"_s;
    }

    void quickStart()
    {
        QFETCH(int, seconds);
        QFETCH(QString, label);
        QVERIFY(h->openPanel());
        // The button's name is built from the seconds, so the 15 min row looks for quickStart900.
        const QString button = QStringLiteral("quickStart%1").arg(seconds);
        QCOMPARE(h->text(button), label);
        QVERIFY(h->click(button));
        QCOMPARE(h->store.items().size(), 1);
        const Entry entry = h->store.items().first();
        QCOMPARE(entry.title, QString());
        QCOMPARE(entry.duration, double(seconds));
        // An exact comparison: the harness's clock does not move between the click and this line,
        // so due is now plus the row's seconds.
        QCOMPARE(entry.due, h->clock.now() + seconds);
        // The list lays its new card out on one of the next frames.
        QTRY_VERIFY(PanelHarness::shown(cardFor(entry)));
        QCOMPARE(h->text(QStringLiteral("activeCount")), QStringLiteral("1"));
        QCOMPARE(h->text(QStringLiteral("summaryText")), QStringLiteral("On track"));
    }

    void formSavesWithTheTypedTitleAndCloses()
    {
        QVERIFY(h->openPanel());
        QVERIFY(h->click(QStringLiteral("newReminderButton")));
        QCOMPARE(h->text(QStringLiteral("newReminderButton")), QStringLiteral("Cancel"));
        auto* form = h->model()->property("form").value<NewReminderForm*>();
        // Opened at 14:20, the deadline reads 15:20 on the same day.
        QCOMPARE(form->hour(), 15);
        QCOMPARE(form->minute(), 20);
        QVERIFY(h->click(QStringLiteral("reminderTitleField")));
        h->type(QStringLiteral("  Dentist "));
        h->key(Qt::Key_Return);
        // Return in the title field does not save the form; the store is still empty until the
        // save button is clicked.
        QCOMPARE(h->store.items().size(), 0);
        // The deadline was fixed when the form opened, an hour ahead. After 100 seconds the
        // remaining time is 3600 - 100 = 3500, and that is also the stored duration.
        h->clock.advance(100);
        QVERIFY(h->click(QStringLiteral("saveReminderButton")));
        QCOMPARE(h->store.items().size(), 1);
        const Entry entry = h->store.items().first();
        // The form passes the title on as typed, with its spaces. Trimming is seen in the rename
        // path, not here.
        QCOMPARE(entry.title, QStringLiteral("  Dentist "));
        QCOMPARE(entry.due, h->clock.now() + 3500.0);
        QCOMPARE(entry.duration, 3500.0);
        QVERIFY(!form->isOpen());
        QVERIFY(!PanelHarness::shown(h->find(QStringLiteral("reminderTitleField"))));
        QCOMPARE(form->title(), QString());
        QCOMPARE(h->text(QStringLiteral("newReminderButton")), QStringLiteral("New reminder"));
    }

    // The form's chip under its title: the deadline follows it, and removing it gives the deadline back.
    void formShowsATypedTimeAsAChip()
    {
        QVERIFY(h->openPanel());
        QVERIFY(h->click(QStringLiteral("newReminderButton")));
        auto* form = h->model()->property("form").value<NewReminderForm*>();
        QVERIFY(h->click(QStringLiteral("reminderTitleField")));
        QVERIFY(!PanelHarness::shown(h->find(QStringLiteral("reminderTimeChip"))));
        h->type(QStringLiteral("call mom at 18:30"));
        QVERIFY(PanelHarness::shown(h->find(QStringLiteral("reminderTimeChip"))));
        // The chip's inner items are looked up from the chip itself. The text is in the 24-hour
        // style of the harness's default language, unlike the "6:30 PM" of a US English one.
        QCOMPARE(
            PanelHarness::findIn(h->find(QStringLiteral("reminderTimeChip")), QStringLiteral("timeChipText"))
                ->property("text")
                .toString(),
            QStringLiteral("At 18:30"));
        QCOMPARE(form->hour(), 18);
        QCOMPARE(form->minute(), 30);
        QVERIFY(h->click(PanelHarness::findIn(h->find(QStringLiteral("reminderTimeChip")),
                                              QStringLiteral("timeChipRemove"))));
        QVERIFY(!PanelHarness::shown(h->find(QStringLiteral("reminderTimeChip"))));
        // The removal returns to the time offered at opening, 15:20, and does not leave the typed
        // 18:30 in the steppers.
        QCOMPARE(form->hour(), 15);
        QCOMPARE(form->minute(), 20);
        // The pointer leaves the button, so no tip of it waits for the next test.
        QTest::mouseMove(&h->window, QPoint(2, 2));
    }

    void formDoesNothingOnceTheDeadlinePassed()
    {
        QVERIFY(h->openPanel());
        QVERIFY(h->click(QStringLiteral("newReminderButton")));
        auto* save = h->find(QStringLiteral("saveReminderButton"));
        QVERIFY(save->isEnabled());
        // Exactly the offered hour passes, so the deadline equals now. That boundary already
        // counts as passed.
        h->clock.advance(3600);
        auto* form = h->model()->property("form").value<NewReminderForm*>();
        // Called directly, without the button, to show that save itself refuses and keeps the form
        // open. The button's disabled state is a second barrier, checked below after the panel has
        // settled.
        form->save();
        QCOMPARE(h->store.items().size(), 0);
        QVERIFY(form->isOpen());
        h->settle();
        QVERIFY(!save->isEnabled());
        QVERIFY(h->click(save));
        QCOMPARE(h->store.items().size(), 0);
    }

    void deadlineNeverGoesBeforeNow()
    {
        QVERIFY(h->openPanel());
        QVERIFY(h->click(QStringLiteral("newReminderButton")));
        auto* form = h->model()->property("form").value<NewReminderForm*>();
        QVERIFY(!h->find(QStringLiteral("previousDayButton"))->isEnabled());
        // 9:00 is past at 14:20, so the deadline is held at now instead of going back. A deadline
        // equal to now cannot be saved.
        form->setHour(9);
        QCOMPARE(form->due(), h->clock.now());
        QVERIFY(!form->canSave());
        QVERIFY(h->click(QStringLiteral("nextDayButton")));
        // The next day is counted from the held deadline, so it is 14:20 tomorrow, 86400 seconds
        // on, and not the 9:00 that was asked for.
        QCOMPARE(form->due(), h->clock.now() + 86400.0);
        QVERIFY(form->canSave());
    }

    // The steppers' arrows wrap round at the ends of the hour and the minute and keep the date.
    void deadlineSteppersWrapRound()
    {
        QVERIFY(h->openPanel());
        QVERIFY(h->click(QStringLiteral("newReminderButton")));
        auto* form = h->model()->property("form").value<NewReminderForm*>();
        // The day is moved on first. On the opening day, hour 0 or hour 23 turned over to 0 would
        // lie in the past and be held at now, which would hide the wrapping.
        QVERIFY(h->click(QStringLiteral("nextDayButton")));
        form->setHour(23);
        form->setMinute(0);
        const QDate date = form->due().toDateTime().toLocalTime().date();
        // Both steppers have arrows with the same names, so the search begins inside the stepper
        // that is named.
        auto arrow = [this](const char* stepper, const char* direction) {
            return PanelHarness::findIn(h->find(QString::fromLatin1(stepper)),
                                        QString::fromLatin1(direction));
        };
        // 23 steps up to 0 without carrying into the date. Likewise minute 0 steps down to 59
        // below and the hour stays 0.
        QVERIFY(h->click(arrow("hourStepper", "stepUp")));
        QCOMPARE(form->hour(), 0);
        QVERIFY(h->click(arrow("minuteStepper", "stepDown")));
        QCOMPARE(form->minute(), 59);
        QCOMPARE(form->hour(), 0);
        QCOMPARE(form->due().toDateTime().toLocalTime().date(), date);
        QCOMPARE(h->text(QStringLiteral("deadlineDate")), form->dateText());
    }

    // Digits typed into a focused stepper set its value; the arrow keys still step.
    void typedDigitsSetTheDeadline()
    {
        // French uses a 24-hour clock, so the digits 1 and 5 are hour 15 as they stand, with no
        // day period involved.
        h->preferences.setUiLanguage(u"fr"_s);
        QVERIFY(h->openPanel());
        QVERIFY(h->click(QStringLiteral("newReminderButton")));
        auto* form = h->model()->property("form").value<NewReminderForm*>();
        QVERIFY(h->click(QStringLiteral("nextDayButton")));
        QQuickItem* hour = h->find(QStringLiteral("hourStepper"));
        QQuickItem* minute = h->find(QStringLiteral("minuteStepper"));
        hour->forceActiveFocus();
        h->type(u"15"_s);
        QCOMPARE(form->hour(), 15);
        // A step starts from the typed value: 15 becomes 16.
        h->key(Qt::Key_Up);
        QCOMPARE(form->hour(), 16);
        minute->forceActiveFocus();
        // The leading zero is accepted and the 7 completes it. The value is 7 while the box shows
        // two digits.
        h->type(u"07"_s);
        QCOMPARE(form->minute(), 7);
        QCOMPARE(minute->property("displayText").toString(), u"07"_s);
        // Back in the hour box, typing starts a new value.
        hour->forceActiveFocus();
        h->type(u"9"_s);
        QCOMPARE(form->hour(), 9);
    }

    // On a short screen the page and the list scroll: every control Tab reaches is scrolled into
    // view, within the list and within the page.
    void tabKeepsTheFocusInView()
    {
        QList<Entry> entries;
        // Due times rise from 300 to 780 seconds in steps of 60, so the cards are shown in the
        // same order as this list and an index here is also a position on screen.
        for (int i = 0; i < 9; ++i)
            entries.append(h->store.add(u"Card %1"_s.arg(i), 300 + 60 * i));
        QVERIFY(h->openPanel());
        // A height of 420 is too small for nine cards. The check on contentHeight below makes sure
        // that the page really has to scroll, as otherwise the test would pass without testing
        // anything.
        h->content->setHeight(420);
        h->window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&h->window));
        QQuickItem* page = h->find(QStringLiteral("pageArea"));
        QQuickItem* list = h->find(QStringLiteral("reminderList"));
        QVERIFY(page && list);
        QVERIFY(page->height() < page->property("contentHeight").toReal());
        // Maps the item into the area's coordinates and compares top and bottom edges. The half
        // point on either side allows for fractional positions and rounding.
        auto inside = [](QQuickItem* item, QQuickItem* area) {
            const QRectF r = item->mapRectToItem(area, QRectF(QPointF(0, 0), item->size()));
            return r.top() >= -0.5 && r.bottom() <= area->height() + 0.5;
        };
        int inList = 0;
        // Sixty Tabs are a fixed number, not a count of the controls, so the focus may come round
        // to the start again. Items outside the page or taller than it are passed over.
        for (int tab = 0; tab < 60; ++tab) {
            h->key(Qt::Key_Tab);
            QQuickItem* focused = h->window.activeFocusItem();
            QVERIFY(focused);
            // The header and the footer always show; what is inside the page must be scrolled to.
            if (!page->isAncestorOf(focused) || focused->height() > page->height())
                continue;
            QVERIFY2(inside(focused, page), qPrintable(focused->objectName()));
            if (list->isAncestorOf(focused)) {
                ++inList;
                QVERIFY2(inside(focused, list), qPrintable(focused->objectName()));
            }
        }
        // Without this lower bound a list that Tab skips altogether would pass, since the checks
        // in the loop would not run for it.
        QVERIFY(inList >= 5);

        // Down and Up go from card to card, each shown; Return opens the focused one.
        inCard(entries.first(), "cardHeader")->forceActiveFocus(Qt::TabFocusReason);
        // The focus starts on card 0, and eight Downs bring it to card 8. A single Up then lands
        // on card 7, which is the one Return opens.
        for (int i = 1; i < entries.size(); ++i) {
            h->key(Qt::Key_Down);
            QQuickItem* header = inCard(entries.at(i), "cardHeader");
            QVERIFY(header && header->hasActiveFocus());
            QVERIFY(inside(header, list) && inside(header, page));
        }
        h->key(Qt::Key_Up);
        QVERIFY(inCard(entries.at(7), "cardHeader")->hasActiveFocus());
        h->key(Qt::Key_Return);
        QTRY_VERIFY(PanelHarness::shown(inCard(entries.at(7), "dueText")));
    }

    // A first opening may give the focus to the first control while the page area has no height
    // yet: the scroll that showed it then does not stay once the area has its height.
    void aScrollForAPassingHeightDoesNotStay()
    {
        for (const QString& title : {u"tea"_s, u"stand up"_s, u"Standup"_s})
            h->store.add(title, 600);
        QVERIFY(h->openPanel());
        h->settle();
        QQuickItem* page = h->find(QStringLiteral("pageArea"));
        QQuickItem* button = h->find(QStringLiteral("newReminderButton"));
        QVERIFY(page && button);
        // natural minus pageHeight is the space taken by everything but the page, so setting that
        // height leaves the page area with exactly none. The comparison with 0.0 confirms it.
        const qreal natural = h->content->implicitHeight();
        const qreal pageHeight = page->property("contentHeight").toReal();
        // The focus is parked outside the page first, so giving it to the button afterwards is a
        // real change and causes the scroll under test.
        h->find(QStringLiteral("settingsButton"))->forceActiveFocus();
        h->content->setHeight(natural - pageHeight);
        QCOMPARE(page->height(), 0.0);
        button->forceActiveFocus();
        QVERIFY(page->property("contentY").toReal() > 0);
        // Then the screen's height: the page a little taller than its area, which scrolls.
        h->content->setHeight(natural - 40);
        // The page still overflows by 40 here, yet the button fits without scrolling, so the
        // position must return to the top and not stay where the zero height had pushed it.
        QCOMPARE(page->property("contentY").toReal(), 0.0);

        // A scroll the control still needs at the new height stays, as small as it can be.
        h->find(QStringLiteral("settingsButton"))->forceActiveFocus();
        h->content->setHeight(natural - pageHeight);
        button->forceActiveFocus();
        // The button's bottom edge in the page's content: where it is seen now plus how far the
        // page is scrolled. Seen at 30 with contentY at 100, it would be at 130.
        const qreal bottomInPage =
            button->mapRectToItem(page, QRectF(QPointF(0, 0), button->size())).bottom() +
            page->property("contentY").toReal();
        // Leaves an area ten points shorter than the button's bottom edge, so at the top of the
        // page the button would be cut off by ten.
        h->content->setHeight(natural - pageHeight + bottomInPage - 10);
        const QRectF now = button->mapRectToItem(page, QRectF(QPointF(0, 0), button->size()));
        QVERIFY(now.top() >= 0 && now.bottom() <= page->height());
        // The smallest scroll that shows the button with a margin of four below it: ten points of
        // overhang plus four, so contentY is 14.
        QCOMPARE(now.bottom(), page->height() - 4);
    }

    // The appearance menu by keyboard: it opens on the chosen row, the arrows move, Return
    // chooses and gives the focus back to the button, Tab closes it.
    void appearanceMenuByKeyboard()
    {
        QVERIFY(h->openPanel());
        // An item has active focus when its window is active too, so the window is activated
        // before the focus checks.
        h->window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&h->window));
        QQuickItem* button = h->find(QStringLiteral("appearanceButton"));
        button->forceActiveFocus(Qt::TabFocusReason);
        h->key(Qt::Key_Return);
        QTRY_VERIFY(h->find(QStringLiteral("appearanceMenu")));
        // No appearance has been stored in this test, so the menu opens on "automatic". One Down
        // from there is "light".
        QTRY_VERIFY(h->find(QStringLiteral("appearance-automatic"))->hasActiveFocus());
        h->key(Qt::Key_Down);
        QQuickItem* light = h->find(QStringLiteral("appearance-light"));
        QVERIFY(light->hasActiveFocus());
        h->key(Qt::Key_Return);
        // The closed menu is gone from the item tree, not just hidden, so find returns null.
        // Closing may take a few frames, hence the retry.
        QTRY_VERIFY(!h->find(QStringLiteral("appearanceMenu")));
        QCOMPARE(h->model()->property("theme").value<QObject*>()->property("appearance").toString(),
                 u"light"_s);
        QVERIFY(button->hasActiveFocus());

        h->key(Qt::Key_Return);
        QTRY_VERIFY(h->find(QStringLiteral("appearanceMenu")));
        // Tab closes the menu and leaves the focus on the button instead of moving on to the next
        // control.
        h->key(Qt::Key_Tab);
        QTRY_VERIFY(!h->find(QStringLiteral("appearanceMenu")));
        QVERIFY(button->hasActiveFocus());
    }

    // After each change the focus lands on a control the change leaves behind, never nowhere, and
    // Escape from there closes the panel at once.
    void focusFollowsTheChange()
    {
        int closes = 0;
        // Stands for the host that hides the panel. It counts the requests, so the test can tell
        // an Escape used up inside the panel from one that asks to close it.
        h->services.closePanel = [&closes] { ++closes; };
        const Entry tea = h->store.add(u"Tea"_s, 300);
        const Entry eggs = h->store.add(u"Eggs"_s, 600);
        QVERIFY(h->openPanel());
        h->window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&h->window));

        // A reminder saved from the form: its new card.
        QVERIFY(h->click(QStringLiteral("newReminderButton")));
        QVERIFY(h->click(QStringLiteral("saveReminderButton")));
        QCOMPARE(h->store.items().size(), 3);
        // A new entry goes to the end of the store's list, so last is the one the form has just
        // saved, whatever its place on screen.
        const Entry made = h->store.items().last();
        // The new card and its header are created on a later frame. inCard returns null until
        // then, so each retry tests the pointer before it asks for the focus.
        QTRY_VERIFY(inCard(made, "cardHeader") && inCard(made, "cardHeader")->hasActiveFocus());

        // A rename: the card's header.
        QVERIFY(h->click(inCard(tea, "cardHeader")));
        QVERIFY(h->click(inCard(tea, "renameButton")));
        QTRY_VERIFY(inCard(tea, "renameField") && inCard(tea, "renameField")->hasActiveFocus());
        h->type(u"s"_s);
        h->key(Qt::Key_Return);
        QTRY_VERIFY(inCard(tea, "cardHeader")->hasActiveFocus());

        // A deletion: the next card.
        QVERIFY(h->click(inCard(tea, "deleteButton")));
        // Tea is due before Eggs, so the card after the deleted one is Eggs.
        QTRY_VERIFY(inCard(eggs, "cardHeader") && inCard(eggs, "cardHeader")->hasActiveFocus());

        // The delete-all dialog answered "Cancel": its button.
        QVERIFY(h->click(QStringLiteral("deleteAllButton")));
        QTRY_VERIFY(h->model()->property("maintenance").value<QObject*>()->property("confirming").toBool());
        h->key(Qt::Key_Escape);
        QTRY_VERIFY(h->find(QStringLiteral("deleteAllButton"))->hasActiveFocus());
        // Escape answered the dialog and was used up there. The next Escape, with nothing open
        // inside, is the one that reaches closePanel.
        QCOMPARE(closes, 0);

        h->key(Qt::Key_Escape);
        QCOMPARE(closes, 1);
    }

    void renameTrimsThroughTheStore()
    {
        const Entry entry = h->store.add(QStringLiteral("Tea"), 300);
        QVERIFY(h->openPanel());
        QVERIFY(h->click(inCard(entry, "cardHeader")));
        QVERIFY(PanelHarness::shown(inCard(entry, "dueText")));
        QVERIFY(h->click(inCard(entry, "renameButton")));
        QQuickItem* field = inCard(entry, "renameField");
        QVERIFY(PanelHarness::shown(field));
        QCOMPARE(field->property("text").toString(), QStringLiteral("Tea"));
        QTRY_VERIFY(field->hasActiveFocus());
        // The field starts with the stored title. Selecting it all first makes the typed text
        // replace it.
        QTest::keyClick(&h->window, Qt::Key_A, Qt::ControlModifier);
        h->type(QStringLiteral("  Green tea  "));
        h->key(Qt::Key_Return);
        // The stored title has lost its outer spaces, and the card shows that stored text, not
        // what was typed.
        QCOMPARE(h->store.entry(entry.id)->title, QStringLiteral("Green tea"));
        QVERIFY(PanelHarness::shown(inCard(entry, "renameButton")));
        QCOMPARE(cardText(entry, "cardTitle"), QStringLiteral("Green tea"));
    }

    // A title of a megabyte (from an old list or a to-do written elsewhere) stays stored whole;
    // the card, its editor and the form hold bounded texts.
    void hugeTitleIsShownAndEditedInPart()
    {
        // 1 << 20 is 1048576 characters, far beyond either limit used below.
        const QString huge = QString(1 << 20, u'w');
        const Entry entry = h->store.add(huge, 300);
        QVERIFY(h->openPanel());
        const QString shown = cardText(entry, "cardTitle");
        // The shortened title ends in an ellipsis, which counts towards maximumShown.
        QVERIFY(shown.size() <= TitleText::maximumShown && shown.endsWith(QChar(0x2026)));
        QVERIFY(h->click(inCard(entry, "cardHeader")));
        QVERIFY(h->click(inCard(entry, "renameButton")));
        QQuickItem* field = inCard(entry, "renameField");
        // The editor receives the first maximumTyped characters without an ellipsis, since an
        // ellipsis would be saved as part of the title.
        QCOMPARE(field->property("text").toString(), huge.left(TitleText::maximumTyped));
        QTRY_VERIFY(field->hasActiveFocus());
        // Return without an edit must leave the stored title alone. Writing back the field's text
        // would cut the title down to the part the editor holds.
        h->key(Qt::Key_Return);
        QCOMPARE(h->store.entry(entry.id)->title, huge); // saved unedited: nothing is cut off
        QVERIFY(h->click(inCard(entry, "renameButton")));
        QTRY_VERIFY(inCard(entry, "renameField")->hasActiveFocus());
        QTest::keyClick(&h->window, Qt::Key_A, Qt::ControlModifier);
        h->type(QStringLiteral("Short"));
        h->key(Qt::Key_Return);
        QCOMPARE(h->store.entry(entry.id)->title, QStringLiteral("Short"));

        QVERIFY(h->click(QStringLiteral("newReminderButton")));
        auto* form = h->model()->property("form").value<NewReminderForm*>();
        // The limit holds for text set from code as well as for typing, and the field must show
        // the same shortened text as the form.
        form->setTitle(huge);
        QCOMPARE(form->title().size(), TitleText::maximumTyped);
        QCOMPARE(h->find(QStringLiteral("reminderTitleField"))->property("text").toString().size(),
                 TitleText::maximumTyped);
    }

    void anotherCardAbandonsTheEditor()
    {
        const Entry first = h->store.add(QStringLiteral("First"), 300);
        const Entry second = h->store.add(QString(), 600);
        QVERIFY(h->openPanel());
        // An empty title is stored as empty and shown as "Timer". The store keeps no such text.
        QCOMPARE(cardText(second, "cardTitle"), QStringLiteral("Timer"));
        QVERIFY(h->click(inCard(first, "cardHeader")));
        QVERIFY(h->click(inCard(first, "renameButton")));
        h->type(QStringLiteral("lost"));
        // Opening another card drops the unsaved text and closes the first card, so one editor at
        // most is left and no rename happens by accident.
        QVERIFY(h->click(inCard(second, "cardHeader")));
        QCOMPARE(h->store.entry(first.id)->title, QStringLiteral("First"));
        QVERIFY(!PanelHarness::shown(inCard(first, "dueText")));
        QVERIFY(PanelHarness::shown(inCard(second, "renameButton")));
    }

    void repeatAddsAFreshCopy()
    {
        const Entry expired = addExpired(QStringLiteral("Laundry"), 900);
        QVERIFY(h->openPanel());
        QVERIFY(h->click(inCard(expired, "cardHeader")));
        QCOMPARE(cardText(expired, "countdownLine"), QStringLiteral("Expired"));
        QVERIFY(h->click(inCard(expired, "repeatButton")));
        QCOMPARE(h->store.items().size(), 2);
        const Entry copy = h->store.items().last();
        QCOMPARE(copy.title, QStringLiteral("Laundry"));
        QCOMPARE(copy.duration, 900.0);
        // The copy keeps the original duration and counts it from now: 900 seconds ahead, not from
        // the old due time. The expired entry itself stays in the list, still completed.
        QCOMPARE(copy.due, h->clock.now() + 900.0);
        QVERIFY(!copy.completed);
        QVERIFY(h->store.entry(expired.id)->completed);
        // The expanded card stays the same.
        QVERIFY(PanelHarness::shown(inCard(expired, "repeatButton")));
    }

    void markDoneShowsTheCardDone()
    {
        const Entry expired = addExpired(QStringLiteral("Laundry"), 900);
        QVERIFY(h->openPanel());
        QVERIFY(h->click(inCard(expired, "cardHeader")));
        QVERIFY(h->click(inCard(expired, "markDoneButton")));
        QVERIFY(h->store.entry(expired.id)->done);
        QCOMPARE(cardText(expired, "countdownLine"), QStringLiteral("Done"));
        QVERIFY(!PanelHarness::shown(inCard(expired, "markDoneButton")));
        QVERIFY(PanelHarness::shown(inCard(expired, "deleteButton")));

        // A card already marked done has to change its words with the language too, not just cards
        // drawn afterwards.
        h->preferences.setUiLanguage(QStringLiteral("fr"));
        h->settle();
        QCOMPARE(cardText(expired, "countdownLine"), QStringLiteral("Terminé"));
        // This entry is still running, so marking it done also has to withdraw its notifications.
        // The empty pending list below shows that.
        const Entry active = h->store.add(QStringLiteral("Tea"), 600);
        h->settle();
        QVERIFY(h->click(inCard(active, "cardHeader")));
        QCOMPARE(cardText(active, "markDoneButton"), QStringLiteral("Marquer comme terminé"));
        QVERIFY(h->click(inCard(active, "markDoneButton")));
        QVERIFY(h->store.entry(active.id)->done);
        QVERIFY(h->center.pending.isEmpty());
        // A finished entry is sorted to a different place in the list, where its card may be made
        // anew. The retry waits for that card to exist and to have the focus.
        QTRY_VERIFY2(inCard(active, "cardHeader") && inCard(active, "cardHeader")->hasActiveFocus(),
                     "the focus goes with the card to its new place");
    }

    // The Repeat picker by keyboard, the interval stepper by typed digits, both named for a screen
    // reader; the card of a series shows its rule and can stop it.
    void formMakesARepeatingReminder()
    {
        QVERIFY(h->openPanel());
        QVERIFY(h->click(QStringLiteral("newReminderButton")));
        auto* form = h->model()->property("form").value<NewReminderForm*>();
        QQuickItem* picker = h->find(QStringLiteral("repeatPicker"));
        QVERIFY(picker);
        QCOMPARE(picker->property("currentText").toString(), QStringLiteral("Never"));
        QVERIFY(!PanelHarness::shown(h->find(QStringLiteral("repeatIntervalStepper"))));
        picker->forceActiveFocus();
        h->key(Qt::Key_Down);
        // With its list closed the picker steps one choice per key, so two Downs lead from "Never"
        // to "Weekdays".
        h->key(Qt::Key_Down);
        QCOMPARE(picker->property("currentText").toString(), QStringLiteral("Weekdays"));
        // The day moves first because 9:15 has passed today. 5 May 2026 is a Tuesday, so it is
        // itself a valid first day of a weekday series.
        form->shiftDay(1);
        form->setHour(9);
        form->setMinute(15);
        QVERIFY(h->click(QStringLiteral("saveReminderButton")));
        const Entry standup = h->store.items().last();
        QCOMPARE(standup.repeat, QStringLiteral("FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR"));
        QCOMPARE(standup.due.toDateTime().toLocalTime(), QDateTime(QDate(2026, 5, 5), QTime(9, 15)));
        QVERIFY(PanelHarness::shown(inCard(standup, "repeatSymbol")));
        QCOMPARE(cardText(standup, "repeatText"), QStringLiteral("Every weekday at 09:15"));
        // The picker is back at Never for the next reminder.
        QCOMPARE(form->repeatIndex(), 0);

        QVERIFY(h->click(QStringLiteral("newReminderButton")));
        // The form was closed by the save and opened again, so the picker is looked up afresh
        // instead of trusting the earlier pointer.
        picker = h->find(QStringLiteral("repeatPicker"));
        picker->forceActiveFocus();
        // Five steps from "Never" reach the choice with an adjustable interval. It is also the one
        // that makes the interval stepper appear.
        for (int i = 0; i < 5; ++i)
            h->key(Qt::Key_Down);
        QCOMPARE(picker->property("currentText").toString(), QStringLiteral("Every … minutes"));
        QQuickItem* interval = h->find(QStringLiteral("repeatIntervalStepper"));
        QVERIFY(PanelHarness::shown(interval));
        interval->forceActiveFocus();
        h->type(u"45"_s);
        QCOMPARE(interval->property("displayText").toString(), u"45"_s);
        QCOMPARE(form->repeatIntervalName(), QStringLiteral("Every 45 minutes"));
        // The arrows go in fives: the typed 45 becomes 50, and 50 is what the saved rule holds.
        h->key(Qt::Key_Up);
        QCOMPARE(form->repeatIntervalName(), QStringLiteral("Every 50 minutes"));
        QVERIFY(h->click(QStringLiteral("saveReminderButton")));
        const Entry stretch = h->store.items().last();
        QCOMPARE(stretch.repeat, QStringLiteral("FREQ=MINUTELY;INTERVAL=50"));
        QCOMPARE(cardText(stretch, "repeatText"), QStringLiteral("Every 50 minutes"));

        // Stopped from its card: an ordinary reminder from then on.
        QVERIFY(h->click(inCard(standup, "cardHeader")));
        QVERIFY(h->click(inCard(standup, "stopRepeatingButton")));
        // The rule is removed from the stored entry, which itself remains. The card's symbol and
        // the stop button disappear with it.
        QVERIFY(!h->store.entry(standup.id)->repeat);
        QTRY_VERIFY(!PanelHarness::shown(inCard(standup, "repeatSymbol")));
        QVERIFY(!PanelHarness::shown(inCard(standup, "stopRepeatingButton")));
    }

    void deleteRemovesTheCard()
    {
        // A second entry shows that the deletion takes out the clicked one alone: the store still
        // knows Keep and the total falls to 1.
        const Entry keep = h->store.add(QStringLiteral("Keep"), 300);
        const Entry gone = h->store.add(QStringLiteral("Gone"), 600);
        QVERIFY(h->openPanel());
        QVERIFY(h->click(inCard(gone, "cardHeader")));
        QVERIFY(h->click(inCard(gone, "deleteButton")));
        QVERIFY(!h->store.entry(gone.id));
        QVERIFY(h->store.entry(keep.id));
        QVERIFY(!cardFor(gone));
        QCOMPARE(h->text(QStringLiteral("totalCount")), QStringLiteral("1"));
    }

    void countdownLineFollowsTheClock()
    {
        const Entry entry = h->store.add(QString(), 125);
        QVERIFY(h->openPanel());
        QQuickItem* line = inCard(entry, "countdownLine");
        // 125 seconds are 2 min 5 s and read "In 3m": from a minute up, this line rounds up to
        // whole minutes.
        QCOMPARE(line->property("text").toString(), QStringLiteral("In 3m"));
        h->clock.advance(80);
        // The test calls tick itself, as moving the harness's clock does not by itself refresh the
        // countdown. 125 - 80 leaves 45 seconds.
        h->model()->property("list").value<ReminderListModel*>()->tick();
        QCOMPARE(line->property("text").toString(), QStringLiteral("In 45s"));
        // Past due but not yet marked completed by the store.
        h->clock.advance(60);
        // The entry is now 15 seconds overdue. Until the store marks it completed the line stays
        // at zero, with no negative time and no "Expired".
        h->model()->property("list").value<ReminderListModel*>()->tick();
        QCOMPARE(line->property("text").toString(), QStringLiteral("In 0s"));
        h->store.completeExpired();
        h->settle();
        QCOMPARE(cardText(entry, "countdownLine"), QStringLiteral("Expired"));
        QCOMPARE(h->text(QStringLiteral("summaryText")), QStringLiteral("All clear"));
        QCOMPARE(h->text(QStringLiteral("activeCount")), QStringLiteral("0"));
        QCOMPARE(h->text(QStringLiteral("totalCount")), QStringLiteral("1"));
    }

    // Calls the static sorting function directly, so no panel is opened. The entries are copies of
    // one another that differ in id, due time and completed flag.
    void displayOrder()
    {
        const Moment ten = h->clock.now() + 600;
        Entry late;
        late.id = QUuid::createUuid();
        late.due = ten + 300;
        Entry early = late;
        early.id = QUuid::createUuid();
        early.due = ten;
        Entry oldExpired = late;
        oldExpired.id = QUuid::createUuid();
        oldExpired.completed = true;
        oldExpired.due = ten + -7200.0;
        Entry newExpired = oldExpired;
        newExpired.id = QUuid::createUuid();
        newExpired.due = ten + -3600.0;
        Entry tie = early;
        tie.id = QUuid::createUuid();
        // The input is deliberately out of order. Running entries come first, soonest due at the
        // front; completed ones follow, latest due first. early and tie are due at the same moment
        // and keep the order they were passed in.
        const EntryList sorted = ReminderListModel::displayOrder({oldExpired, late, early, newExpired, tie});
        QList<QUuid> ids;
        for (const Entry& entry : sorted)
            ids.append(entry.id);
        QCOMPARE(ids, (QList<QUuid>{early.id, tie.id, late.id, newExpired.id, oldExpired.id}));
    }

    void emptyStateAndMessage()
    {
        QVERIFY(h->openPanel());
        QVERIFY(PanelHarness::shown(h->find(QStringLiteral("emptyState"))));
        QVERIFY(!PanelHarness::shown(h->find(QStringLiteral("reminderList"))));
        QVERIFY(!PanelHarness::shown(h->find(QStringLiteral("messageBanner"))));
        h->store.setMessage(QStringLiteral("first"));
        // A second message replaces the first at once and the two are not queued, so after a
        // single dismissal the banner is gone.
        h->store.setMessage(QStringLiteral("Could not reach the list."));
        h->settle();
        QCOMPARE(h->text(QStringLiteral("messageText")), QStringLiteral("Could not reach the list."));
        QVERIFY(h->click(QStringLiteral("dismissMessageButton")));
        QCOMPARE(h->store.message(), QString());
        QVERIFY(!PanelHarness::shown(h->find(QStringLiteral("messageBanner"))));
    }

    // "Delete expired" depends on expired entries alone and "Delete all" on there being any entry,
    // which the four combinations of none and some tell apart.
    void maintenanceEnabledStates_data()
    {
        QTest::addColumn<int>("active");
        QTest::addColumn<int>("expired");
        QTest::addColumn<bool>("deleteExpired");
        QTest::addColumn<bool>("deleteAll");
        QTest::addRow("no entries") << 0 << 0 << false << false;
        QTest::addRow("only active") << 2 << 0 << false << true;
        QTest::addRow("only expired") << 0 << 1 << true << true;
        QTest::addRow("both") << 1 << 2 << true << true;
    }

    void maintenanceEnabledStates()
    {
        QFETCH(int, active);
        QFETCH(int, expired);
        QFETCH(bool, deleteExpired);
        QFETCH(bool, deleteAll);
        for (int i = 0; i < active; ++i)
            h->store.add(QString(), 300 + i);
        for (int i = 0; i < expired; ++i)
            addExpired(QString(), 60);
        QVERIFY(h->openPanel());
        QCOMPARE(h->find(QStringLiteral("deleteExpiredButton"))->isEnabled(), deleteExpired);
        QCOMPARE(h->find(QStringLiteral("deleteAllButton"))->isEnabled(), deleteAll);
        if (deleteExpired) {
            QVERIFY(h->click(QStringLiteral("deleteExpiredButton")));
            // What is left is exactly the running entries. With nothing expired remaining, the
            // button disables itself.
            QCOMPARE(h->store.items().size(), active);
            QVERIFY(!h->find(QStringLiteral("deleteExpiredButton"))->isEnabled());
        }
    }

    void deleteAll_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("left");
        QTest::addRow("Cancel") << u"cancelDeleteAllButton"_s << 3;
        QTest::addRow("Delete") << u"confirmDeleteAllButton"_s << 0;
    }

    void deleteAll()
    {
        QFETCH(QString, answer);
        QFETCH(int, left);
        h->store.add(QString(), 300);
        h->store.add(QStringLiteral("b"), 600);
        addExpired(QStringLiteral("c"), 60);
        QVERIFY(h->openPanel());
        QVERIFY(h->click(QStringLiteral("deleteAllButton")));
        // Answering destroys the dialog. QPointer turns null when that happens, which is what the
        // retry below waits for; a plain pointer would be left dangling.
        QPointer<QQuickItem> dialog = h->find(QStringLiteral("deleteAllDialog"));
        QVERIFY(dialog);
        QVERIFY(PanelHarness::shown(dialog));
        // Opening the question deletes nothing yet: all three entries are there until it is
        // answered.
        QCOMPARE(h->store.items().size(), 3);
        QQuickItem* button = dialog->findChild<QQuickItem*>(answer);
        QVERIFY(button);
        QVERIFY(h->click(button));
        QCOMPARE(h->store.items().size(), left);
        // The dialog goes with the question.
        QTRY_VERIFY(!dialog);
        QCOMPARE(h->find(QStringLiteral("deleteAllButton"))->isEnabled(), left > 0);
    }

    void advanceAlertToggleResetsSchedules()
    {
        const Entry entry = h->store.add(QStringLiteral("Soon"), 3600);
        const QString advance = NotificationIds::advanceRequest(entry.id);
        // An hour is long enough for an advance alert, so the entry has two pending requests, one
        // ahead of time and one when due.
        QVERIFY(h->center.pending.contains(advance));
        QVERIFY(h->openPanel());
        QVERIFY(h->click(QStringLiteral("settingsButton")));
        QQuickItem* toggle = h->find(QStringLiteral("advanceAlertSwitch"));
        QVERIFY(toggle->property("checked").toBool());
        QVERIFY(h->click(toggle));
        QVERIFY(!h->preferences.advanceAlert());
        // Switching the alert off reaches reminders that already exist: their advance request is
        // withdrawn while the due request stays.
        QVERIFY(!h->center.pending.contains(advance));
        QVERIFY(h->center.pending.contains(NotificationIds::dueRequest(entry.id)));
        // Back to the reminders, where the hint about the advance alert must be hidden while it is
        // off, and then to the settings again to switch it on.
        QVERIFY(h->click(QStringLiteral("settingsButton")));
        QVERIFY(!PanelHarness::shown(h->find(QStringLiteral("advanceHint"))));
        QVERIFY(h->click(QStringLiteral("settingsButton")));
        QVERIFY(h->click(QStringLiteral("advanceAlertSwitch")));
        // Switching it on again schedules the alert for the existing entry without the entry being
        // touched.
        QVERIFY(h->center.pending.contains(advance));
    }

    void languageSwitchChangesTextsAtOnce()
    {
        // Counts the change notices, so the test can show that one choice sends one notice and a
        // repeated choice none.
        QSignalSpy posted(&h->l10n, &L10n::languageChanged);
        h->store.add(QString(), 300);
        QVERIFY(h->openPanel());
        QCOMPARE(posted.count(), 0);
        QVERIFY(h->click(QStringLiteral("settingsButton")));
        QObject* picker = h->find(QStringLiteral("languagePicker"));
        QCOMPARE(picker->property("currentIndex").toInt(), 0);
        QCOMPARE(picker->property("currentText").toString(), QStringLiteral("System default"));
        const int danish = 2;
        // Sends the picker's activated signal with the row's index, which tests the handling of a
        // choice without depending on how the list is laid out.
        QVERIFY(QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, danish)));
        h->settle();
        QCOMPARE(h->preferences.uiLanguage(), QStringLiteral("da"));
        QCOMPARE(posted.count(), 1);
        const QString danishSettings = h->l10n.string(QStringLiteral("Settings"));
        // Guards the comparisons that follow: if the Danish text were the same as the English key,
        // a header that had not changed would pass as well.
        QVERIFY(danishSettings != QStringLiteral("Settings"));
        QCOMPARE(h->text(QStringLiteral("headerTitle")), danishSettings);
        QCOMPARE(h->text(QStringLiteral("settingsButton")), h->l10n.string(QStringLiteral("Back")));
        // The same choice again is no change.
        QVERIFY(QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, danish)));
        QCOMPARE(posted.count(), 1);
        QVERIFY(h->click(QStringLiteral("backButton")));
        QCOMPARE(h->text(QStringLiteral("headerTitle")), QStringLiteral("Brisvale Reminder"));
        QCOMPARE(h->text(QStringLiteral("headerSubtitle")),
                 h->l10n.string(QStringLiteral("Your time, beautifully organized")));
        QCOMPARE(h->text(QStringLiteral("quickStart300")), h->l10n.string(QStringLiteral("5 min")));
        QCOMPARE(h->text(QStringLiteral("summaryText")), h->l10n.string(QStringLiteral("On track")));

        h->preferences.setUiLanguage(QStringLiteral("ar"));
        h->settle();
        QCOMPARE(posted.count(), 2);
        QVERIFY(h->content->property("mirrored").toBool());
    }

    // The sheet's layers: clear outside its rounded corners, lit from the leading top corner
    // (the trailing one in a right-to-left language), opaque without a compositor.
    void glassSheetIsRoundedAndLitFromTheLeadingCorner_data()
    {
        QTest::addColumn<bool>("mirrored");
        QTest::addRow("left to right") << false;
        QTest::addRow("right to left") << true;
    }

    void glassSheetIsRoundedAndLitFromTheLeadingCorner()
    {
        QFETCH(bool, mirrored);
        h->preferences.setAppearance(u"dark"_s);
        QVERIFY(h->openPanel());
        // The theme describes the sheet's layers as a string, and the image provider gets that
        // string as the last part of its id, so the test draws what the dark panel would ask for.
        const QString layers =
            h->model()->property("theme").value<QObject*>()->property("glassLayers").toString();
        GlassProvider provider;
        QSize size;
        // The id reads width, height, mirrored flag and layers, separated by slashes.
        const QString id = u"390/300/"_s + (mirrored ? u"1/"_s : u"0/"_s) + layers;
        // 780 by 600 pixels for a sheet of 390 by 300 is two pixels to a point, so the positions
        // sampled below are in doubled coordinates.
        const QImage sheet = provider.requestImage(id, &size, QSize(780, 600));
        QCOMPARE(size, QSize(780, 600));
        // Two opposite corners lie outside the rounding and are fully transparent, while the
        // middle of the sheet is fully opaque.
        QCOMPARE(qAlpha(sheet.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(sheet.pixel(779, 599)), 0);
        QCOMPARE(qAlpha(sheet.pixel(390, 300)), 255);
        // Two samples at the same height near either side. Mirroring swaps which x counts as
        // leading, so one comparison serves both rows.
        const QRgb leading = sheet.pixel(mirrored ? 760 : 20, 80);
        const QRgb trailing = sheet.pixel(mirrored ? 20 : 760, 80);
        QVERIFY(qGray(leading) > qGray(trailing));
        // Layers that cannot be read give a null image and not a partly drawn sheet.
        QVERIFY(provider.requestImage(u"390/300/0/nonsense"_s, &size, QSize()).isNull());
    }

    // A picker shows the stored choice, offers the others in its list and stores the one clicked;
    // Escape closes the list and changes nothing; Up and Down step through the choices.
    void pickerChoosesFromItsList()
    {
        QVERIFY(h->openPanel());
        QVERIFY(h->click(QStringLiteral("settingsButton")));
        QQuickItem* picker = h->find(QStringLiteral("sensitivityPicker"));
        QCOMPARE(picker->property("currentText").toString(), QStringLiteral("Normal"));

        QVERIFY(h->click(picker));
        QVERIFY(PanelHarness::shown(h->find(QStringLiteral("sensitivityPickerChoices"))));
        QTest::keyClick(&h->window, Qt::Key_Escape);
        QTRY_VERIFY(!h->find(QStringLiteral("sensitivityPickerChoices")));
        // Escape closed the list with the scale still at 1.0, the value of "Normal".
        QCOMPARE(h->preferences.dragScale(), 1.0);

        QVERIFY(h->click(picker));
        QQuickItem* choices = h->find(QStringLiteral("sensitivityPickerChoices"));
        QVERIFY(choices);
        QVERIFY(h->click(PanelHarness::findIn(choices, QStringLiteral("choice-2"))));
        QCOMPARE(h->preferences.dragScale(), 1.4);
        QCOMPARE(picker->property("currentText").toString(), QStringLiteral("High"));
        QTRY_VERIFY(!h->find(QStringLiteral("sensitivityPickerChoices")));

        // From the keyboard, a closed picker steps to its neighbour and stops at the ends.
        picker->forceActiveFocus(Qt::TabFocusReason);
        // "High" is the last choice, so Down has nowhere to go and does not wrap. The two Ups then
        // pass through 1.0 to 0.7, the first choice.
        h->key(Qt::Key_Down);
        QCOMPARE(h->preferences.dragScale(), 1.4);
        h->key(Qt::Key_Up);
        h->key(Qt::Key_Up);
        QCOMPARE(h->preferences.dragScale(), 0.7);
    }

    // A symbol-only button says what it does once the pointer rests on it, until the pointer leaves.
    void symbolButtonShowsItsTooltip()
    {
        QVERIFY(h->openPanel());
        QQuickItem* tips = h->find(QStringLiteral("tipsButton"));
        QVERIFY(PanelHarness::shown(tips));
        QTest::mouseMove(&h->window,
                         tips->mapToScene(QPointF(tips->width() / 2, tips->height() / 2)).toPoint());
        QTRY_VERIFY(PanelHarness::shown(h->find(QStringLiteral("hoverTip"))));
        const QString expected =
            h->model()->property("navigation").value<QObject*>()->property("tipsTooltip").toString();
        // Keeps the next comparison meaningful, since two empty texts would also be equal.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(h->text(QStringLiteral("hoverTipText")), expected);
        // Moves the pointer off the button to a corner of the window, which must take the tip
        // away.
        QTest::mouseMove(&h->window, QPoint(2, 2));
        QTRY_VERIFY(!h->find(QStringLiteral("hoverTip")));
    }

    // Buttons are reached from the keyboard, and Space or Return presses the focused one.
    void keyboardPressesTheFocusedButton_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::addRow("Space") << Qt::Key_Space;
        QTest::addRow("Return") << Qt::Key_Return;
    }

    void keyboardPressesTheFocusedButton()
    {
        QFETCH(Qt::Key, key);
        QVERIFY(h->openPanel());
        QQuickItem* button = h->find(QStringLiteral("quickStart300"));
        // Being in the Tab chain is checked separately, because forceActiveFocus would work on an
        // item that Tab does not reach.
        QVERIFY(button->activeFocusOnTab());
        button->forceActiveFocus(Qt::TabFocusReason);
        h->key(key);
        QCOMPARE(h->store.items().size(), 1);
        QCOMPARE(h->store.items().first().duration, 300.0);
    }

    void appearanceFollowsThePreference_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("dark");
        QTest::addRow("dark") << u"dark"_s << true;
        QTest::addRow("light") << u"light"_s << false;
        QTest::addRow("automatic") << u"automatic"_s << false;
        // The stored value is matched with its case, so "Dark" is not "dark" and is treated as
        // unknown. Under this test's desktop that means light, as for the empty value.
        QTest::addRow("capital Dark follows the desktop") << u"Dark"_s << false;
        QTest::addRow("empty follows the desktop") << u""_s << false;
    }

    void appearanceFollowsThePreference()
    {
        QFETCH(QString, stored);
        QFETCH(bool, dark);
        // Writes straight to the stored defaults, not through the preferences' setter, as an odd
        // value could stand there already when the panel opens.
        h->defaults.setObject(PreferenceKeys::appearance, stored);
        QVERIFY(h->openPanel());
        QObject* theme = h->model()->property("theme").value<QObject*>();
        QCOMPARE(theme->property("dark").toBool(), dark);
    }

    void appearanceMenuStoresTheChoice()
    {
        QVERIFY(h->openPanel());
        QVERIFY(h->click(QStringLiteral("appearanceButton")));
        QQuickItem* menu = h->find(QStringLiteral("appearanceMenu"));
        QVERIFY(PanelHarness::shown(menu));
        QQuickItem* dark = PanelHarness::findIn(menu, QStringLiteral("appearance-dark"));
        QVERIFY(dark);
        QCOMPARE(dark->property("text").toString(), QStringLiteral("Dark"));
        QVERIFY(h->click(dark));
        QTRY_COMPARE(h->preferences.appearance(), QStringLiteral("dark"));
        QVERIFY(h->model()->property("theme").value<QObject*>()->property("dark").toBool());
        QTRY_VERIFY(!h->find(QStringLiteral("appearanceMenu")));
    }

    void pullHintCardStartsAPull()
    {
        QList<QPointF> presses;
        // The callback passed to openPanel receives the place where a pull begins.
        QVERIFY(h->openPanel([&presses](QPointF at) { presses.append(at); }));
        QQuickItem* card = h->find(QStringLiteral("pullHintCard"));
        QVERIFY(PanelHarness::shown(card));
        // The card's position is read once the layout is finished, so the press lands on the card.
        h->settle();
        const QPointF local(20, 10);
        const QPoint scene = card->mapToScene(local).toPoint();
        QTest::mousePress(&h->window, Qt::LeftButton, Qt::NoModifier, scene);
        // The pull starts with the press itself, before any movement or release. The position is
        // passed in global coordinates, so a receiver does not need to know this window.
        QCOMPARE(presses.size(), 1);
        QCOMPARE(presses.first(), QPointF(h->window.mapToGlobal(scene)));
        QTest::mouseRelease(&h->window, Qt::LeftButton, Qt::NoModifier, scene);
    }

    void openAtLoginShowsTheRealStatus()
    {
        // The autostart entry goes into the harness's own directory, so the real login settings of
        // whoever runs the test are untouched.
        XdgAutostart login(h->dir.filePath(QStringLiteral("autostart/brisvale-reminder.desktop")),
                           QStringLiteral("/usr/bin/brisvale-reminder"));
        h->services.loginItem = &login;
        QVERIFY(h->openPanel());
        QVERIFY(h->click(QStringLiteral("settingsButton")));
        QQuickItem* toggle = h->find(QStringLiteral("loginSwitch"));
        QVERIFY(toggle->isEnabled());
        QVERIFY(!toggle->property("checked").toBool());
        QVERIFY(h->click(toggle));
        // The login item is asked directly, so the switch has to match the real state and not just
        // its own last click.
        QVERIFY(login.isEnabled());
        QVERIFY(toggle->property("checked").toBool());
        QVERIFY(h->click(toggle));
        QVERIFY(!login.isEnabled());
        QVERIFY(!toggle->property("checked").toBool());

        // The folder cannot be made: the toggle stays off and the failure shows as the message.
        QFile blocker(h->dir.filePath(QStringLiteral("autostart")));
        QVERIFY(QDir(blocker.fileName()).removeRecursively());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(h->click(toggle));
        // The switch shows what was achieved and not what was asked for. The message names the
        // path, so the user can see what stood in the way.
        QVERIFY(!toggle->property("checked").toBool());
        QVERIFY(h->store.message().contains(blocker.fileName()));
    }

    void controlsWithoutTheirServiceAreDisabled()
    {
        QVERIFY(h->openPanel());
        QVERIFY(h->click(QStringLiteral("settingsButton")));
        // None of these services was given to the harness here, so their controls are shown but
        // cannot be used.
        for (const char* name : {"syncSwitch", "loginSwitch", "checkForUpdatesButton"})
            QVERIFY2(!h->find(QString::fromLatin1(name))->isEnabled(), name);
    }

    void syncShowsTheDatabasesWritableLists()
    {
        MemoryReminders database;
        database.status = RemindersDatabase::AuthorizationStatus::FullAccess;
        database.addCalendar(u"home"_s, u"Home"_s);
        // The last argument marks the list as not writable. New reminders could not be stored
        // there, so the picker must leave it out.
        database.addCalendar(u"birthdays"_s, u"Birthdays"_s, false);
        h->store.setRemindersDatabase(&database);
        // The switch calls this service, which hands the choice to the store. It is set before the
        // panel opens, while the list picker stays hidden until syncing begins.
        h->services.setSyncEnabled = [this](bool on) { h->store.setSyncEnabled(on); };
        QVERIFY(h->openPanel());
        QVERIFY(h->click(u"settingsButton"_s));
        QVERIFY(!PanelHarness::shown(h->find(u"listPicker"_s)));
        QVERIFY(h->click(u"syncSwitch"_s));
        // Syncing does not start within the click, so the test waits for the store to report it
        // before it looks for the picker.
        QTRY_VERIFY(h->store.syncing());
        h->settle();
        QQuickItem* picker = h->find(u"listPicker"_s);
        QVERIFY(PanelHarness::shown(picker));
        QCOMPARE(picker->property("model").toStringList(), QStringList({u"Default list"_s, u"Home"_s}));
        QCOMPARE(picker->property("currentText").toString(), u"Default list"_s);

        // The preference holds the list's id, "home", and the picker shows its name, "Home".
        h->preferences.setReminderList(u"home"_s);
        h->settle();
        QCOMPARE(picker->property("currentText").toString(), u"Home"_s);
        // A list made elsewhere shows at once; the chosen list gone shows where new reminders go.
        database.addCalendar(u"work"_s, u"Work"_s);
        // Takes away the chosen list while the preference still names it. The picker then shows
        // "Default list", because that is where new reminders go.
        database.calendars.removeFirst();
        // Changing the in-memory lists announces nothing by itself. This call tells the store that
        // the database has changed.
        database.notifyChanged();
        h->settle();
        QCOMPARE(picker->property("model").toStringList(), QStringList({u"Default list"_s, u"Work"_s}));
        QCOMPARE(picker->property("currentText").toString(), u"Default list"_s);

        // The to-dos of other apps, on until turned off.
        QQuickItem* otherTodos = h->find(u"otherTodosSwitch"_s);
        QVERIFY(PanelHarness::shown(otherTodos));
        QVERIFY(otherTodos->property("checked").toBool());
        QVERIFY(h->click(otherTodos));
        QVERIFY(!h->preferences.otherTodos());
        QVERIFY(!otherTodos->property("checked").toBool());
        // The store holds a pointer to the local database, which is destroyed when this function
        // returns. The harness has to go first; waiting for cleanup would be too late.
        h.reset();
    }

    void updatesSectionDrivesTheButton_data()
    {
        QTest::addColumn<QString>("feed");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("explanation");
        // The feed decides the row: with an address the button is enabled, and without one it is
        // disabled and the text says so.
        QTest::addRow("configured")
            << u"https://updates.example.org/feed"_s << true
            << u"The updater checks for signed updates of Brisvale Reminder and offers "
               u"secure installation."_s;
        QTest::addRow("not configured") << QString() << false << u"Updates are not configured yet."_s;
    }

    void updatesSectionDrivesTheButton()
    {
        QFETCH(QString, feed);
        QFETCH(bool, enabled);
        QFETCH(QString, explanation);
        UpdaterOptions quiet;
        // 24 hours in milliseconds, 86400000, so no check starts by itself and reaches for the
        // network while the test runs.
        quiet.firstCheckDelayMs = 24 * 60 * 60 * 1000;
        const QString key = QString::fromLatin1(QByteArray(32, '\x11').toBase64());
        ReminderUpdates updates(AppInformation{u"1.0.0"_s, feed, key}, h->l10n, h->clock, quiet);
        // A factory, because the section belongs to the panel: it is made with the panel's object
        // as parent and is deleted with it.
        h->services.makeUpdatesSection = [&updates, this](QObject* parent) {
            return new UpdatesSection(updates, h->l10n, parent);
        };
        QVERIFY(h->openPanel());
        QVERIFY(h->click(u"settingsButton"_s));
        QCOMPARE(h->find(u"checkForUpdatesButton"_s)->isEnabled(), enabled);
        // Compares the beginning, so more text may follow the explanation without breaking the
        // test.
        QVERIFY2(h->text(u"updatesExplanation"_s).startsWith(explanation),
                 qPrintable(h->text(u"updatesExplanation"_s)));
        // The section goes with the panel, before the updates it reads.
        h.reset();
    }

    // kept tells whether the answer holds a title at all. Escape trims and gives none if nothing
    // is left; Return hands over the text as typed, spaces included, so an empty field with Return
    // is an empty title and not a missing one.
    void quickTitleKeys_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("title");
        QTest::addRow("Escape, empty") << u""_s << int(Qt::Key_Escape) << false << u""_s;
        QTest::addRow("Escape, spaces only") << u"   "_s << int(Qt::Key_Escape) << false << u""_s;
        QTest::addRow("Escape, a word") << u"  tea  "_s << int(Qt::Key_Escape) << true << u"tea"_s;
        QTest::addRow("Return, a word") << u"  tea  "_s << int(Qt::Key_Return) << true << u"  tea  "_s;
        QTest::addRow("Return, empty") << u""_s << int(Qt::Key_Return) << true << u""_s;
    }

    void quickTitleKeys()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(bool, kept);
        QFETCH(QString, title);
        const Entry entry = h->store.add(QString(), 90);
        QList<std::optional<QString>> calls;
        QVERIFY(h->openQuickTitle(entry, [&calls](std::optional<QString> t) { calls.append(t); }));
        QCOMPARE(h->text(QStringLiteral("savedTitle")), QStringLiteral("Reminder saved"));
        // The prompt gives 90 seconds exactly, as minutes and seconds. Started at 14:20, they end
        // within the minute 14:21.
        QCOMPARE(h->text(QStringLiteral("durationLine")), QStringLiteral("In 1m 30s"));
        QVERIFY(h->text(QStringLiteral("dueLine")).startsWith(QStringLiteral("At 14:21")));
        QQuickItem* field = h->find(QStringLiteral("titleField"));
        // The field takes the focus by itself.
        QTRY_VERIFY(field->hasActiveFocus());
        h->type(typed);
        // The row stores the key as an int, so it is turned back into a Qt::Key here.
        h->key(Qt::Key(key));
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().has_value(), kept);
        if (kept)
            QCOMPARE(*calls.first(), title);
        // A second key does not call again.
        h->key(Qt::Key(key));
        // The prompt answers once. A key that arrives before it has gone away must not give a
        // second title.
        QCOMPARE(calls.size(), 1);
    }

    void quickTitleButtons()
    {
        const Entry entry = h->store.add(QString(), 300);
        QList<std::optional<QString>> calls;
        QVERIFY(h->openQuickTitle(entry, [&calls](std::optional<QString> t) { calls.append(t); }));
        QCOMPARE(h->text(QStringLiteral("durationLine")), QStringLiteral("In 5m"));
        QTRY_VERIFY(h->find(QStringLiteral("titleField"))->hasActiveFocus());
        h->type(QStringLiteral(" Pasta "));
        QVERIFY(h->click(QStringLiteral("closeButton")));
        // The close button works like Escape with a word typed: the title is kept and trimmed.
        QCOMPARE(calls, (QList<std::optional<QString>>{QStringLiteral("Pasta")}));
    }

    // "tea 4m" after a pull: the chip says when, and saving makes the timer anew with that time.
    void quickTitleTakesATypedTime()
    {
        const Entry pulled = h->store.add(QString(), 300);
        QList<std::optional<QString>> calls;
        QVERIFY(h->openQuickTitle(pulled, [&calls](std::optional<QString> t) { calls.append(t); }));
        QTRY_VERIFY(h->find(QStringLiteral("titleField"))->hasActiveFocus());
        QVERIFY(!PanelHarness::shown(h->find(QStringLiteral("timeChip"))));
        h->type(QStringLiteral("tea 4m"));
        QVERIFY(PanelHarness::shown(h->find(QStringLiteral("timeChip"))));
        QCOMPARE(h->text(QStringLiteral("timeChipText")), QStringLiteral("In 4m"));
        // Ten seconds pass between typing and Return. The four minutes count from Return, so due
        // is 240 seconds after the advanced clock.
        h->clock.advance(10);
        h->key(Qt::Key_Return);
        QCOMPARE(calls, (QList<std::optional<QString>>{QStringLiteral("tea")}));
        QCOMPARE(h->store.items().size(), 1);
        const Entry made = h->store.items().first();
        // The pulled timer is replaced, not changed: the store still has one entry, but with a new
        // id. The words for the time are gone from its title.
        QVERIFY(made.id != pulled.id);
        QCOMPARE(made.title, QStringLiteral("tea"));
        QCOMPARE(made.duration, 240.0);
        QCOMPARE(made.due, h->clock.now() + 240.0);
    }

    // A title that only looks like a time stays a title once its chip is removed.
    void quickTitleChipCanBeRemoved()
    {
        const Entry pulled = h->store.add(QString(), 300);
        QList<std::optional<QString>> calls;
        QVERIFY(h->openQuickTitle(pulled, [&calls](std::optional<QString> t) { calls.append(t); }));
        QTRY_VERIFY(h->find(QStringLiteral("titleField"))->hasActiveFocus());
        h->type(QStringLiteral("Read chapter at 9"));
        QVERIFY(PanelHarness::shown(h->find(QStringLiteral("timeChip"))));
        // 09:00 has passed today (14:20): tomorrow's, with its date.
        QVERIFY2(h->text(QStringLiteral("timeChipText")).startsWith(QStringLiteral("At 5 May 2026")),
                 qPrintable(h->text(QStringLiteral("timeChipText"))));
        QQuickItem* remove = h->find(QStringLiteral("timeChipRemove"));
        QCOMPARE(remove->property("tooltip").toString(), QStringLiteral("Keep “at 9” in the title"));
        QVERIFY(h->click(remove));
        QVERIFY(!PanelHarness::shown(h->find(QStringLiteral("timeChip"))));
        // More words keep it removed; other time words bring a chip back.
        h->type(QStringLiteral(" "));
        QVERIFY(!PanelHarness::shown(h->find(QStringLiteral("timeChip"))));
        h->key(Qt::Key_Return);
        // With the chip removed the whole text is the title, and Return passes it on with its last
        // space.
        QCOMPARE(calls, (QList<std::optional<QString>>{QStringLiteral("Read chapter at 9 ")}));
        QCOMPARE(h->store.items().size(), 1);
        // The same id as before: without a chip the pulled timer is kept and not made anew.
        QCOMPARE(h->store.items().first().id, pulled.id);
        // Takes the pointer off the spot where the remove button was, so its tooltip does not
        // appear later.
        QTest::mouseMove(&h->window, QPoint(2, 2));
    }

    void quickTitleFollowsTheLanguage()
    {
        const Entry entry = h->store.add(QString(), 300);
        QSignalSpy posted(&h->l10n, &L10n::languageChanged);
        QVERIFY(h->openQuickTitle(entry, [](std::optional<QString>) {}));
        h->preferences.setUiLanguage(QStringLiteral("da"));
        h->settle();
        QCOMPARE(h->text(QStringLiteral("savedTitle")), h->l10n.string(QStringLiteral("Reminder saved")));
        // Makes sure the Danish text differs from the English one, as otherwise the comparison
        // above could not show a change.
        QVERIFY(h->text(QStringLiteral("savedTitle")) != QStringLiteral("Reminder saved"));
        // The time keeps the desktop's style; the store tells the rest of the app, once.
        QVERIFY(h->text(QStringLiteral("dueLine")).contains(QStringLiteral("14:25")));
        QCOMPARE(posted.count(), 1);
    }

    // Keyboard alone: the panel opens with the first control focused, "New reminder" leads to
    // the title, and Escape first leaves what is open inside, then closes the panel.
    void escapeClosesThePanelOnceNothingInsideTakesIt()
    {
        int closes = 0;
        h->services.closePanel = [&closes] { ++closes; };
        QVERIFY(h->openPanel());
        h->window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&h->window));
        QQuickItem* newReminder = h->find(QStringLiteral("newReminderButton"));
        // The first control gets the focus a turn after opening. Return is sent after that, or it
        // would not press the button.
        QTRY_VERIFY(newReminder->hasActiveFocus());

        h->key(Qt::Key_Return);
        QQuickItem* title = h->find(QStringLiteral("reminderTitleField"));
        QVERIFY(title);
        QTRY_VERIFY(title->hasActiveFocus());
        h->type(QStringLiteral("Tea"));
        // The first Escape closes the form and gives the focus back to the button that opened it;
        // closes stays at 0.
        h->key(Qt::Key_Escape);
        QVERIFY(!h->model()->property("form").value<QObject*>()->property("open").toBool());
        QVERIFY(newReminder->hasActiveFocus());
        QCOMPARE(closes, 0);

        // A menu takes Escape for itself.
        QVERIFY(h->click(QStringLiteral("appearanceButton")));
        QVERIFY(h->find(QStringLiteral("appearanceMenu")));
        h->key(Qt::Key_Escape);
        QTRY_VERIFY(!h->find(QStringLiteral("appearanceMenu")));
        QCOMPARE(closes, 0);

        // So does the title editor of a card, which gives its title back unchanged.
        const Entry entry = h->store.add(QStringLiteral("Tea"), 300);
        h->settle();
        QVERIFY(h->click(inCard(entry, "cardHeader")));
        QVERIFY(h->click(inCard(entry, "renameButton")));
        QTRY_VERIFY(inCard(entry, "renameField") && inCard(entry, "renameField")->hasActiveFocus());
        h->type(QStringLiteral("x"));
        h->key(Qt::Key_Escape);
        // Asks the panel's list model directly whether an editor is still open. The model is
        // declared as a more general type, so it is cast to Panel.
        QVERIFY(!static_cast<Panel*>(h->model())->list().editing());
        QCOMPARE(h->store.items().first().title, QStringLiteral("Tea"));
        QCOMPARE(closes, 0);

        // The form, the menu and the editor have each used up an Escape. With nothing left open,
        // this one closes the panel.
        h->key(Qt::Key_Escape);
        QCOMPARE(closes, 1);
    }

    // The focus ring stands two points clear of its control in a colour of its own, so it shows
    // around the sand buttons too.
    void focusRingShowsAroundSandButtons()
    {
        QVERIFY(h->openPanel());
        QQuickItem* button = h->find(QStringLiteral("newReminderButton"));
        // Given with the Tab reason, as keyboard focus would be, since the ring is meant for that
        // kind of focus.
        button->forceActiveFocus(Qt::TabFocusReason);
        h->settle();
        QQuickItem* ring = PanelHarness::findIn(button, QStringLiteral("focusRing"));
        QVERIFY(ring && ring->isVisible());
        // Four points wider on either side: two of clear space and two of ring.
        QCOMPARE(ring->width(), button->width() + 8);
        QObject* theme = h->model()->property("theme").value<QObject*>();
        const QColor ringColour =
            ring->property("border").value<QObject*>()->property("color").value<QColor>();
        QCOMPARE(ringColour, theme->property("focusRing").value<QColor>());
        QVERIFY(ringColour != Theme::sand() || ring->width() > button->width() + 4);
    }

    void pullTextsFollowTheTray_data()
    {
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("symbol");
        QTest::addRow("tray at the top")
            << false << u"Or pull down to create"_s << u"Press and drag down to choose a duration"_s
            << u"Drag the tray bell downward to choose a timer duration."_s << u"arrow.down"_s;
        QTest::addRow("tray at the bottom")
            << true << u"Or pull up to create"_s << u"Press and drag up to choose a duration"_s
            << u"Drag the tray bell upward to choose a timer duration."_s << u"arrow.up"_s;
    }

    void pullTextsFollowTheTray()
    {
        QFETCH(bool, up);
        QFETCH(QString, title);
        QFETCH(QString, tooltip);
        QFETCH(QString, tip);
        QFETCH(QString, symbol);
        // The panel asks this service where a pull goes. A tray at the bottom of the screen leaves
        // room to pull up, one at the top to pull down.
        h->services.pullDirection = [up] { return up ? PullDirection::Up : PullDirection::Down; };
        QVERIFY(h->openPanel());
        QObject* texts = h->model()->property("texts").value<QObject*>();
        QCOMPARE(texts->property("pullTitle").toString(), title);
        QCOMPARE(texts->property("pullTooltip").toString(), tooltip);
        QCOMPARE(texts->property("tipDragText").toString(), tip);
        QCOMPARE(texts->property("pullSymbol").toString(), symbol);

        // Every language has both.
        h->preferences.setUiLanguage(u"fr"_s);
        h->settle();
        QVERIFY(texts->property("pullTitle").toString().contains(up ? u"haut"_s : u"bas"_s));
    }

    // A bell whose host passes no drag on (a StatusNotifierItem) sends the user to the card.
    void pullCardSaysWhereToPull()
    {
        // Says that the bell cannot be dragged, so the card's subtitle has to offer the card
        // itself instead.
        h->services.bellCanBePulled = [] { return false; };
        QVERIFY(h->openPanel());
        QObject* texts = h->model()->property("texts").value<QObject*>();
        QCOMPARE(texts->property("pullSubtitle").toString(), u"Drag this card to set a timer"_s);
        h->preferences.setUiLanguage(u"fr"_s);
        h->settle();
        QVERIFY(texts->property("pullSubtitle").toString() != u"Drag this card to set a timer"_s);
    }

    // Titles of tips follow the panel's direction whatever their own script ("Alt + drag").
    void tipsAlignWithTheReadingDirection_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("alignment");
        QTest::addRow("arabic") << u"ar"_s << int(Qt::AlignRight);
        QTest::addRow("english") << u"en"_s << int(Qt::AlignLeft);
    }

    void tipsAlignWithTheReadingDirection()
    {
        QFETCH(QString, language);
        QFETCH(int, alignment);
        h->preferences.setUiLanguage(language);
        QVERIFY(h->openPanel());
        QVERIFY(h->click(QStringLiteral("tipsButton")));
        QList<QQuickItem*> texts;
        // Walks the visual tree by childItems, because an item's visual parent need not be its
        // QObject parent. It refers to itself by name, which a plain lambda held in auto could not
        // do, hence std::function.
        std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
            if (item->objectName() == u"tipTitle" || item->objectName() == u"tipText")
                texts.append(item);
            for (QQuickItem* child : item->childItems())
                collect(child);
        };
        collect(h->content);
        // The exact number keeps the loop below from passing over an empty list if the items were
        // renamed.
        QCOMPARE(texts.size(), 10);
        for (QQuickItem* text : texts)
            QVERIFY2(text->property("effectiveHorizontalAlignment").toInt() == alignment,
                     qPrintable(text->property("text").toString()));
    }

    // The deadline's hour follows the locale's clock: 24 hours or 12 with its day period.
    void formTimeFollowsTheLocaleHourCycle_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("hour");
        QTest::addColumn<QString>("hourName");
        // With an empty code the system's language applies, which in this harness means a 24-hour
        // clock. The US English row then shows the same hour as 3 PM.
        QTest::addRow("en-GB") << u""_s << u"15"_s << u"Hour, 15"_s;
        QTest::addRow("en-US") << u"en-US"_s << u"3 PM"_s << u"Hour, 3 PM"_s;
        QTest::addRow("da") << u"da"_s << u"15"_s << u"Time, 15"_s;
        QTest::addRow("hi") << u"hi"_s << u"3 pm"_s << u"घंटा, 3 pm"_s;
        // Arabic changes the digits, the day period and the comma that joins the label to the
        // value, so the whole name is compared.
        QTest::addRow("ar") << u"ar"_s << u"٣ م"_s << u"الساعة، ٣ م"_s;
        QTest::addRow("zh-Hans") << u"zh-Hans"_s << u"15"_s << u"小时，15"_s;
        QTest::addRow("de") << u"de"_s << u"15"_s << u"Stunde, 15"_s;
        QTest::addRow("ja") << u"ja"_s << u"15"_s << u"時、15"_s;
        QTest::addRow("ru") << u"ru"_s << u"15"_s << u"Часы, 15"_s;
        QTest::addRow("it") << u"it"_s << u"15"_s << u"Ora, 15"_s;
        QTest::addRow("nl") << u"nl"_s << u"15"_s << u"Uur, 15"_s;
        QTest::addRow("pl") << u"pl"_s << u"15"_s << u"Godzina, 15"_s;
        // The day period leads in Korean.
        QTest::addRow("ko") << u"ko"_s << u"오후 3"_s << u"시, 오후 3"_s;
        QTest::addRow("tr") << u"tr"_s << u"15"_s << u"Saat, 15"_s;
        QTest::addRow("uk") << u"uk"_s << u"15"_s << u"Години, 15"_s;
    }

    void formTimeFollowsTheLocaleHourCycle()
    {
        QFETCH(QString, language);
        QFETCH(QString, hour);
        QFETCH(QString, hourName);
        h->preferences.setUiLanguage(language);
        QVERIFY(h->openPanel());
        QVERIFY(h->click(QStringLiteral("newReminderButton")));
        // 14:20 and an hour ahead.
        QQuickItem* stepper = h->find(QStringLiteral("hourStepper"));
        QCOMPARE(stepper->property("displayText").toString(), hour);
        // Reads what a screen reader would get for the stepper. The name joins the label and the
        // displayed value, and the role tells that it can be stepped.
        QAccessibleInterface* named = QAccessible::queryAccessibleInterface(stepper);
        QVERIFY(named);
        QCOMPARE(named->text(QAccessible::Name), hourName);
        QCOMPARE(named->role(), QAccessible::SpinBox);
    }

    // Controls are named by purpose with their value; static texts stay out of the focus chain;
    // what looks disabled is reported disabled.
    void controlsAreNamedByPurpose()
    {
        const Entry entry = h->store.add(QStringLiteral("Tea"), 300);
        QVERIFY(h->openPanel());
        QVERIFY(h->click(QStringLiteral("newReminderButton")));
        auto name = [this](const char* objectName) {
            QAccessibleInterface* iface =
                QAccessible::queryAccessibleInterface(h->find(QString::fromLatin1(objectName)));
            return iface ? iface->text(QAccessible::Name) : u"<none>"_s;
        };
        QCOMPARE(name("minuteStepper"), u"Minute, 20"_s);
        QCOMPARE(name("previousDayButton"), u"Previous day"_s);
        QCOMPARE(name("nextDayButton"), u"Next day"_s);
        QCOMPARE(name("quitButton"), u"Quit Brisvale Reminder"_s);
        // The card's name is its title followed by the countdown, so the remaining time is heard
        // without opening the card.
        QCOMPARE(QAccessible::queryAccessibleInterface(inCard(entry, "cardHeader"))->text(QAccessible::Name),
                 u"Tea, "_s + cardText(entry, "countdownLine"));
        QVERIFY(!QAccessible::queryAccessibleInterface(h->find(u"deadlineDate"_s))->state().focusable);
        QVERIFY(!h->find(u"deadlineDate"_s)->activeFocusOnTab());

        QVERIFY(h->click(QStringLiteral("settingsButton")));
        QQuickItem* updates = h->find(QStringLiteral("checkForUpdatesButton"));
        // No update service is given here, so the button is disabled. The accessible state has to
        // say the same as the item.
        QVERIFY(!updates->isEnabled());
        QVERIFY(QAccessible::queryAccessibleInterface(updates)->state().disabled);
    }

    // A screen reader hears the list's count in words, in the plural form the language wants.
    void reminderCountIsNamedInWords()
    {
        // Russian has several plural forms: 2 takes one and 5 another. The counts 2 and then 2 + 3
        // = 5 cover both.
        h->preferences.setUiLanguage(u"ru"_s);
        for (int i = 0; i < 2; ++i)
            h->store.add(u"Tea"_s, 300 + i);
        QVERIFY(h->openPanel());
        auto name = [this] {
            return QAccessible::queryAccessibleInterface(h->find(u"totalCount"_s))->text(QAccessible::Name);
        };
        QCOMPARE(name(), u"2 напоминания"_s);
        for (int i = 0; i < 3; ++i)
            h->store.add(u"Tea"_s, 400 + i);
        // The entries are added while the panel is open, and the name follows on a later turn.
        QTRY_COMPARE(name(), u"5 напоминаний"_s);
        h->preferences.setUiLanguage(u"en"_s);
        QTRY_COMPARE(name(), u"5 reminders"_s);
    }

    // Over the open language list the wheel stays with the list: the page behind stays put.
    void wheelOverAnOpenListLeavesThePageStill()
    {
        QVERIFY(h->openPanel());
        QVERIFY(h->click(QStringLiteral("settingsButton")));
        QVERIFY(h->click(QStringLiteral("languagePicker")));
        QQuickItem* list = h->find(QStringLiteral("languagePickerChoices"));
        QVERIFY(PanelHarness::shown(list));
        QQuickItem* page = h->find(QStringLiteral("languagePicker"));
        QQuickItem* flickable = page;
        // Climbs from the picker to the scrolling area around it. The class is known here by its
        // name alone, so inherits is used and not a cast.
        while (flickable && !flickable->inherits("QQuickFlickable"))
            flickable = flickable->parentItem();
        QVERIFY(flickable);
        const qreal before = flickable->property("contentY").toReal();
        // The wheel is turned once over the middle of the list and once at another point of the
        // window.
        for (QPointF at :
             {list->mapToScene(QPointF(list->width() / 2, list->height() / 2)), QPointF(200, 200)}) {
            // An angle of -240 is two ordinary notches downwards, enough to move the page if the
            // event reached it. The event goes straight to the window, since Qt Test's mouse
            // helpers used here cover moves and clicks.
            QWheelEvent wheel(at, h->window.mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&h->window, &wheel);
            h->settle();
        }
        QCOMPARE(flickable->property("contentY").toReal(), before);
        // The list has to be open still. Had the wheel closed it, an unmoved page would prove
        // little.
        QVERIFY(h->find(QStringLiteral("languagePickerChoices")));
    }

    // The appearance button's tip does not stay over the menu it opened.
    void appearanceTipGivesWayToItsMenu()
    {
        QVERIFY(h->openPanel());
        QQuickItem* button = h->find(QStringLiteral("appearanceButton"));
        const QPoint middle =
            button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
        QTest::mouseMove(&h->window, middle);
        QTRY_VERIFY(PanelHarness::shown(h->find(QStringLiteral("hoverTip"))));
        QVERIFY(h->click(button));
        QVERIFY(h->find(QStringLiteral("appearanceMenu")));
        // A further move of one point over the button is what could bring its tip back while the
        // menu is open.
        QTest::mouseMove(&h->window, middle + QPoint(1, 0));
        // A fixed wait, because the absence of something cannot be awaited with a retry: the tip
        // has to be given time to appear if it is going to.
        QTest::qWait(700);
        QVERIFY(!h->find(QStringLiteral("hoverTip")));
    }

    // Whatever the panel and the prompt look up, from literals or from their tables of texts,
    // choices and quick starts, every language's table has.
    void everyTextLookedUpIsInEveryTable()
    {
        QStringList missing;
        // The handler is static and shared by every L10n object. It notes the language code with
        // the key, so a failure lists exactly what is missing and where.
        L10n::setMissingKeyHandler(
            [&missing](const QString& code, const QString& key) { missing.append(code + u": "_s + key); });
        const Entry active = h->store.add(u"Tea"_s, 600);
        addExpired(u"Bread"_s, 60);
        // Room for the open form, an open card and the footer below them.
        h->window.resize(420, 1400);
        for (const AppLanguage::Row& row : AppLanguage::all()) {
            // The keys are the English texts themselves, and the empty code stands for the
            // system's language, so neither row has a table to check here.
            if (row.code.isEmpty() || row.code == u"en")
                continue;
            h->preferences.setUiLanguage(row.code);
            QVERIFY(h->openPanel());
            QObject* theme = h->model()->property("theme").value<QObject*>();
            // Reads the list of choices directly, so that its texts are looked up in this language
            // even before the menu opens.
            QVERIFY(!theme->property("appearanceChoices").toList().isEmpty());
            // An open card, the open form, the settings, the tips and the appearance menu each
            // look up texts of their own. Leaving out a step would leave its texts unchecked.
            QVERIFY(h->click(cardFor(active)));
            QVERIFY(h->click(u"newReminderButton"_s));
            QVERIFY(h->click(u"settingsButton"_s));
            QVERIFY(h->click(u"tipsButton"_s));
            QVERIFY(h->click(u"appearanceButton"_s));
            h->key(Qt::Key_Escape);
            // The panel must go before the prompt can use the window, and the prompt before the
            // next language's panel.
            delete h->content;
            h->content = nullptr;
            QVERIFY(h->openQuickTitle(active, [](std::optional<QString>) {}));
            delete h->content;
            h->content = nullptr;
        }
        // Dropped before missing goes out of scope, because the handler writes into it by
        // reference.
        L10n::setMissingKeyHandler({});
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
    }
};

// This macro creates a full GUI application, needed for windows and fonts, after it has called
// initMain. The moc file is included because the class with Q_OBJECT is defined in this source
// file.
QTEST_MAIN(PanelTest)
#include "tst_panel.moc"
