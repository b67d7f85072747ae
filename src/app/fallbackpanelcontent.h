#pragma once

#include "menubar/panelcontent.h"

#include <QObject>
#include <QStringList>

class DurationTexts;
class L10n;
class Timers;

// What the panel shows until its full views are plugged in: the running timers with the time
// left, and a one-line prompt for a new timer's title.
class FallbackPanelContent final : public PanelContent
{
public:
    FallbackPanelContent(Timers& store, const DurationTexts& texts, const L10n& l10n);

    QQuickItem* makePanel(QQmlEngine& engine, std::function<void(QPointF)> pull) override;
    QQuickItem* makeQuickTitle(QQmlEngine& engine, const Entry& entry,
                               std::function<void(const std::optional<QString>&)> finish) override;

private:
    Timers& m_store;
    const DurationTexts& m_texts;
    const L10n& m_l10n;
};

// The lines of the running timers, soonest first, for the fallback panel.
class FallbackTimerLines : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString heading READ heading CONSTANT)
    Q_PROPERTY(QStringList lines READ lines NOTIFY linesChanged)
public:
    FallbackTimerLines(Timers& store, const DurationTexts& texts, const L10n& l10n,
                       QObject* parent = nullptr);

    QString heading() const;
    QStringList lines() const { return m_lines; }
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void linesChanged();

private:
    Timers& m_store;
    const DurationTexts& m_texts;
    const L10n& m_l10n;
    QStringList m_lines;
};

// The answer of the fallback title prompt.
class FallbackTitlePrompt : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString placeholder READ placeholder CONSTANT)
public:
    FallbackTitlePrompt(QString placeholder, std::function<void(const std::optional<QString>&)> finish,
                        QObject* parent = nullptr);

    QString placeholder() const { return m_placeholder; }
    // An empty title drops the timer, like closing the prompt.
    Q_INVOKABLE void submit(const QString& title);
    Q_INVOKABLE void dismiss();

private:
    QString m_placeholder;
    std::function<void(const std::optional<QString>&)> m_finish;
};
