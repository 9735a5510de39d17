// Pages of the journal and of the guest list from kestrova-service, the last page against the first,
// over one keep-alive HTTPS connection (the answer time as the client sees it: request written to
// answer read, signature and all).
//
// The service runs in a fresh data folder with an account of its own; through its API it gets 10,000
// barrier openings (each a visit; many share a second, so the journal's sort key has ties) and 2,000
// guests (every tenth one a namesake of the one before: ties in the guest list's sort key too). Then
// first and last pages alternate, `rounds` times each: the journal of the last week as the app asks
// for it, the same narrowed to the account's barriers, and the guest list. Prints the medians and
// last / first for each (goal: at most 1.3).
//
//   service_paging [--rounds N]   (default 200; KESTROVA_SERVICE=PATH measures another build)
#include "StandInService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSslSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kVisits = 10000;
constexpr int kGuests = 2000;
constexpr int kPage = 20;

[[noreturn]] void die(const char* what)
{
    std::fprintf(stderr, "service_paging: %s\n", what);
    std::exit(1);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One keep-alive connection, one request at a time.
class Connection {
public:
    Connection(quint16 port, const QSslConfiguration& tls)
    {
        m_socket.setSslConfiguration(tls);
        m_socket.connectToHostEncrypted(u"127.0.0.1"_s, port);
        if (!m_socket.waitForEncrypted(10000))
            die("no TLS connection");
    }

    // The answer's body; `ms` is the time from writing the request to the answer's last byte.
    QByteArray call(const QByteArray& method, const QString& way, const QJsonObject& body, double* ms = nullptr)
    {
        const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
        const QByteArray request =
            method + " /api/mobileVisitorApp/v1.0/" + way.toLatin1() +
            " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
            QByteArray::number(json.size()) + "\r\n\r\n" + json;
        QElapsedTimer clock;
        clock.start();
        m_socket.write(request);
        QByteArray buffer;
        for (;;) {
            if (!m_socket.waitForReadyRead(30000))
                die("no answer");
            buffer += m_socket.readAll();
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                continue;
            const QByteArray head = buffer.left(end).toLower();
            const qsizetype at = head.indexOf("content-length:");
            if (at < 0)
                die("an answer without a length");
            const qsizetype lineEnd = head.indexOf('\r', at);
            const qint64 length = head.mid(at + 15, lineEnd < 0 ? -1 : lineEnd - at - 15).trimmed().toLongLong();
            if (buffer.size() < end + 4 + length)
                continue;
            if (ms)
                *ms = double(clock.nsecsElapsed()) / 1e6;
            if (!head.startsWith("http/1.1 2"))
                die(qPrintable(u"refused: "_s + QString::fromUtf8(buffer.mid(end + 4))));
            return buffer.mid(end + 4, length);
        }
    }

    static QJsonObject payload(const QByteArray& envelope)
    {
        return QJsonDocument::fromJson(
                   QByteArray::fromBase64(
                       QJsonDocument::fromJson(envelope).object().value(u"data"_s).toString().toLatin1()))
            .object();
    }

private:
    QSslSocket m_socket;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 200;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(u"--rounds"_s); at >= 0 && at + 1 < args.size())
        rounds = std::clamp(args.at(at + 1).toInt(), 5, 100000);

    QTemporaryDir root;
    StandInService service(QDir(root.path()).filePath(u"data"_s));
    if (!service.addUser(u"paging@test"_s, u"paging-secret-1"_s) || !service.start({}))
        die("cannot start the service");
    ServiceClient client(service);
    const QString uid = client.signIn(u"paging@test"_s, u"paging-secret-1"_s);
    if (uid.isEmpty())
        die("cannot sign in");
    Connection connection(service.port(), client.tls());

    QString barrier;
    QJsonArray barrierIds;
    const QJsonObject profile = Connection::payload(connection.call("POST", u"profile"_s, ServiceClient::body(uid)));
    for (const QJsonValue& b : profile.value(u"barriers"_s).toArray()) {
        barrierIds.append(b.toObject().value(u"id"_s));
        if (b.toObject().value(u"is_active"_s).toBool())
            barrier = b.toObject().value(u"uid"_s).toString();
    }
    if (barrier.isEmpty())
        die("the account has no active barrier");
    QElapsedTimer filling;
    filling.start();
    for (int i = 0; i < kVisits; ++i)
        connection.call("POST", u"barrier/open"_s, ServiceClient::body(uid, {{u"barrier_uid"_s, barrier}}));
    for (int i = 0; i < kGuests; ++i) {
        const int n = i % 10 == 9 ? i - 1 : i;
        connection.call("PUT", u"guest"_s,
                        ServiceClient::body(uid, {{u"name"_s, u"Гость %1"_s.arg(n, 5, 10, QChar(u'0'))},
                                                  {u"car_number"_s, u"А%1ВС77"_s.arg(n % 1000, 3, 10, QChar(u'0'))}}));
    }
    std::printf("filled: %d visits and %d guests in %.1f s\n", kVisits, kGuests, double(filling.elapsed()) / 1000);

    const QString today = QDate::currentDate().toString(u"yyyy-MM-dd"_s);
    const QString weekAgo = QDate::currentDate().addDays(-7).toString(u"yyyy-MM-dd"_s);
    auto visitsAt = [&](int offset, bool byBarrier = false) {
        QJsonObject params{{u"date"_s, QJsonObject{{u"from"_s, weekAgo}, {u"to"_s, today}}},
                           {u"limit"_s, kPage},
                           {u"offset"_s, offset},
                           {u"sort"_s, QJsonObject{{u"field"_s, u"date"_s}, {u"asc"_s, false}}}};
        if (byBarrier)
            params.insert(u"device_ids"_s, barrierIds);
        return ServiceClient::body(uid, params);
    };
    auto guestsAt = [&](int offset) { return ServiceClient::body(uid, {{u"limit"_s, kPage}, {u"offset"_s, offset}}); };
    struct Case {
        const char* name;
        QString way;
        QJsonObject first;
        QJsonObject last;
        std::vector<double> firstMs;
        std::vector<double> lastMs;
    };
    std::vector<Case> cases{
        {"visits", u"visits"_s, visitsAt(0), visitsAt(kVisits - kPage), {}, {}},
        {"visits by barrier", u"visits"_s, visitsAt(0, true), visitsAt(kVisits - kPage, true), {}, {}},
        {"guests", u"guest"_s, guestsAt(0), guestsAt(kGuests - kPage), {}, {}}};
    for (Case& c : cases) {
        // The last page must be full and end where the list ends.
        const QJsonObject last = Connection::payload(connection.call("POST", c.way, c.last));
        if (last.value(u"items"_s).toArray().size() != kPage)
            die("the last page is not full");
        for (int i = 0; i < 20; ++i) // warm-up
            connection.call("POST", c.way, i % 2 ? c.last : c.first);
        for (int r = 0; r < rounds; ++r) {
            double ms = 0;
            connection.call("POST", c.way, r % 2 ? c.last : c.first, &ms);
            (r % 2 ? c.lastMs : c.firstMs).push_back(ms);
            connection.call("POST", c.way, r % 2 ? c.first : c.last, &ms);
            (r % 2 ? c.firstMs : c.lastMs).push_back(ms);
        }
    }
    for (const Case& c : cases)
        std::printf("%-17s first page median %.3f ms, last page (offset %lld) median %.3f ms\n", c.name,
                    median(c.firstMs), c.last[u"params"_s][u"offset"_s].toInteger(), median(c.lastMs));
    for (const Case& c : cases)
        std::printf("%s last / first: %.2f\n", c.name, median(c.lastMs) / median(c.firstMs));
    service.stop();
    return 0;
}
