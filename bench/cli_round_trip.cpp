// One `kestrova-cli profile` as a script runs it (a whole process: start, configuration, session, TLS,
// the signed answer checked, the output) against curl sending the same POST to the same service with
// the same CA, once with TLS 1.2 and once with TLS 1.3.
//
// The service runs in a fresh data folder with an account of its own, signed in with the CLI. Each
// round runs the three in turn, the order rotating from round to round; every run is a new process
// and a new connection. Prints the medians, curl TLS 1.3 / curl TLS 1.2 (goal: at most 1.5) and, as
// its last lines, kestrova-cli / curl for each TLS version (goal: at most 1.2; the CLI speaks TLS 1.3).
//
//   cli_round_trip [--rounds N]   (default 31)
#include "StandInService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void die(const char* what)
{
    std::fprintf(stderr, "cli_round_trip: %s\n", what);
    std::exit(1);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 31;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(u"--rounds"_s); at >= 0 && at + 1 < args.size())
        rounds = std::clamp(args.at(at + 1).toInt(), 3, 1001);
    const QString curl = QStandardPaths::findExecutable(u"curl"_s);
    if (curl.isEmpty())
        die("curl is not installed (scripts/install-deps installs it)");

    QTemporaryDir dir;
    const QString defaults = dir.filePath(u"defaults.conf"_s);
    const QString login = u"bench@kestrova.local"_s;
    const QByteArray password = "bench-password-1";

    StandInService service(dir.filePath(u"service"_s));
    if (!service.addUser(login, QString::fromUtf8(password)))
        die("the account was not made");
    if (!service.start({}))
        die("the service did not start");
    const QString config = service.configPath();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"KESTROVA_CONFIG"_s, config);
    env.insert(u"KESTROVA_DEFAULTS_FILE"_s, defaults);
    QProcess signIn;
    signIn.setProcessEnvironment(env);
    signIn.start(QStringLiteral(KESTROVA_CLI_EXE), {u"sign-in"_s, login});
    signIn.write(password + '\n');
    signIn.closeWriteChannel();
    if (!signIn.waitForFinished(60000) || signIn.exitCode() != 0)
        die("the CLI did not sign in");
    const QString uid = QSettings(defaults, QSettings::NativeFormat).value(u"user_uid"_s).toString();
    if (uid.isEmpty())
        die("no session after sign-in");

    QFile configFile(config);
    if (!configFile.open(QIODevice::ReadOnly))
        die("no client configuration");
    const QString ca = dir.filePath(u"ca.pem"_s);
    QFile caFile(ca);
    if (!caFile.open(QIODevice::WriteOnly) || caFile.write(QJsonDocument::fromJson(configFile.readAll())
                                                               .object()
                                                               .value(u"ca_certificate_pem"_s)
                                                               .toString()
                                                               .toLatin1()) <= 0)
        die("no CA certificate in the client configuration");
    caFile.close();

    const QString url = u"https://127.0.0.1:%1/api/mobileVisitorApp/v1.0/profile"_s.arg(service.port());
    const QString body =
        QString::fromUtf8(QJsonDocument(QJsonObject{{u"user_uid"_s, uid}}).toJson(QJsonDocument::Compact));
    auto curlArgs = [&](const QString& version) {
        return QStringList{u"-sS"_s,
                           u"--fail"_s,
                           u"--cacert"_s,
                           ca,
                           version,
                           u"--tls-max"_s,
                           version.mid(6),
                           u"-H"_s,
                           u"Content-Type: application/json"_s,
                           u"-H"_s,
                           u"User-Agent: AppPacFromKestrovaAdminPanel"_s,
                           u"--data"_s,
                           body,
                           url};
    };
    struct Way {
        const char* name;
        QString program;
        QStringList arguments;
        QByteArray expect; // in the output of a good run
        std::vector<double> ms;
    };
    std::array<Way, 3> ways{Way{"kestrova-cli profile", QStringLiteral(KESTROVA_CLI_EXE), {u"profile"_s}, "@", {}},
                            Way{"curl, TLS 1.2", curl, curlArgs(u"--tlsv1.2"_s), "\"signature\"", {}},
                            Way{"curl, TLS 1.3", curl, curlArgs(u"--tlsv1.3"_s), "\"signature\"", {}}};
    auto runOnce = [&](Way& way) {
        QProcess run;
        run.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        run.start(way.program, way.arguments);
        if (!run.waitForFinished(60000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
            die(qPrintable(
                u"%1 failed: %2"_s.arg(QString::fromUtf8(way.name), QString::fromUtf8(run.readAllStandardError()))));
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (!run.readAllStandardOutput().contains(way.expect))
            die(qPrintable(u"%1 printed no answer"_s.arg(QString::fromUtf8(way.name))));
        return ms;
    };
    for (Way& way : ways)
        runOnce(way); // warm-up: files in the page cache, the service's statements prepared
    for (int round = 0; round < rounds; ++round)
        for (size_t i = 0; i < ways.size(); ++i) {
            Way& way = ways[(size_t(round) + i) % ways.size()];
            way.ms.push_back(runOnce(way));
        }

    for (const Way& way : ways)
        std::printf("%-22s median %6.1f ms over %d runs\n", way.name, median(way.ms), rounds);
    const double cli = median(ways[0].ms);
    const double tls12 = median(ways[1].ms);
    const double tls13 = median(ways[2].ms);
    std::printf("curl TLS 1.3 / curl TLS 1.2: %.2f\n", tls13 / tls12);
    std::printf("kestrova-cli / curl TLS 1.2: %.2f\n", cli / tls12);
    std::printf("kestrova-cli / curl TLS 1.3: %.2f\n", cli / tls13);
    return 0;
}
