#pragma once

#include "panel.h"
#include "panelservices.h"
#include "quicktitle.h"
#include "tray/panelcontent.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <chrono>

class DurationTexts;
class L10n;
class QQmlEngine;
class QQuickItem;
class EntryStore;

// Makes the content of the anchored panel: a fresh main panel or quick title prompt each time,
// with the engine it is given, so an app whose panel was never opened carries none of it.
class PanelViews : public QObject, public PanelContent
{
    Q_OBJECT
public:
    PanelViews(EntryStore& store, L10n& l10n, const DurationTexts& durations, PanelServices services,
               QObject* parent = nullptr);
    ~PanelViews() override;

    // PanelContent, for the anchored panel: parentless items made with its engine. Each owns its
    // view model; deleting it drops the content. Its implicit size is the content's size. nullptr
    // when the QML failed to load (see errorString).
    QQuickItem* makePanel(QQmlEngine& engine, std::function<void(QPointF)> pull,
                          PanelPage page = PanelPage::Reminders) override;
    QQuickItem* makeQuickTitle(QQmlEngine& engine, const Entry& entry,
                               std::function<void(const std::optional<QString>&)> finish) override;

    QString errorString() const { return m_errorString; }

    static QUrl panelUrl();
    static QUrl quickTitleUrl();

    // A compositor started or stopped: the views on screen change their sheet at once.
    void setCompositorRunning(bool running) override;

    // How long views stay closed before the fonts they drew with are given back.
    void setFontReleaseDelay(std::chrono::milliseconds delay) { m_fontRelease.setInterval(delay); }

private:
    QQuickItem* create(QQmlEngine& engine, const QUrl& url, QObject* model);
    QQuickItem* reportIfMissing(QQuickItem* item) const;
    static void prepare(QQmlEngine& engine);
    void trim(QQmlEngine* engine);
    static void releaseFonts();

    EntryStore& m_store;
    L10n& m_l10n;
    const DurationTexts& m_durations;
    PanelServices m_services;
    QTimer m_fontRelease;
    int m_viewsAlive = 0;
    QList<QPointer<QObject>> m_models; // of the views alive

    QString m_errorString;
};
