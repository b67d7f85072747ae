/*
 * Builds two small QML views, the panel and the title prompt, and gives each a backend object as
 * an initial property. The timer backend rebuilds its lines of text when the store's itemsChanged
 * fires; the prompt backend hands the typed title, or none, to the finish callback.
 */
#include "fallbackpanelcontent.h"

#include "l10n/l10n.h"
#include "menubar/durationtexts.h"
#include "store/clock.h"
#include "store/timers.h"
#include "store/titletext.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <algorithm>
#include <cstdio>

namespace {

// Takes over backend: on success it becomes the item's child and goes with it, on failure it is
// deleted here. Null comes back when the file does not load or its root is not a QQuickItem.
QQuickItem* load(QQmlEngine& engine, const QString& name, QObject* backend)
{
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/brisvale/fallback/") + name));
    QObject* made =
        component.createWithInitialProperties({{QStringLiteral("backend"), QVariant::fromValue(backend)}});
    auto* item = qobject_cast<QQuickItem*>(made);
    if (!item) {
        std::fprintf(stderr, "brisvale-reminder: %s\n", qPrintable(component.errorString()));
        delete made;
        delete backend;
        return nullptr;
    }
    backend->setParent(item);
    return item;
}

} // namespace

FallbackPanelContent::FallbackPanelContent(Timers& store, const DurationTexts& texts, const L10n& l10n)
    : m_store(store), m_texts(texts), m_l10n(l10n)
{
}

QQuickItem* FallbackPanelContent::makePanel(QQmlEngine& engine, std::function<void(QPointF)>)
{
    return load(engine, QStringLiteral("FallbackPanel.qml"),
                new FallbackTimerLines(m_store, m_texts, m_l10n));
}

QQuickItem* FallbackPanelContent::makeQuickTitle(QQmlEngine& engine, const Entry&,
                                                 std::function<void(const std::optional<QString>&)> finish)
{
    return load(engine, QStringLiteral("FallbackQuickTitle.qml"),
                new FallbackTitlePrompt(m_l10n.string(QStringLiteral("Optional title")), std::move(finish)));
}

FallbackTimerLines::FallbackTimerLines(Timers& store, const DurationTexts& texts, const L10n& l10n,
                                       QObject* parent)
    : QObject(parent), m_store(store), m_texts(texts), m_l10n(l10n)
{
    connect(&m_store, &Timers::itemsChanged, this, &FallbackTimerLines::refresh);
    refresh();
}

QString FallbackTimerLines::heading() const
{
    return m_l10n.string(QStringLiteral("YOUR REMINDERS"));
}

// The time left is fixed into the text at this moment, so the lines grow old until the next
// itemsChanged or a call from QML.
void FallbackTimerLines::refresh()
{
    EntryList active;
    for (const Entry& entry : m_store.items()) {
        if (!entry.completed)
            active.append(entry);
    }
    std::sort(active.begin(), active.end(), [](const Entry& a, const Entry& b) { return a.due < b.due; });
    QStringList lines;
    // One moment serves all lines, so two timers due a minute apart also read a minute apart.
    const Moment now = m_store.clock().now();
    for (const Entry& entry : std::as_const(active)) {
        const QString title =
            entry.title.isEmpty() ? m_l10n.string(QStringLiteral("Timer")) : TitleText::shown(entry.title);
        lines.append(title + QStringLiteral(" · ") + m_texts.durationText(entry.due - now));
    }
    if (lines.isEmpty())
        lines.append(m_l10n.string(QStringLiteral("Nothing scheduled yet")));
    // Equal lines emit nothing, which spares the bound view a rebuild.
    if (lines != m_lines) {
        m_lines = lines;
        Q_EMIT linesChanged();
    }
}

FallbackTitlePrompt::FallbackTitlePrompt(QString placeholder,
                                         std::function<void(const std::optional<QString>&)> finish,
                                         QObject* parent)
    : QObject(parent), m_placeholder(std::move(placeholder)), m_finish(std::move(finish))
{
}

void FallbackTitlePrompt::submit(const QString& title)
{
    // "  Tea " is passed on as "Tea"; a title of spaces alone gives nullopt, the same answer as
    // dismiss().
    const QString trimmed = title.trimmed();
    if (m_finish)
        m_finish(trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed));
}

void FallbackTitlePrompt::dismiss()
{
    // Calling an empty std::function throws, hence the test here and in submit().
    if (m_finish)
        m_finish(std::nullopt);
}
