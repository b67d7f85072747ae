#pragma once

#include <QByteArray>
#include <QHash>
#include <QQueue>
#include <QString>
#include <optional>

// The answers to the latest requests that carried an id. A client whose request timed out (the
// app was stopped, or busy) asks again with the same id, and the first request may still have
// been carried out meanwhile: the log answers the repeat with what was done the first time.
class InstanceRequestLog
{
public:
    // How many answers are kept; a client asks again within seconds, after a few others at most.
    static constexpr qsizetype capacity = 256;

    bool knows(const QString& id) const { return m_answers.contains(id); }
    // The answer given to id, when this exact request line was answered before.
    std::optional<QByteArray> answerTo(const QString& id, const QByteArray& line) const;
    void remember(const QString& id, const QByteArray& line, const QByteArray& answer);

private:
    struct Answered
    {
        QByteArray line;
        QByteArray answer;
    };
    QHash<QString, Answered> m_answers;
    QQueue<QString> m_order; // oldest first
};
