/*
 * Keeps answers by request id, with m_order listing the same ids by age so the oldest can go
 * first.
 */
#include "instancerequestlog.h"

std::optional<QByteArray> InstanceRequestLog::answerTo(const QString& id, const QByteArray& line) const
{
    const auto it = m_answers.constFind(id);
    if (it == m_answers.constEnd() || it->line != line)
        return std::nullopt;
    return it->answer;
}

void InstanceRequestLog::remember(const QString& id, const QByteArray& line, const QByteArray& answer)
{
    // The first answer stands, and its id is never queued twice.
    if (m_answers.contains(id))
        return;
    if (m_order.size() >= capacity)
        m_answers.remove(m_order.dequeue());
    m_answers.insert(id, {line, answer});
    m_order.enqueue(id);
}
