// `kestrova-cli visits --all` over 10,000 visits of the stand-in service, against a minimal client
// that fetches the same pages and checks each signed answer with OpenSSL only.
//
// The service runs in a fresh data folder with an account of its own; its journal is filled through
// the service's API (10,000 barrier openings, each recorded as a visit). Then, side by side in
// alternating rounds:
//   cli:  `kestrova-cli visits --all --format csv` as a script runs it (a new process each time);
//   bare: one HTTPS connection asks the same offsets 0, 20, ..., 9,980 in turn; each envelope is
//         parsed, its payload base64-decoded and its RSA-SHA1 signature verified with OpenSSL.
// Each side is timed as wall time and as CPU time (user + system: the CLI's whole process, the
// bare client's whole process while it runs). Prints the medians and the medians of the paired
// cli/bare ratios, CPU time last (goal: at most 2). KESTROVA_CLI=PATH measures another build of
// the CLI the same way.
#include "StandInService.h"
#include "kit/UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// Has to be a multiple of the page size of 20: the bare client expects kVisits / 20 verified
// answers, here 500. With 10,010 its loop would ask for 501 pages while the division still gives
// 500.
constexpr int kVisits = 10000;
constexpr int kRounds = 5;
const QString kBase = u"/api/mobileVisitorApp/v1.0/"_s;

[[noreturn]] void die(const char* what)
{
    std::fprintf(stderr, "journal_cli: %s\n", what);
    std::exit(1);
}

// Takes a copy because nth_element reorders its input. The vector must not be empty. Five values
// give index 2, the third smallest; an even count gives the upper of the two middle values.
double median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// CPU seconds (user + system) of this process, or of its children that have been waited for.
double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The manager lives as long as the client, so successive posts can reuse its open connection
// instead of paying for a TLS handshake each time.
struct Client {
    QNetworkAccessManager manager;
    QString origin;

    // Blocks the caller by running a local event loop until the reply finishes, so requests go out
    // one after another. Status and network errors are not reported: a failed call returns
    // whatever body was read, and callers notice it by what is absent from the parsed JSON.
    QByteArray post(const QString& way, const QJsonObject& body)
    {
        QNetworkRequest request(QUrl(origin + kBase + way));
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        QNetworkReply* reply = manager.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QByteArray data = reply->readAll();
        reply->deleteLater();
        return data;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString defaults = dir.filePath(u"defaults.conf"_s);
    const QString login = u"bench@kestrova.local"_s;
    const QByteArray password = "bench-password-1";

    // An account of its own, then the service.
    StandInService service(dir.filePath(u"service"_s));
    if (!service.addUser(login, QString::fromUtf8(password)))
        die("the account was not made");
    if (!service.start({}))
        die("the service did not start");
    const QString config = service.configPath();

    const QJsonObject configuration = service.clientConfig();
    Client client;
    client.origin = u"https://127.0.0.1:%1"_s.arg(service.port());
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(
        QSslCertificate::fromData(configuration.value(u"ca_certificate_pem"_s).toString().toLatin1()));
    QSslConfiguration::setDefaultConfiguration(tls);
    const QByteArray pem = configuration.value(u"public_key_pem"_s).toString().toLatin1();
    BIO* bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!key)
        die("the service's key does not load");

    // Signed in with the CLI, as a script would be.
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
    const QString uid = kit::UserDefaults(defaults).string(u"user_uid"_s).value_or(QString());

    // The journal: 10,000 openings of the account's barriers.
    const QJsonObject profile =
        QJsonDocument::fromJson(
            QByteArray::fromBase64(QJsonDocument::fromJson(client.post(u"profile"_s, {{u"user_uid"_s, uid}}))
                                       .object()
                                       .value(u"data"_s)
                                       .toString()
                                       .toLatin1()))
            .object();
    QStringList barriers;
    for (const QJsonValue& b : profile.value(u"barriers"_s).toArray())
        if (b.toObject().value(u"is_active"_s).toBool())
            barriers.append(b.toObject().value(u"uid"_s).toString());
    if (barriers.isEmpty())
        die("the account has no active barrier");
    QElapsedTimer filling;
    filling.start();
    for (int i = 0; i < kVisits; ++i)
        client.post(
            u"barrier/open"_s,
            {{u"user_uid"_s, uid}, {u"params"_s, QJsonObject{{u"barrier_uid"_s, barriers.at(i % barriers.size())}}}});
    std::printf("journal filled: %d visits in %.1f s\n", kVisits, double(filling.elapsed()) / 1000);

    const QString cliExe = qEnvironmentVariableIsEmpty("KESTROVA_CLI") ? QStringLiteral(KESTROVA_CLI_EXE)
                                                                       : qEnvironmentVariable("KESTROVA_CLI");
    auto cli = [&] {
        QProcess run;
        run.setProcessEnvironment(env);
        run.start(cliExe, {u"visits"_s, u"--all"_s, u"--format"_s, u"csv"_s});
        if (!run.waitForFinished(300000) || run.exitCode() != 0)
            die("kestrova-cli visits --all failed");
        return run.readAllStandardOutput().count("\r\n") - 1;
    };
    const QString today = QDate::currentDate().toString(u"yyyy-MM-dd"_s);
    const QString weekAgo = QDate::currentDate().addDays(-7).toString(u"yyyy-MM-dd"_s);
    auto bare = [&] {
        int verified = 0;
        int items = 0;
        for (int offset = 0; offset < kVisits; offset += 20) {
            const QJsonObject params{{u"date"_s, QJsonObject{{u"from"_s, weekAgo}, {u"to"_s, today}}},
                                     {u"limit"_s, 20},
                                     {u"offset"_s, offset},
                                     {u"sort"_s, QJsonObject{{u"field"_s, u"date"_s}, {u"asc"_s, false}}}};
            const QJsonObject envelope =
                QJsonDocument::fromJson(client.post(u"visits"_s, {{u"user_uid"_s, uid}, {u"params"_s, params}}))
                    .object();
            const QByteArray payload = QByteArray::fromBase64(envelope.value(u"data"_s).toString().toLatin1());
            const QByteArray signature = QByteArray::fromBase64(envelope.value(u"signature"_s).toString().toLatin1());
            const QByteArray message = payload + ';' + QByteArray::number(envelope.value(u"timestamp"_s).toInteger());
            EVP_MD_CTX* ctx = EVP_MD_CTX_new();
            EVP_DigestVerifyInit(ctx, nullptr, EVP_sha1(), nullptr, key);
            verified +=
                EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.constData()),
                                 size_t(signature.size()), reinterpret_cast<const unsigned char*>(message.constData()),
                                 size_t(message.size())) == 1;
            EVP_MD_CTX_free(ctx);
            items += int(QJsonDocument::fromJson(payload).object().value(u"items"_s).toArray().size());
        }
        if (verified != kVisits / 20)
            die("an answer did not verify");
        return items;
    };

    std::vector<double> clis, bares, ratios, cliCpus, bareCpus, cpuRatios;
    QElapsedTimer timer;
    for (int round = 0; round < kRounds; ++round) {
        const double childrenBefore = cpuSeconds(RUSAGE_CHILDREN);
        timer.start();
        const qsizetype rows = cli();
        const double c = double(timer.nsecsElapsed());
        const double cCpu = cpuSeconds(RUSAGE_CHILDREN) - childrenBefore;
        const double selfBefore = cpuSeconds(RUSAGE_SELF);
        timer.start();
        const int items = bare();
        const double b = double(timer.nsecsElapsed());
        const double bCpu = cpuSeconds(RUSAGE_SELF) - selfBefore;
        if (rows != kVisits || items != kVisits)
            die("not every visit came back");
        if (cCpu <= 0 || bCpu <= 0)
            die("no CPU time was counted");
        clis.push_back(c);
        bares.push_back(b);
        ratios.push_back(c / b);
        cliCpus.push_back(cCpu);
        bareCpus.push_back(bCpu);
        cpuRatios.push_back(cCpu / bCpu);
    }
    EVP_PKEY_free(key);
    std::printf("kestrova-cli visits --all: median %.0f ms wall, %.0f ms CPU for %d visits\n", median(clis) / 1e6,
                median(cliCpus) * 1e3, kVisits);
    std::printf("bare client, same pages, OpenSSL-verified: median %.0f ms wall, %.0f ms CPU\n", median(bares) / 1e6,
                median(bareCpus) * 1e3);
    std::printf("cli / bare wall time (median of paired rounds): %.2f\n", median(ratios));
    std::printf("cli / bare CPU time (median of paired rounds): %.2f (goal <= 2)\n", median(cpuRatios));
    return 0;
}
