// scripts/run-app stopped from outside, as `make run` is: Ctrl-C on a terminal (a pseudo-terminal
// here) with its output going through `tee`, and SIGINT to its process group where there is no
// terminal. Each time the app, the VNC desktop and the service must be gone afterwards.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Fields of /proc/PID/stat after the command name; empty when the process is gone.
QList<QByteArray> statFields(pid_t pid)
{
    QFile file(u"/proc/%1/stat"_s.arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stat = file.readAll();
    return stat.mid(stat.lastIndexOf(')') + 2).split(' ');
}

bool alive(pid_t pid)
{
    const QList<QByteArray> fields = statFields(pid);
    return !fields.isEmpty() && fields.at(0) != "Z";
}

QString command(pid_t pid)
{
    QFile file(u"/proc/%1/comm"_s.arg(pid));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll().trimmed()) : QString();
}

// The processes below `root` whose names say they are the app, the service or the VNC server.
std::map<pid_t, QString> watchedBelow(pid_t root)
{
    std::multimap<pid_t, pid_t> children;
    for (const QString& entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        const QList<QByteArray> fields = number ? statFields(pid) : QList<QByteArray>{};
        if (fields.size() > 1)
            children.emplace(fields.at(1).toInt(), pid);
    }
    std::map<pid_t, QString> found;
    std::vector<pid_t> todo{root};
    while (!todo.empty()) {
        const pid_t parent = todo.back();
        todo.pop_back();
        for (auto [it, end] = children.equal_range(parent); it != end; ++it) {
            todo.push_back(it->second);
            const QString name = command(it->second);
            if (name.startsWith(u"kestrova-"_s) || name == u"Xvnc"_s)
                found.emplace(it->second, name);
        }
    }
    return found;
}

} // namespace

class RunAppTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(u"Xvnc"_s).isEmpty())
            QSKIP("Xvnc is not installed (scripts/install-deps installs it)");
        QVERIFY(m_runDir.isValid());
    }

    void stopsEverything_data()
    {
        QTest::addColumn<QString>("pipeline");
        QTest::addColumn<bool>("terminal");
        QTest::newRow("Ctrl-C, both outputs through tee") << u"%1 2>&1 | tee %2"_s << true;
        QTest::newRow("Ctrl-C, standard output through tee") << u"%1 | tee %2"_s << true;
        QTest::newRow("Ctrl-C, no pipe") << u"%1 >%2 2>&1"_s << true;
        QTest::newRow("SIGINT to the group, no terminal") << u"%1 2>&1 | tee %2 >/dev/null"_s << false;
    }

    void stopsEverything()
    {
        QFETCH(QString, pipeline);
        QFETCH(bool, terminal);
        const QString log = QDir(m_runDir.path()).filePath(u"log"_s);
        QFile::remove(log);
        const QByteArray shell =
            pipeline.arg(QStringLiteral(KESTROVA_RUN_APP " " KESTROVA_BUILD_DIR), log).toLocal8Bit();

        // No display: the script starts a VNC desktop of its own.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
            env.remove(name);
        env.insert(u"KESTROVA_RUN_DIR"_s, QDir(m_runDir.path()).filePath(u"run"_s));
        std::vector<QByteArray> envText;
        for (const QString& entry : env.toStringList())
            envText.push_back(entry.toLocal8Bit());
        std::vector<char*> envp;
        for (QByteArray& entry : envText)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        int master = -1;
        bool ended = false;
        const pid_t shellPid = terminal ? forkpty(&master, nullptr, nullptr, nullptr) : fork();
        QVERIFY(shellPid >= 0);
        if (shellPid == 0) {
            if (!terminal)
                setsid();
            char* argv[] = {const_cast<char*>("bash"), const_cast<char*>("-c"), const_cast<char*>(shell.constData()),
                            nullptr};
            execve("/bin/bash", argv, envp.data());
            _exit(127);
        }
        std::map<pid_t, QString> watched;
        auto reap = qScopeGuard([&] {
            // After a failure: what is still running was started here (the service and the VNC server
            // have sessions of their own, which the group's signal does not reach).
            for (const auto& entry : watched)
                if (alive(entry.first))
                    kill(entry.first, SIGTERM);
            if (master >= 0)
                ::close(master);
            int status = 0;
            if (!ended && waitpid(shellPid, &status, WNOHANG) == 0) {
                kill(-shellPid, SIGKILL);
                waitpid(shellPid, &status, 0);
            }
        });
        // The terminal's output is only drained here (the log file tells the progress).
        auto drain = [&] {
            if (master < 0)
                return;
            char buffer[4096];
            fd_set ready;
            FD_ZERO(&ready);
            FD_SET(master, &ready);
            timeval none{0, 0};
            while (select(master + 1, &ready, nullptr, nullptr, &none) > 0 && read(master, buffer, sizeof buffer) > 0)
                FD_SET(master, &ready);
        };
        auto logText = [&] {
            drain();
            QFile file(log);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };

        QTRY_VERIFY_WITH_TIMEOUT(logText().contains(u"the app is running"_s), 120000);
        QTRY_VERIFY_WITH_TIMEOUT((watched = watchedBelow(shellPid)).size() == 3, 10000);

        if (terminal)
            QCOMPARE(write(master, "\x03", 1), 1); // Ctrl-C
        else
            QCOMPARE(kill(-shellPid, SIGINT), 0);

        auto anyAlive = [&] {
            drain();
            for (const auto& entry : watched)
                if (alive(entry.first))
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(!anyAlive(), 20000);
        int status = 0;
        auto shellEnded = [&] {
            drain();
            ended = ended || waitpid(shellPid, &status, WNOHANG) == shellPid;
            return ended;
        };
        QTRY_VERIFY_WITH_TIMEOUT(shellEnded(), 20000);
        if (terminal) {
            // Only the script's job had the Ctrl-C: the pipeline ends normally and tee saw the end.
            QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, qPrintable(logText()));
            QVERIFY2(logText().contains(u"stopped the service"_s), qPrintable(logText()));
        }
    }

private:
    QTemporaryDir m_runDir;
};

QTEST_GUILESS_MAIN(RunAppTest)
#include "tst_RunApp.moc"
