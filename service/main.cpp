// kestrova-service: a stand-in for the access-control service the app talks to.
#include "ApiServer.h"
#include "Credentials.h"
#include "DemoSeed.h"
#include "Store.h"
#include "Timings.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTextStream>
#include <QThread>

#include <openssl/crypto.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Carries a signal into the event loop: onSignal() writes a byte to [1], a QSocketNotifier in
// main() reads it from [0]. Both ends are -1 until main() makes the pair, so the handlers are
// installed only after that.
int signalPipe[2] = {-1, -1};

// Runs in signal context, where only async-signal-safe calls such as write() may be made; quitting
// Qt from here could deadlock or corrupt its state.
void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &c, 1);
}

// Flushes after each line, because stdout is fully buffered when it is a pipe or a file and a
// program waiting for a line would not see it.
void say(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

// std::exit() does not unwind the stack: when this is called inside the try block of main(), the
// objects living there are not destroyed.
[[noreturn]] void die(const QString& message)
{
    const QByteArray bytes = (u"kestrova-service: "_s + message + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::exit(1);
}

bool parseListen(const QString& text, QString& host, QHostAddress& address, quint16& port)
{
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0)
        return false;
    host = text.left(colon);
    bool ok = false;
    const uint p = text.mid(colon + 1).toUInt(&ok);
    if (!ok || p > 65535)
        return false;
    port = static_cast<quint16>(p);
    if (host == u"localhost"_s)
        address = QHostAddress(QHostAddress::LocalHost);
    else if (!address.setAddress(host))
        return false;
    return true;
}

// Every connection is a descriptor: allow as many as the system lets this process have.
void raiseFileLimit()
{
    struct rlimit limit {};
    // Raising the soft limit up to the hard one needs no privilege. A failure is ignored and the
    // service starts with the limit it had.
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

QString readPasswordFromStdin()
{
    // Reads one line without its line end; the string is null when the input is empty. Unlike an
    // argument, the password does not show in the process list.
    QTextStream in(stdin);
    return in.readLine();
}

} // namespace

int main(int argc, char** argv)
{
    // OpenSSL keeps its state to the very end instead of freeing it from an exit handler: the connection
    // threads are ended just before main() returns, and QThread::wait() returns before a thread's own
    // exit handlers have freed its OpenSSL state, which the library's teardown would pull away under
    // them (under the leak checker the service then ended with 1 after "stopped").
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    // Everything the service writes (keys, database, outbox, photographs) is for its owner only.
    ::umask(077);
    // Photographs are drawn with QPainter, which needs a GUI application; no display is used.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // One thread serves every connection: the plain UNIX event dispatcher costs less per socket event
    // than GLib's.
    if (qEnvironmentVariableIsEmpty("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    // --help and --version are answered by a plain application: the GUI one sets up a platform, which
    // warns on standard error when XDG_RUNTIME_DIR is not set.
    bool onlyAnswers = false;
    // The raw arguments are searched because the kind of application must be chosen before the
    // parser can run, and process() needs an application to exist.
    for (int i = 1; i < argc; ++i)
        for (const char* option : {"-h", "--help", "--help-all", "-v", "--version", "-?"})
            onlyAnswers = onlyAnswers || std::strcmp(argv[i], option) == 0;
    // Declared ahead of the server, the store and the notifier, so it is destroyed after them.
    std::unique_ptr<QCoreApplication> application =
        onlyAnswers ? std::make_unique<QCoreApplication>(argc, argv) : std::make_unique<QGuiApplication>(argc, argv);
    QCoreApplication& app = *application;
    QCoreApplication::setApplicationName(u"kestrova-service"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTROVA_VERSION));

    QCommandLineParser cli;
    cli.setApplicationDescription(
        u"Stand-in access-control service for KestrovaAdminPanel: HTTPS JSON API with signed answers.\n"
        "On first start in DIR it makes the signing key, a private CA, the server certificate and the database."_s);
    cli.addHelpOption();
    cli.addVersionOption();
    const QCommandLineOption data(u"data"_s, u"Folder of keys, database, outbox and photographs (required)."_s,
                                  u"DIR"_s);
    const QCommandLineOption listen(u"listen"_s,
                                    u"Address to listen on (default 127.0.0.1:8443); port 0 picks a free port."_s,
                                    u"HOST:PORT"_s, u"127.0.0.1:8443"_s);
    const QCommandLineOption seed(u"seed"_s, u"Fill the demo account (only \"demo\"); does nothing when done before."_s,
                                  u"demo"_s);
    const QCommandLineOption clientConfig(
        u"client-config"_s, u"Write the app's configuration file (API host, public key, CA) to FILE."_s, u"FILE"_s);
    const QCommandLineOption addUser(
        u"add-user"_s,
        u"Create an account LOGIN with two barriers of its own, reading its password from the first line of "
        "standard input, and exit. Meant for tests and local work."_s,
        u"LOGIN"_s);
    const QCommandLineOption workers(
        u"workers"_s,
        u"Worker threads for the database, password hashing and signing (default: one per core, at least 2)."_s,
        u"N"_s);
    const QCommandLineOption maxConnections(
        u"max-connections"_s,
        u"Open connections in all (default %1); past it the longest idle one is closed."_s.arg(
            ConnectionLimits::defaultTotal),
        u"N"_s);
    const QCommandLineOption maxPerAddress(
        u"max-connections-per-address"_s,
        u"Open connections of one client address (default %1); past it its longest idle one is closed."_s.arg(
            ConnectionLimits::defaultPerAddress),
        u"N"_s);
    const QCommandLineOption timeScale(
        u"time-scale"_s,
        u"Shortens every deadline, idle time and back-off by this factor, from 0.01 to 1 (default 1). For tests "
        "that watch them pass."_s,
        u"F"_s);
    cli.addOptions({data, listen, seed, clientConfig, addUser, workers, maxConnections, maxPerAddress, timeScale});
    // Answers --help and --version and reports unknown options by itself, ending the process; the
    // code below sees only options that parsed.
    cli.process(app);

    // QCommandLineParser has no notion of a required option, so this is checked by hand.
    if (!cli.isSet(data))
        die(u"--data DIR is required (see --help)"_s);
    if (cli.isSet(seed) && cli.value(seed) != u"demo"_s)
        die(u"--seed takes only \"demo\""_s);
    QString host;
    QHostAddress address;
    quint16 port = 0;
    if (!parseListen(cli.value(listen), host, address, port))
        die(u"--listen expects HOST:PORT with an IP address or localhost, for example 127.0.0.1:0"_s);

    // A machine with one core still gets 2 workers: the pool keeps one free of slow jobs. An
    // explicit number is held to the same minimum.
    int workerCount = std::max(2, QThread::idealThreadCount());
    if (cli.isSet(workers)) {
        bool ok = false;
        workerCount = cli.value(workers).toInt(&ok);
        if (!ok || workerCount < 2 || workerCount > 256)
            die(u"--workers expects a number from 2 to 256"_s);
    }
    ConnectionLimits::Caps caps{ConnectionLimits::defaultTotal, ConnectionLimits::defaultPerAddress};
    // Leaves the default in `value` when the option is absent; otherwise stores the number or ends
    // the process, naming the option in the message.
    auto cap = [&](const QCommandLineOption& option, int& value) {
        if (!cli.isSet(option))
            return;
        bool ok = false;
        value = cli.value(option).toInt(&ok);
        if (!ok || value < 1 || value > 100000)
            die(u"--"_s + option.names().constFirst() + u" expects a number from 1 to 100000"_s);
    };
    cap(maxConnections, caps.total);
    cap(maxPerAddress, caps.perAddress);
    if (cli.isSet(timeScale)) {
        bool ok = false;
        const double factor = cli.value(timeScale).toDouble(&ok);
        if (!ok || !(factor >= 0.01 && factor <= 1))
            die(u"--time-scale expects a number from 0.01 to 1"_s);
        // Must come before the server exists, since the figures are read without a lock. A factor
        // of 0.5 turns the 10000 ms handshake deadline into 5000 ms and the 120000 ms idle time
        // into 60000 ms.
        Timings::current() = Timings::scaled(factor);
    }
    raiseFileLimit();

    const QString dataDir = QFileInfo(cli.value(data)).absoluteFilePath();
    if (!QDir().mkpath(dataDir))
        die(u"cannot create "_s + dataDir);
    // The umask covers only what is newly created; a folder that was there before keeps its mode
    // unless it is narrowed here.
    QFile::setPermissions(dataDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    try {
        Store::configureLibrary();
        const QString databasePath = QDir(dataDir).filePath(u"kestrova.db"_s);
        Store store(databasePath);

        // Returns before any credentials are loaded or made and before a port is opened, so --seed
        // and --client-config have no effect beside --add-user.
        if (cli.isSet(addUser)) {
            const QString login = cli.value(addUser);
            addAccount(store, login, readPasswordFromStdin());
            say(u"kestrova-service: added account "_s + login);
            return 0;
        }

        const Credentials credentials = Credentials::loadOrCreate(dataDir);
        // Kept until the server listens, so that the login is printed only by a start that
        // succeeded.
        std::optional<DemoAccount> demo;
        if (cli.isSet(seed))
            demo = seedDemo(store, dataDir);

        // Declared after the store and the credentials, so on leaving the block the server is
        // destroyed first, while both still exist.
        ServiceFront server(credentials, dataDir, databasePath, workerCount, caps);
        QString error;
        // The port really bound, which differs from the requested one when that was 0; a result of
        // 0 means failure.
        const quint16 actualPort = server.start(address, port, &error);
        if (actualPort == 0)
            die(u"cannot listen on "_s + cli.value(listen) + u": "_s + error);
        if (!address.isLoopback())
            std::fputs("kestrova-service: warning: listening on a non-loopback address\n", stderr);

        // An IPv6 host needs brackets to set it apart from the port: "::1" on 8443 becomes
        // "[::1]:8443". The configuration below uses this text, so it can be written only once the
        // port is known.
        const QString apiHost = (address.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + host + u']' : host) +
                                u':' + QString::number(actualPort);
        if (cli.isSet(clientConfig)) {
            const QJsonObject config{{u"api_host"_s, apiHost},
                                     {u"public_key_pem"_s, QString::fromLatin1(credentials.publicKeyPem()).trimmed()},
                                     {u"ca_certificate_pem"_s, QString::fromLatin1(credentials.caCertificatePem())}};
            writePrivateFile(QFileInfo(cli.value(clientConfig)).absoluteFilePath(),
                             QJsonDocument(config).toJson(QJsonDocument::Indented));
        }

        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
            die(u"cannot set up signal handling"_s);
        QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
        // Taking the byte out keeps the notifier from firing again for the same signal. A signal
        // that arrives before exec() is not lost: its byte waits in the socket until the loop
        // runs.
        QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] {
            char c = 0;
            [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &c, 1);
            QCoreApplication::quit();
        });
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        // Blocking calls that a signal interrupts are resumed where the system allows it, instead
        // of failing with EINTR.
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGINT, &action, nullptr);
        // Writing to a connection the peer has closed then fails with EPIPE instead of killing the
        // process.
        std::signal(SIGPIPE, SIG_IGN);

        if (demo) {
            say(u"kestrova-service: demo login: "_s + demo->login + u" password: "_s + demo->password);
            if (!demo->passwordCurrent)
                std::fputs("kestrova-service: warning: the demo password was changed after seeding; the one shown "
                           "no longer signs in (a reset password is in outbox.txt)\n",
                           stderr);
        }
        // Printed once the port, the configuration file and the signal handlers are in place, so
        // whoever started the service can wait for this line before connecting or sending SIGTERM.
        say(u"kestrova-service: listening on https://"_s + apiHost);

        const int rc = app.exec();
        // Written when the event loop has ended; the server and the store are destroyed after it,
        // on return.
        std::fputs("kestrova-service: stopped\n", stderr);
        return rc;
    } catch (const std::exception& e) {
        // The try block has been unwound by now, so its server and store, if they were made, are
        // already destroyed.
        die(QString::fromUtf8(e.what()));
    }
}
