/*
 * Starts Xandikos as a child process on a free loopback port and returns once it accepts a
 * connection. start() must succeed before root() is of use, as it picks the port; on failure it
 * returns false and leaves the reason in m_error. The destructor ends the process.
 */
#include "xandikosserver.h"

#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <cstdio>

XandikosServer::~XandikosServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        // A polite stop gets five seconds before the kill.
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        // kill() does not wait, so the end is awaited here; after a normal exit this returns at
        // once.
        m_process.waitForFinished(5000);
    }
}

QUrl XandikosServer::root() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_port));
}

bool XandikosServer::start()
{
    // It cannot say which port it bound: a free one is taken here and handed over.
    {
        // The inner block closes the probe, which frees the port before the child binds it.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost)) {
            m_error = probe.errorString();
            return false;
        }
        m_port = probe.serverPort();
    }
    // Its log is passed on, each request's line aside.
    m_process.setReadChannel(QProcess::StandardError);
    QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process, [this] {
        // Takes whole lines only; a partial one stays buffered until the rest arrives.
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine();
            if (!line.startsWith("INFO:"))
                std::fputs(line.constData(), stderr);
        }
    });
    m_process.start(QStringLiteral("xandikos"),
                    {QStringLiteral("-d"), m_dir.path(), QStringLiteral("--defaults"), QStringLiteral("-l"),
                     QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(m_port)});
    if (!m_process.waitForStarted()) {
        m_error = m_process.errorString();
        return false;
    }
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        if (m_process.state() != QProcess::Running) {
            m_error = QStringLiteral("xandikos exited");
            return false;
        }
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        if (socket.waitForConnected(200))
            return true;
        // A refused connection returns at once, so the pause keeps the loop from spinning.
        QThread::msleep(50);
    }
    m_error = QStringLiteral("xandikos does not listen");
    return false;
}
