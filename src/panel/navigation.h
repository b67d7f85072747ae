#pragma once

#include <QObject>

class L10n;
class NewReminderForm;

// Which page the panel shows (tips wins over settings, else the reminders), the header's texts
// for it and the footer's buttons that move between the pages.
class Navigation : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool settings READ settings NOTIFY pageChanged)
    Q_PROPERTY(bool showingTips READ showingTips NOTIFY pageChanged)
    Q_PROPERTY(QString page READ page NOTIFY pageChanged)
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY pageChanged)
    Q_PROPERTY(QString headerSubtitle READ headerSubtitle NOTIFY pageChanged)
    Q_PROPERTY(bool backButtonShown READ backButtonShown NOTIFY pageChanged)
    Q_PROPERTY(QString backTooltip READ backTooltip NOTIFY pageChanged)
    Q_PROPERTY(QString settingsButtonText READ settingsButtonText NOTIFY pageChanged)
    Q_PROPERTY(QString settingsButtonSymbol READ settingsButtonSymbol NOTIFY pageChanged)
    Q_PROPERTY(QString settingsButtonTooltip READ settingsButtonTooltip NOTIFY pageChanged)
    Q_PROPERTY(QString tipsTooltip READ tipsTooltip NOTIFY pageChanged)

public:
    Navigation(const L10n& l10n, NewReminderForm& form, QObject* parent = nullptr);

    bool settings() const { return m_settings; }
    bool showingTips() const { return m_showingTips; }
    // "tips", "settings" or "reminders".
    QString page() const;
    QString headerTitle() const;
    QString headerSubtitle() const;
    bool backButtonShown() const { return m_settings || m_showingTips; }
    QString backTooltip() const;
    QString settingsButtonText() const;
    QString settingsButtonSymbol() const;
    QString settingsButtonTooltip() const;
    QString tipsTooltip() const;

    Q_INVOKABLE void pressSettings();
    Q_INVOKABLE void pressTips();
    Q_INVOKABLE void pressBack();

    void retranslate() { Q_EMIT pageChanged(); }

Q_SIGNALS:
    void pageChanged();

private:
    void set(bool settings, bool showingTips);

    const L10n& m_l10n;
    NewReminderForm& m_form;
    bool m_settings = false;
    bool m_showingTips = false;
};
