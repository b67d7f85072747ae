/*
 * Offers QML one current page together with texts, a symbol and flags that are worked out from it
 * whenever they are read. A single signal therefore refreshes all the properties. QML cannot set
 * the page directly but goes through the three press methods, which end in show().
 */
#pragma once

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

// The class holds only references to these two, so their headers are not needed here.
class L10n;
class NewReminderForm;

// Which page the panel shows, the header's texts for it and the footer's buttons that move
// between the pages.
class Navigation : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the panel's model.")
    Q_PROPERTY(Page page READ page NOTIFY pageChanged)
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY pageChanged)
    Q_PROPERTY(QString headerSubtitle READ headerSubtitle NOTIFY pageChanged)
    Q_PROPERTY(bool backButtonShown READ backButtonShown NOTIFY pageChanged)
    Q_PROPERTY(QString backTooltip READ backTooltip NOTIFY pageChanged)
    Q_PROPERTY(QString settingsButtonText READ settingsButtonText NOTIFY pageChanged)
    Q_PROPERTY(QString settingsButtonSymbol READ settingsButtonSymbol NOTIFY pageChanged)
    Q_PROPERTY(bool settingsButtonDirectional READ settingsButtonDirectional NOTIFY pageChanged)
    Q_PROPERTY(QString settingsButtonTooltip READ settingsButtonTooltip NOTIFY pageChanged)
    Q_PROPERTY(QString tipsTooltip READ tipsTooltip NOTIFY pageChanged)

public:
    enum class Page { Reminders, Settings, Tips };
    // Registers the names, so QML can compare the page with Navigation.Settings rather than a
    // number.
    Q_ENUM(Page)

    Navigation(const L10n& l10n, NewReminderForm& form, QObject* parent = nullptr);

    Page page() const { return m_page; }
    QString headerTitle() const;
    QString headerSubtitle() const;
    bool backButtonShown() const { return m_page != Page::Reminders; }
    QString backTooltip() const;
    QString settingsButtonText() const;
    // Tests the same page as settingsButtonDirectional(), and the two must stay in step.
    QString settingsButtonSymbol() const;
    // The back arrow turns around right to left; the gear does not.
    bool settingsButtonDirectional() const { return m_page == Page::Settings; }
    QString settingsButtonTooltip() const;
    QString tipsTooltip() const;

    Q_INVOKABLE void pressSettings();
    Q_INVOKABLE void pressTips();
    Q_INVOKABLE void pressBack();

    // The page stays the same, so show() would send nothing; the bare signal makes every text be
    // looked up again.
    void retranslate() { Q_EMIT pageChanged(); }

Q_SIGNALS:
    // Also sent by retranslate(), so a listener cannot assume that the page differs.
    void pageChanged();

private:
    // Kept from QML, which could otherwise change pages without closing the form.
    void show(Page page);

    // Both objects are only referred to and must outlive this one.
    const L10n& m_l10n;
    NewReminderForm& m_form;
    Page m_page = Page::Reminders;
};
