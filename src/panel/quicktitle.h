#pragma once

#include "panelservices.h"
#include "store/entry.h"

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>
#include <functional>
#include <optional>

class DurationTexts;
class L10n;
class PanelTexts;
class Theme;
class TypedTimeChip;
class EntryStore;

// The prompt shown right after a pull made an untitled timer: "Save title" (or Return) passes
// the text as typed; "Close" (or Escape) passes it trimmed, or nothing when nothing is left, which
// removes the timer. The callback runs at most once. A time typed with the title ("tea 4m") shows
// as a chip; kept, it makes the timer anew with that time, and the callback gets the rest of the
// text as the title of the timer it was given, which is gone by then.
class QuickTitle : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY retranslated)
    Q_PROPERTY(QString dueText READ dueText NOTIFY retranslated)
    // QuickTitle.qml is the view of this model, so the model takes another name in QML.
    QML_NAMED_ELEMENT(QuickTitleModel)
    QML_UNCREATABLE("Made by PanelViews for each prompt.")
    Q_MOC_INCLUDE("paneltexts.h")
    Q_MOC_INCLUDE("theme.h")
    Q_MOC_INCLUDE("typedtimechip.h")
    Q_PROPERTY(TypedTimeChip* typedTime READ typedTime CONSTANT)
    Q_PROPERTY(Theme* theme READ themeObject CONSTANT)
    Q_PROPERTY(PanelTexts* texts READ textsObject CONSTANT)

public:
    using FinishCallback = std::function<void(std::optional<QString> title)>;

    QuickTitle(EntryStore& store, const L10n& l10n, const DurationTexts& durations,
               const PanelServices& services, Entry entry, FinishCallback finish, QObject* parent = nullptr);
    ~QuickTitle() override;

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    // "In %@" with the timer's length, seconds kept.
    QString durationText() const;
    // "At %@" with the due time in the desktop's own time style.
    QString dueText() const;
    const Entry& entry() const { return m_entry; }
    TypedTimeChip* typedTime() const { return m_typedTime; }

    Q_INVOKABLE void save();
    Q_INVOKABLE void close();

Q_SIGNALS:
    void titleChanged();
    void retranslated();

private:
    void finish(std::optional<QString> title);
    // The chip's time in place of the pull's: true when it was taken.
    bool takeTypedTime();
    Theme* themeObject() const { return m_theme; }
    PanelTexts* textsObject() const { return m_texts; }

    EntryStore& m_store;
    const L10n& m_l10n;
    const DurationTexts& m_durations;
    Entry m_entry;
    FinishCallback m_finish;
    QString m_title;
    Theme* m_theme;
    PanelTexts* m_texts;
    TypedTimeChip* m_typedTime;
};
