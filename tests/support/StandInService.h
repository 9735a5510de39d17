#pragma once

// The stand-in service as a child process on a loopback port with the demo data, for tests that
// drive the app end to end: it writes the client configuration and prints the demo login.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class StandInService {
public:
    explicit StandInService(QString executable);
    ~StandInService();

    // Starts the service (seeded the first time) and waits until it listens. The same data folder is
    // used again by a start after stop(), so what was written survives the restart.
    bool start(QString* error);
    // Asks the service to end; true when it ended by itself, in time (killed otherwise).
    bool stop();

    QString login() const { return m_login; }
    QString password() const { return m_password; }
    // The client configuration the service wrote: its address, CA and signing key.
    QString clientConfig() const { return m_data.filePath(QStringLiteral("client.json")); }

private:
    QString m_executable;
    QTemporaryDir m_data;
    QProcess m_process;
    QString m_login;
    QString m_password;
};
