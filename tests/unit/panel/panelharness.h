#pragma once

#include "l10n/l10n.h"
#include "manualclock.h"
#include "panelviews.h"
#include "plistdefaults.h"
#include "recordingnotificationcenter.h"
#include "store/entrystore.h"
#include "store/preferences.h"
#include "tray/durationtexts.h"

#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <memory>

// The real panel QML over the real view models and a defaults file in a temporary folder, in an
// offscreen window drawn by the software renderer. The content is made as the anchored panel
// makes it, with an engine started by the first content.
struct PanelHarness
{
    QTemporaryDir dir;
    PlistDefaults defaults{dir.filePath(QStringLiteral("defaults.plist"))};
    RecordingNotificationCenter center;
    Preferences preferences{defaults};
    L10n l10n{preferences, QStringList{QStringLiteral("en-GB")}, QStringLiteral("en-GB")};
    ManualClock clock{Moment::fromDateTime(QDateTime(QDate(2026, 5, 4), QTime(14, 20), Qt::LocalTime))};
    EntryStore store{defaults, center, l10n, clock};
    DurationTexts durations{l10n, clock};
    PanelServices services;
    std::unique_ptr<PanelViews> views;
    std::unique_ptr<QQmlEngine> engine;
    QQuickWindow window;
    QQuickItem* content = nullptr;

    PanelHarness() { window.resize(420, 900); }

    // As the panel does: the content goes first, the window stays, its resources are let go.
    ~PanelHarness()
    {
        delete content;
        window.hide();
        window.releaseResources();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    void makeViews() { views = std::make_unique<PanelViews>(store, l10n, durations, services); }

    // Returns false (and says why) when the QML did not load.
    bool openPanel(Panel::PullCallback pull = {})
    {
        if (!views)
            makeViews();
        content = views->makePanel(startedEngine(), std::move(pull));
        return show();
    }

    bool openQuickTitle(const Entry& entry, QuickTitle::FinishCallback finish)
    {
        if (!views)
            makeViews();
        content = views->makeQuickTitle(startedEngine(), entry, std::move(finish));
        return show();
    }

    QQmlEngine& startedEngine()
    {
        if (!engine)
            engine = std::make_unique<QQmlEngine>();
        return *engine;
    }

    bool show()
    {
        if (!content) {
            qWarning("%s", qPrintable(views->errorString()));
            return false;
        }
        content->setParentItem(window.contentItem());
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }

    // Finds by object name through the visual tree too, where list delegates and popups live.
    static QQuickItem* findIn(QQuickItem* root, const QString& name)
    {
        if (!root)
            return nullptr;
        if (root->objectName() == name)
            return root;
        for (QQuickItem* child : root->childItems()) {
            if (QQuickItem* found = findIn(child, name))
                return found;
        }
        return nullptr;
    }

    QQuickItem* find(const QString& name) const
    {
        if (!content)
            return nullptr;
        if (auto* item = content->findChild<QQuickItem*>(name))
            return item;
        return findIn(window.contentItem(), name);
    }

    QObject* model() const { return content ? content->property("model").value<QObject*>() : nullptr; }

    // Settles the layout and bindings after a change before the next interaction. A person only
    // clicks what the window has drawn, and it lays out its positioners just before drawing, on
    // the display's next frame rather than the next turn of events: without that wait a click can
    // land on a menu whose rows are all still at its top, outside its clipped frame.
    void settle()
    {
        QCoreApplication::processEvents();
        if (content)
            content->polish();
        QTest::qWait(0);
        QCoreApplication::processEvents();
        if (window.isExposed() && !QQuickTest::qWaitForPolish(&window))
            qWarning("The panel's window did not lay out its items");
    }

    static bool shown(const QQuickItem* item)
    {
        return item && item->isVisible() && item->width() > 0 && item->height() > 0;
    }

    // A real click at the middle of the item, through the window.
    bool click(QQuickItem* item)
    {
        settle();
        if (!shown(item))
            return false;
        scrollIntoView(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        settle();
        return true;
    }

    // As a user scrolls a list or a page until the control is in sight.
    void scrollIntoView(QQuickItem* item)
    {
        for (QQuickItem* parent = item->parentItem(); parent; parent = parent->parentItem()) {
            if (!parent->inherits("QQuickFlickable"))
                continue;
            QQuickItem* contentItem = parent->property("contentItem").value<QQuickItem*>();
            const QRectF inContent = item->mapRectToItem(contentItem, item->boundingRect());
            const qreal top = parent->property("contentY").toReal();
            if (inContent.top() < top || inContent.bottom() > top + parent->height())
                parent->setProperty("contentY", std::max<qreal>(0, inContent.bottom() - parent->height()));
            settle();
        }
    }

    bool click(const QString& name) { return click(find(name)); }

    // Types text into the focused item, one key press per character.
    void type(const QString& text)
    {
        for (const QChar c : text) {
            const QChar upper = c.toUpper();
            const int code = upper.isLetterOrNumber() && upper.unicode() < 128
                                 ? upper.unicode()
                                 : (c == u' ' ? int(Qt::Key_Space) : 0);
            QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(&window, &press);
            QCoreApplication::sendEvent(&window, &release);
        }
        settle();
    }

    void key(Qt::Key key)
    {
        QTest::keyClick(&window, key);
        settle();
    }

    QString text(const QString& name) const
    {
        const QQuickItem* item = find(name);
        return item ? item->property("text").toString() : QString();
    }
};
