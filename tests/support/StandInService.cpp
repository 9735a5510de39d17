/*
 * Runs an external service executable as a child process for tests to talk to over loopback.
 * start() launches it, gathers its standard output until it reports that it listens, and on the
 * first successful run reads the demo login from that output. The login then stays in the object
 * and marks the data folder as seeded for later starts. stop() ends the process, and the
 * destructor calls it too.
 */
#include "StandInService.h"

#include <QRegularExpression>
#include <QtTest>

StandInService::StandInService(QString executable) : m_executable(std::move(executable)) {}

StandInService::~StandInService()
{
    stop();
}

bool StandInService::start(QString* error)
{
    m_process.setProgram(m_executable);
    QStringList args{QStringLiteral("--data"),          m_data.filePath(QStringLiteral("service")),
                     QStringLiteral("--listen"),        QStringLiteral("127.0.0.1:0"),
                     QStringLiteral("--client-config"), clientConfig()};
    // The login is still empty until a start has succeeded, so a restart keeps the existing data.
    if (m_login.isEmpty())
        args << QStringLiteral("--seed") << QStringLiteral("demo");
    m_process.setArguments(args);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    if (!m_process.waitForStarted()) {
        *error = m_process.errorString();
        return false;
    }
    QString out;
    const bool listening = QTest::qWaitFor(
        [&] {
            out += QString::fromUtf8(m_process.readAllStandardOutput());
            // An early exit also ends the wait, so a service that fails at startup does not cost
            // the full minute.
            return out.contains(QStringLiteral("listening on")) || m_process.state() == QProcess::NotRunning;
        },
        60000);
    if (!listening || m_process.state() == QProcess::NotRunning) {
        *error = out + QString::fromUtf8(m_process.readAllStandardError());
        return false;
    }
    if (m_login.isEmpty()) {
        const auto demo = QRegularExpression(QStringLiteral("demo login: (\\S+) password: (\\S+)")).match(out);
        if (!demo.hasMatch()) {
            *error = out;
            return false;
        }
        m_login = demo.captured(1);
        m_password = demo.captured(2);
    }
    return true;
}

bool StandInService::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return true;
    m_process.terminate();
    if (!m_process.waitForFinished(15000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
        return false;
    }
    return m_process.exitStatus() == QProcess::NormalExit;
}
