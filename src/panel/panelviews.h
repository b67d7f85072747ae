#pragma once

#include "panel.h"
#include "panelservices.h"
#include "quicktitle.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>

class DurationTexts;
class L10n;
class QQmlEngine;
class QQuickItem;
class Timers;

// Makes the content of the anchored panel: a fresh main panel or quick title prompt each time,
// as an item placed in the panel window's content item. The QML engine is only started by the
// first content, so an app whose panel was never opened carries none of it.
class PanelViews : public QObject
{
    Q_OBJECT
public:
    PanelViews(Timers& store, L10n& l10n, const DurationTexts& durations, PanelServices services,
               QObject* parent = nullptr);
    ~PanelViews() override;

    // Picks Qt Quick's software renderer (gradients and shapes, no GL context, a fraction of the
    // memory) unless QT_QUICK_BACKEND says otherwise. Call before the first Qt Quick window.
    static void chooseRenderer();

    // The returned item is a child of parent and owns its view model; deleting it drops the
    // content. Its implicit size is the content's size. nullptr when the QML failed to load
    // (see errorString).
    QQuickItem* createPanel(QQuickItem* parent, Panel::PullCallback pull);
    QQuickItem* createQuickTitle(QQuickItem* parent, const Entry& entry, QuickTitle::FinishCallback finish);

    bool engineStarted() const { return m_engine != nullptr; }
    // Gives back what closed content left behind (garbage, freed heap), keeping the engine warm
    // for the next opening. Runs by itself after content goes.
    void trim();

    QQmlEngine& engine();
    QString errorString() const { return m_errorString; }

    static QUrl panelUrl();
    static QUrl quickTitleUrl();

private:
    QQuickItem* create(const QUrl& url, QObject* model, QQuickItem* parent);

    Timers& m_store;
    L10n& m_l10n;
    const DurationTexts& m_durations;
    PanelServices m_services;
    std::unique_ptr<QQmlEngine> m_engine;

    QString m_errorString;
};
