#pragma once

#include "panelservices.h"

#include <QObject>
#include <QPointF>
#include <QTimer>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>
#include <functional>

class DurationTexts;
class L10n;
class Maintenance;
class Navigation;
class NewReminderForm;
class PanelTexts;
class ReminderListModel;
class SettingsPage;
class Theme;
class EntryStore;

// The main content of the panel: owns the view state of all its pages for one opening, ticks
// the countdowns once a second, and watches the two preferences whose change reaches beyond the
// panel (the language and the advance alert).
class Panel : public QObject
{
    Q_OBJECT
    // Panel.qml is the view of this model, so the model takes another name in QML.
    QML_NAMED_ELEMENT(PanelModel)
    QML_UNCREATABLE("Made by PanelViews for each opening.")
    Q_MOC_INCLUDE("maintenance.h")
    Q_MOC_INCLUDE("navigation.h")
    Q_MOC_INCLUDE("newreminderform.h")
    Q_MOC_INCLUDE("paneltexts.h")
    Q_MOC_INCLUDE("reminderlistmodel.h")
    Q_MOC_INCLUDE("settingspage.h")
    Q_MOC_INCLUDE("theme.h")
    Q_PROPERTY(Navigation* navigation READ navigationObject CONSTANT)
    Q_PROPERTY(ReminderListModel* list READ listObject CONSTANT)
    Q_PROPERTY(NewReminderForm* form READ formObject CONSTANT)
    Q_PROPERTY(SettingsPage* settings READ settingsObject CONSTANT)
    Q_PROPERTY(Maintenance* maintenance READ maintenanceObject CONSTANT)
    Q_PROPERTY(Theme* theme READ themeObject CONSTANT)
    Q_PROPERTY(PanelTexts* texts READ textsObject CONSTANT)
    Q_PROPERTY(QVariantList quickStarts READ quickStarts NOTIFY retranslated)

public:
    using PullCallback = std::function<void(QPointF screenPosition)>;

    Panel(EntryStore& store, L10n& l10n, const DurationTexts& durations, const PanelServices& services,
          PullCallback pull, QObject* parent = nullptr);
    ~Panel() override;

    Navigation& navigation() { return *m_navigation; }
    ReminderListModel& list() { return *m_list; }
    NewReminderForm& form() { return *m_form; }
    SettingsPage& settings() { return *m_settings; }
    Maintenance& maintenance() { return *m_maintenance; }
    Theme& theme() { return *m_theme; }
    PanelTexts& texts() { return *m_texts; }

    // A press on the pull-hint card, at this point of the screen.
    Q_INVOKABLE void startPull(qreal x, qreal y);
    // The quick-start buttons, each {text, seconds}: an untitled timer of 5, 15 or 60 minutes.
    QVariantList quickStarts() const;
    Q_INVOKABLE void quickStart(int index);
    Q_INVOKABLE void quit();
    // Escape with nothing inside the panel left to take it.
    Q_INVOKABLE void close();

    // The countdown lines and the form's save button follow the clock.
    void tick();

Q_SIGNALS:
    void retranslated();

private:
    void retranslate();

    Navigation* navigationObject() const { return m_navigation; }
    ReminderListModel* listObject() const { return m_list; }
    NewReminderForm* formObject() const { return m_form; }
    SettingsPage* settingsObject() const { return m_settings; }
    Maintenance* maintenanceObject() const { return m_maintenance; }
    Theme* themeObject() const { return m_theme; }
    PanelTexts* textsObject() const { return m_texts; }

    EntryStore& m_store;
    L10n& m_l10n;
    PullCallback m_pull;
    std::function<void()> m_quit;
    std::function<void()> m_close;
    QTimer m_ticker;

    Theme* m_theme;
    PanelTexts* m_texts;
    NewReminderForm* m_form;
    Navigation* m_navigation;
    ReminderListModel* m_list;
    SettingsPage* m_settings;
    Maintenance* m_maintenance;
};
