// kestrova-service under load, on loopback: signed answers per second with 1, 4 and 16 keep-alive clients
// (the profile, and a page of 20 guests), each printed as a share of what the machine can sign at all
// (cores x RSA-2048 PKCS #1 v1.5 SHA-1 signatures per second on one thread, measured in the same run).
// Each row also shows the cores the service itself used meanwhile (its CPU time over the window) and the
// rate against those cores' signing limit, since the clients share the machine with it.
// Then the median answer time of a profile request alone and next to four clients signing in (right and
// wrong passwords), and of requests while 200 silent TCP connections are held.
//
//   service_load [--seconds S] [--hold H]   (S per measurement, default 3; H for the silent connections,
//   default S; KESTROVA_SERVICE=PATH runs another build)
#include "StandInService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Signatures per second of one thread, over a payload of the size of a guest page.
double signaturesPerSecond(double seconds)
{
    EVP_PKEY* key = EVP_RSA_gen(2048);
    const QByteArray message(2400, 'x');
    qint64 count = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < seconds * 1000) {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_PKEY_CTX* pctx = nullptr;
        size_t len = 0;
        unsigned char sig[512];
        len = sizeof sig;
        if (EVP_DigestSignInit(ctx, &pctx, EVP_sha1(), nullptr, key) != 1 ||
            EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) != 1 ||
            EVP_DigestSign(ctx, sig, &len, reinterpret_cast<const unsigned char*>(message.constData()),
                           size_t(message.size())) != 1) {
            std::fprintf(stderr, "signing failed\n");
            std::exit(1);
        }
        EVP_MD_CTX_free(ctx);
        ++count;
    }
    const double rate = double(count) * 1000.0 / double(clock.elapsed());
    EVP_PKEY_free(key);
    return rate;
}

// CPU time the process has used so far (all its threads), in seconds.
double cpuSeconds(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // After the command name: state is field 3; utime and stime are fields 14 and 15.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

QByteArray post(const QString& way, const QJsonObject& body)
{
    const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return "POST /api/mobileVisitorApp/v1.0/" + way.toLatin1() +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
           QByteArray::number(json.size()) + "\r\n\r\n" + json;
}

// One keep-alive connection sending the same request again as soon as its answer is complete; it notes
// when each answer arrived and how long it took.
class Client : public QObject {
public:
    struct Answer {
        qint64 atNs; // on the run's clock
        qint64 tookUs;
        bool isSigned;
    };

    Client(quint16 port, const QSslConfiguration& tls, QByteArray request, const QElapsedTimer& runClock)
        : m_request(std::move(request)),
          m_runClock(runClock)
    {
        m_socket.setSslConfiguration(tls);
        connect(&m_socket, &QSslSocket::encrypted, this, [this] { send(); });
        connect(&m_socket, &QSslSocket::readyRead, this, &Client::onReadyRead);
        m_socket.connectToHostEncrypted(u"127.0.0.1"_s, port);
    }
    std::vector<Answer> answers;

private:
    void send()
    {
        m_sent.start();
        m_socket.write(m_request);
    }
    void onReadyRead()
    {
        m_buffer += m_socket.readAll();
        for (;;) {
            const qsizetype end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = m_buffer.left(end).toLower();
            const qsizetype at = head.indexOf("content-length:");
            if (at < 0) {
                m_socket.abort();
                return;
            }
            const qsizetype lineEnd = head.indexOf('\r', at);
            const qint64 length = head.mid(at + 15, lineEnd < 0 ? -1 : lineEnd - at - 15).trimmed().toLongLong();
            if (m_buffer.size() < end + 4 + length)
                return;
            const QByteArray body = m_buffer.mid(end + 4, length);
            m_buffer.remove(0, end + 4 + length);
            answers.push_back({m_runClock.nsecsElapsed(), m_sent.nsecsElapsed() / 1000,
                               head.startsWith("http/1.1 200") && body.contains("\"signature\":")});
            send();
        }
    }

    QSslSocket m_socket;
    QByteArray m_request;
    QByteArray m_buffer;
    QElapsedTimer m_sent;
    const QElapsedTimer& m_runClock;
};

struct Group {
    Group(QByteArray r, int n) : request(std::move(r)), clients(n) {}
    QByteArray request;
    int clients = 0;
    // Within the measured window, over all clients of the group:
    qint64 signedAnswers = 0;
    qint64 otherAnswers = 0;
    std::vector<qint64> latenciesUs;
};

// Runs every group's clients, each client on a thread of its own (so the clients are not what limits
// the rate), for a warm-up and then `seconds`; counts what arrived within the measured window. Returns
// the cores the service used in that window (its CPU time over the window's length): the clients run
// on the same machine, so this tells the service's share of it.
double run(const StandInService& service, const QSslConfiguration& tls, std::vector<Group>& groups, double seconds,
           int warmMs = 500)
{
    QElapsedTimer runClock;
    runClock.start();
    const qint64 from = qint64(warmMs) * 1000000;
    const qint64 to = from + qint64(seconds * 1e9);
    double serviceCores = 0;
    std::thread sampler([&] {
        std::this_thread::sleep_for(std::chrono::nanoseconds(from - runClock.nsecsElapsed()));
        const double cpuFrom = cpuSeconds(service.processId());
        const qint64 wallFrom = runClock.nsecsElapsed();
        std::this_thread::sleep_for(std::chrono::nanoseconds(to - runClock.nsecsElapsed()));
        serviceCores = (cpuSeconds(service.processId()) - cpuFrom) * 1e9 / double(runClock.nsecsElapsed() - wallFrom);
    });
    std::vector<std::pair<QThread*, std::vector<Client::Answer>*>> threads;
    std::vector<std::unique_ptr<std::vector<Client::Answer>>> results;
    std::vector<size_t> groupOf;
    const quint16 port = service.port();
    for (size_t g = 0; g < groups.size(); ++g) {
        for (int i = 0; i < groups[g].clients; ++i) {
            results.push_back(std::make_unique<std::vector<Client::Answer>>());
            std::vector<Client::Answer>* out = results.back().get();
            const QByteArray request = groups[g].request;
            QThread* thread = QThread::create([port, tls, request, &runClock, out, to] {
                QEventLoop loop;
                Client client(port, tls, request, runClock);
                QTimer::singleShot(int(to / 1000000) - int(runClock.elapsed()) + 50, &loop, &QEventLoop::quit);
                loop.exec();
                *out = std::move(client.answers);
            });
            threads.push_back({thread, out});
            groupOf.push_back(g);
            thread->start();
        }
    }
    for (auto& [thread, out] : threads) {
        thread->wait();
        delete thread;
    }
    sampler.join();
    for (size_t i = 0; i < results.size(); ++i) {
        Group& group = groups[groupOf[i]];
        for (const Client::Answer& a : *results[i]) {
            if (a.atNs < from || a.atNs > to)
                continue;
            (a.isSigned ? group.signedAnswers : group.otherAnswers)++;
            group.latenciesUs.push_back(a.tookUs);
        }
    }
    return serviceCores;
}

double medianMs(std::vector<qint64> us)
{
    if (us.empty())
        return -1;
    std::sort(us.begin(), us.end());
    return double(us[us.size() / 2]) / 1000.0;
}

void spin(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    double seconds = 3;
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(u"--seconds"_s);
    if (at >= 0 && at + 1 < args.size())
        seconds = std::clamp(args.at(at + 1).toDouble(), 0.5, 60.0);
    double hold = seconds;
    const qsizetype holdAt = args.indexOf(u"--hold"_s);
    if (holdAt >= 0 && holdAt + 1 < args.size())
        hold = std::clamp(args.at(holdAt + 1).toDouble(), 1.0, 120.0);

    const int cores = QThread::idealThreadCount();
    const double perCore = signaturesPerSecond(std::min(seconds, 2.0));
    const double limit = perCore * cores;
    std::printf("RSA-2048 signatures per second: %.0f on one thread, x %d cores = %.0f\n", perCore, cores, limit);

    QTemporaryDir root;
    StandInService service(QDir(root.path()).filePath(u"data"_s));
    if (!service.addUser(u"bench@test"_s, u"bench-secret-1"_s) || !service.start()) {
        std::fprintf(stderr, "cannot start the service\n");
        return 1;
    }
    ServiceClient client(service);
    const QString uid = client.signIn(service.demoLogin(), service.demoPassword());
    if (uid.isEmpty()) {
        std::fprintf(stderr, "cannot sign in\n");
        return 1;
    }
    const QSslConfiguration tls = client.tls();
    const QByteArray profile = post(u"profile"_s, ServiceClient::body(uid));
    const QByteArray guests = post(u"guest"_s, ServiceClient::body(uid, {{u"limit"_s, 20}, {u"offset"_s, 0}}));

    // "service cores": the cores the service kept busy in the window (the clients take the others);
    // "share of its cores": the answers per second against what those cores can sign at all.
    std::printf("\n%-8s %-12s %14s %18s %14s %14s %18s\n", "clients", "way", "answers/s", "share of limit", "median ms",
                "service cores", "share of its cores");
    double at16 = 0;
    double at16Own = 0;
    for (int count : {1, 4, 16}) {
        for (const auto& [name, request] : {std::pair{"profile", profile}, std::pair{"guest page", guests}}) {
            std::vector<Group> groups{Group(request, count)};
            const double serviceCores = run(service, tls, groups, seconds);
            const double rate = double(groups[0].signedAnswers) / seconds;
            std::printf(
                "%-8d %-12s %14.0f %18.3f %14.2f %14.2f %18.3f%s\n", count, name, rate, rate / limit,
                medianMs(groups[0].latenciesUs), serviceCores, serviceCores > 0 ? rate / (serviceCores * perCore) : 0.0,
                groups[0].otherAnswers ? qPrintable(u"  (%1 unsigned answers)"_s.arg(groups[0].otherAnswers)) : "");
            std::fflush(stdout);
            if (count == 16) {
                at16 = std::max(at16, rate / limit);
                if (serviceCores > 0)
                    at16Own = std::max(at16Own, rate / (serviceCores * perCore));
            }
        }
    }

    // Sign-ins next to another user. Right passwords are never throttled, so they show the hashing alone.
    const QByteArray rightSignIn =
        post(u"authorization"_s,
             ServiceClient::body({}, {{u"email"_s, u"bench@test"_s}, {u"password"_s, u"bench-secret-1"_s}}));
    const QByteArray wrongSignIn =
        post(u"authorization"_s, ServiceClient::body({}, {{u"email"_s, u"bench@test"_s}, {u"password"_s, u"guess"_s}}));
    auto medianNextTo = [&](const QByteArray& load) {
        std::vector<Group> groups{Group(profile, 1)};
        if (!load.isEmpty())
            groups.emplace_back(load, 4);
        run(service, tls, groups, seconds);
        spin(1500); // sign-ins still hashing end before the next measurement
        return medianMs(groups[0].latenciesUs);
    };
    const double alone = medianNextTo({});
    const double nextToRight = medianNextTo(rightSignIn);
    const double nextToWrong = medianNextTo(wrongSignIn);
    std::printf("\nmedian profile answer: alone %.2f ms; next to 4 clients signing in: %.2f ms (right password, "
                "ratio %.2f), %.2f ms (wrong password, ratio %.2f)\n",
                alone, nextToRight, nextToRight / alone, nextToWrong, nextToWrong / alone);

    // Requests on fresh connections while 200 silent TCP connections are held; each one the service drops
    // is opened again.
    {
        std::vector<std::unique_ptr<QTcpSocket>> silent;
        int reopened = 0;
        bool holding = true;
        for (int i = 0; i < 200; ++i) {
            silent.push_back(std::make_unique<QTcpSocket>());
            QTcpSocket* socket = silent.back().get();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, &reopened, &holding, &service] {
                if (!holding)
                    return;
                ++reopened;
                QTimer::singleShot(50, socket,
                                   [socket, &service] { socket->connectToHost(u"127.0.0.1"_s, service.port()); });
            });
            socket->connectToHost(u"127.0.0.1"_s, service.port());
        }
        spin(500);
        std::vector<qint64> us;
        qint64 unanswered = 0;
        QElapsedTimer held;
        held.start();
        while (held.elapsed() < hold * 1000) {
            ServiceClient fresh(service);
            fresh.setTimeout(10000);
            QElapsedTimer clock;
            clock.start();
            if (fresh.call("POST", u"profile"_s, ServiceClient::body(uid)).status)
                us.push_back(clock.nsecsElapsed() / 1000);
            else
                ++unanswered;
            spin(100);
        }
        holding = false;
        silent.clear();
        ServiceClient fresh(service);
        fresh.setTimeout(10000);
        QElapsedTimer clock;
        clock.start();
        const bool answeredAfter = fresh.call("POST", u"profile"_s, ServiceClient::body(uid)).status;
        const double afterMs = double(clock.nsecsElapsed()) / 1e6;
        std::printf("\nnew connection + profile while 200 silent connections are held for %.0f s (%d reopened after "
                    "the service dropped them): median %.2f ms, worst %.2f ms, %lld not answered within 10 s; "
                    "after they closed: %s\n",
                    hold, reopened, medianMs(us),
                    us.empty() ? -1.0 : double(*std::max_element(us.begin(), us.end())) / 1000.0, unanswered,
                    answeredAfter ? qPrintable(u"%1 ms"_s.arg(afterMs, 0, 'f', 2)) : "not answered");
    }

    service.stop();
    std::printf("\nratio at 16 clients (best way) / limit: %.3f\n", at16);
    std::printf("ratio at 16 clients (best way) / limit of the cores the service used: %.3f\n", at16Own);
    return 0;
}
