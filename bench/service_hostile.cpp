// kestrova-service against one hostile address or account, on loopback.
//  1. The sign-in median of one address alone, then while another address floods the password hash
//     with 32 kept-alive connections, each sending 16 right sign-ins at once and 16 more whenever those
//     are answered, then after the flood; printed as the ratio to the median alone (goal: at most 3).
//  2. The service's resident memory before and after one account sends 24 bodies with names of 400 KB
//     at once (goal: at most 96 MB more), and the largest page of that account's guests (goal: under
//     16 MiB, what the app takes in).
//
//   service_hostile [--probes N]   (N sign-ins measured each time, default 11; KESTROVA_SERVICE=PATH
//   runs another build)
#include "StandInService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Builds the whole request as raw bytes, so Pipe can write copies back to back without waiting for
// answers. Content-Length must be the exact byte size of the JSON, because it alone tells the
// receiver where one request ends and the next begins.
QByteArray signInRequest(const QString& login, const QString& password)
{
    const QByteArray json = QJsonDocument(ServiceClient::body({}, {{u"email"_s, login}, {u"password"_s, password}}))
                                .toJson(QJsonDocument::Compact);
    return "POST /api/mobileVisitorApp/v1.0/authorization HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
           "application/json\r\nContent-Length: " +
           QByteArray::number(json.size()) + "\r\n\r\n" + json;
}

// One kept-alive HTTPS connection from a chosen loopback address that writes `batch` requests at once
// and counts the answers; with `again`, each answered batch is followed by the next.
class Pipe : public QObject {
public:
    Pipe(const QSslConfiguration& tls, quint16 port, const QString& from, QByteArray request, int batch, bool again)
        : m_request(std::move(request)),
          m_batch(batch),
          m_again(again)
    {
        m_socket.setSslConfiguration(tls);
        // The local address is bound before connecting, since it becomes the peer address the
        // service sees. This is how probe and flood, both on one machine, appear as two different
        // clients.
        m_socket.bind(QHostAddress(from));
        // Nothing is sent before the TLS handshake ends. A flooding pipe then starts by itself,
        // while the probe only becomes ready and waits for its caller to send.
        connect(&m_socket, &QSslSocket::encrypted, this, [this] {
            m_ready = true;
            if (m_again)
                send();
        });
        connect(&m_socket, &QSslSocket::readyRead, this, &Pipe::read);
        m_socket.connectToHostEncrypted(u"127.0.0.1"_s, port);
    }
    // Only keeps further batches from being sent; requests already written are still answered and
    // still counted down in waiting().
    void stop() { m_again = false; }
    bool ready() const { return m_ready; }
    // Sends one batch and returns; `answered` counts up as its answers come.
    void send()
    {
        // Counted up before the write, so waiting() is nonzero from the moment a batch is handed
        // over until its last answer has been parsed.
        m_waiting += m_batch;
        m_socket.write(m_request.repeated(m_batch));
    }
    int waiting() const { return m_waiting; }
    int answered(int status) const { return m_statuses.value(status); }

private:
    // Splits the byte stream into answers. One readyRead may bring part of an answer or several,
    // so the loop takes off each complete one and leaves the rest in m_buffer for the next call.
    void read()
    {
        m_buffer += m_socket.readAll();
        for (;;) {
            const qsizetype end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            // Header names are case-insensitive in HTTP, so the head is lowered before the search.
            const QByteArray head = m_buffer.left(end).toLower();
            const qsizetype at = head.indexOf("\r\ncontent-length: ");
            // 18 is the length of the searched text, line break and trailing space included. An
            // answer without the header counts as having no body.
            const qint64 length = at < 0 ? 0 : head.mid(at + 18, head.indexOf("\r\n", at + 18) - at - 18).toLongLong();
            // The 4 is the blank line's "\r\n\r\n": with the head ending at 120 and a length of
            // 300, the answer is complete at 424 bytes.
            if (m_buffer.size() < end + 4 + length)
                return;
            // In "http/1.1 200" the status starts at offset 9 and has three digits.
            ++m_statuses[head.mid(9, 3).toInt()];
            m_buffer.remove(0, end + 4 + length);
            // The next batch goes out only after the last answer of the current one, so a pipe
            // never has more than m_batch requests open this way.
            if (--m_waiting == 0 && m_again)
                send();
        }
    }

    QSslSocket m_socket;
    QByteArray m_request;
    int m_batch;
    bool m_again;
    bool m_ready = false;
    int m_waiting = 0;
    QHash<int, int> m_statuses;
    QByteArray m_buffer;
};

// Runs the event loop while waiting, which the sockets on this thread need to make progress. A
// condition that is never true turns it into a pause of `ms` during which traffic goes on.
bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// The median of `count` sign-ins one after another on `probe`'s kept-alive connection, -1 on a failure.
qint64 medianSignIn(Pipe& probe, int count)
{
    QList<qint64> times;
    for (int i = 0; i < count; ++i) {
        // The counter runs over the connection's whole life, so success is judged by its growth:
        // an answer with another status leaves it unchanged and yields -1.
        const int before = probe.answered(200);
        QElapsedTimer clock;
        clock.start();
        probe.send();
        if (!waitFor([&] { return probe.waiting() == 0; }, 60000) || probe.answered(200) != before + 1)
            return -1;
        times.append(clock.elapsed());
        // The pause between sign-ins lies outside the timed part.
        waitFor([] { return false; }, 100);
    }
    std::sort(times.begin(), times.end());
    // With 11 times this is index 5, the sixth smallest; with an even count it is the upper of the
    // two middle ones.
    return times.at(times.size() / 2);
}

qint64 residentBytes(qint64 pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The kernel gives the figure in kB, so "VmRSS: 5120 kB" becomes 5242880 bytes. 0 means it
    // could not be read.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

int fairness(int probes)
{
    QTemporaryDir root;
    StandInService service(QDir(root.path()).filePath(u"data"_s));
    if (!service.addUser(u"flood@test"_s, u"flood-secret-1"_s) ||
        !service.addUser(u"owner@test"_s, u"owner-secret-1"_s) || !service.start({})) {
        std::fprintf(stderr, "the service did not start\n");
        return 1;
    }
    const ServiceClient like(service);
    // Connected before the first measurement and reused for all three, so no handshake is part of
    // any time.
    Pipe probe(like.tls(), service.port(), u"127.0.0.2"_s, signInRequest(u"owner@test"_s, u"owner-secret-1"_s), 1,
               false);
    if (!waitFor([&] { return probe.ready(); }, 30000))
        return 1;
    const qint64 idle = medianSignIn(probe, probes);

    // 32 pipes of 16 requests keep up to 512 sign-ins open at once.
    std::vector<std::unique_ptr<Pipe>> flood;
    for (int i = 0; i < 32; ++i)
        flood.push_back(std::make_unique<Pipe>(like.tls(), service.port(), u"127.0.0.1"_s,
                                               signInRequest(u"flood@test"_s, u"flood-secret-1"_s), 16, true));
    waitFor([&] { return std::all_of(flood.cbegin(), flood.cend(), [](const auto& p) { return p->ready(); }); }, 30000);
    waitFor([] { return false; }, 500); // the flood under way
    const qint64 during = medianSignIn(probe, probes);
    int signedIn = 0;
    int refused = 0;
    // The totals are taken here, before the remaining answers are drained, so they cover the flood
    // only up to the end of the probe's measurement.
    for (const auto& p : flood) {
        p->stop();
        signedIn += p->answered(200);
        refused += p->answered(429);
    }
    // The last batches must be answered first, or their work would still weigh on the "after"
    // median.
    waitFor([&] { return std::all_of(flood.cbegin(), flood.cend(), [](const auto& p) { return p->waiting() == 0; }); },
            60000);
    const qint64 after = medianSignIn(probe, probes);
    flood.clear();
    service.stop();

    std::printf("sign-in of another address, median of %d: alone %lld ms, under the flood %lld ms, after it %lld ms\n",
                probes, idle, during, after);
    std::printf("  the flood meanwhile: %d signed in, %d refused at once\n", signedIn, refused);
    // Besides the -1 of a failed sign-in, this keeps a zero out of the divisions below.
    if (idle <= 0 || during <= 0 || after <= 0) {
        std::printf("  a sign-in failed\n");
        return 1;
    }
    std::printf("  ratio under the flood %.2f (goal <= 3), after it %.2f\n", double(during) / double(idle),
                double(after) / double(idle));
    return 0;
}

// Uses a service and data directory of its own, so the flood's memory is not in the baseline.
int memory()
{
    QTemporaryDir root;
    StandInService service(QDir(root.path()).filePath(u"data"_s));
    if (!service.addUser(u"owner@test"_s, u"owner-secret-1"_s) || !service.start({})) {
        std::fprintf(stderr, "the service did not start\n");
        return 1;
    }
    ServiceClient client(service);
    const QString uid = client.signIn(u"owner@test"_s, u"owner-secret-1"_s);
    // Read after the sign-in, so that its cost belongs to the baseline.
    const qint64 before = residentBytes(service.processId());
    QNetworkAccessManager nam;
    // The name is plain ASCII, one byte per character in JSON, so 24 bodies carry about 9.6 MB.
    const QByteArray body =
        QJsonDocument(ServiceClient::body(uid, {{u"name"_s, QString(400 * 1000, u'x')}, {u"car_number"_s, u"А1"_s}}))
            .toJson(QJsonDocument::Compact);
    QList<QNetworkReply*> replies;
    for (int i = 0; i < 24; ++i) {
        QNetworkRequest request(QUrl(u"https://127.0.0.1:%1/api/mobileVisitorApp/v1.0/guest"_s.arg(service.port())));
        request.setSslConfiguration(client.tls());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        replies.append(nam.sendCustomRequest(request, "PUT", body));
    }
    waitFor(
        [&] { return std::all_of(replies.cbegin(), replies.cend(), [](QNetworkReply* r) { return r->isFinished(); }); },
        120000);
    QHash<int, int> statuses;
    for (QNetworkReply* r : std::as_const(replies)) {
        // A reply that got no HTTP status is counted under 0, and so appears in neither printed
        // number.
        ++statuses[r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()];
        r->deleteLater();
    }
    // Read before the pages are fetched, so building those answers does not add to the growth.
    const qint64 after = residentBytes(service.processId());
    qsizetype largest = 0;
    // Walks the guests 100 at a time until a page is empty or a call fails. The size is noted
    // before that check, so the last answer counts too.
    for (qint64 offset = 0;; offset += 100) {
        const ServiceEnvelope page =
            client.call("POST", u"guest"_s, ServiceClient::body(uid, {{u"limit"_s, 100}, {u"offset"_s, offset}}));
        largest = std::max(largest, page.bytes);
        if (!page.status || page.object().value(u"items"_s).toArray().isEmpty())
            break;
    }
    service.stop();
    std::printf("24 bodies with names of 400 KB from one account: %d answered 201, %d answered 400\n",
                statuses.value(201), statuses.value(400));
    std::printf("  resident memory %.1f MB before, %.1f MB after: +%.1f MB (goal <= 96 MB)\n", double(before) / 1e6,
                double(after) / 1e6, double(after - before) / 1e6);
    std::printf("  largest page of the account's guests: %lld bytes (goal < %d)\n", qint64(largest), 16 * 1024 * 1024);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(u"--probes"_s);
    // A value that is not a number becomes 0 and ends in the usage message; `--probes` without a
    // value keeps 11.
    const int probes = at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : 11;
    if (probes < 1) {
        std::fprintf(stderr, "usage: service_hostile [--probes N]\n");
        return 2;
    }
    // The memory part runs only if the first part succeeded. The exit code reflects failures to
    // run, while the goals are only printed.
    const int rc = fairness(probes);
    return rc != 0 ? rc : memory();
}
