// From body bytes to a verified answer, against the work no implementation can skip: one RSA-2048
// PKCS #1 v1.5 SHA-1 verification and one JSON parse of the same payload. Prints
// "ratio pipeline/unavoidable: X" as its last line.
#include "TestCrypto.h"
#include "exchange/Answer.h"
#include "exchange/Configuration.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <vector>
#include <cstdio>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

QJsonObject visitsPayload()
{
    static const char* names[] = {"Шлагбаум въезд Северный", "Ворота паркинга", "Шлагбаум выезд", "КПП-2"};
    QJsonArray items;
    for (int i = 0; i < 20; ++i) {
        items.append(QJsonObject{
            {"device_id", 100 + i % 4},
            {"department_id", 7},
            {"date", 1766224800 - i * 3600},
            {"device_type", "barriers"},
            {"source", i % 3 ? "app" : "barrier"},
            {"car_number", QStringLiteral("А%1ВС77").arg(100 + i)},
            {"direction_out", i % 2 == 0},
            {"visitor_name", "Иванов Иван Иванович"},
            {"department_name", "ЖК «Северный парк», корпус 3"},
            {"device_name", QString::fromUtf8(names[i % 4])},
            {"photo", QStringLiteral("/photos/%1.jpg").arg(QString::number(0x5f3e2a1b00ull + i, 16).repeated(3))},
            {"photoExist", i % 5 != 0},
        });
    }
    return QJsonObject{{"count", 347}, {"items", items}};
}

template <class F>
double bestNsPerRun(F&& f, int runs)
{
    double best = 1e300;
    for (int round = 0; round < 7; ++round) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < runs; ++i)
            f();
        best = std::min(best, double(t.nsecsElapsed()) / runs);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestSigningKey key;
    Configuration::current().setPublicKeyPEM(key.publicKeyPEM());

    const QByteArray payload = QJsonDocument(visitsPayload()).toJson(QJsonDocument::Compact);
    const qint64 timestamp = 1766224800;
    const QByteArray body = Envelope::signedBody(key, payload, timestamp, true, QString());
    const QByteArray message = payload + ';' + QByteArray::number(timestamp);
    const QByteArray signature = key.sign(message);
    const kit::HttpResponse http{200, {}, {}};

    // The unavoidable work, with a key parsed once, as any implementation would hold it.
    BIO* bio = BIO_new_mem_buf(key.publicKeyPEM().toLatin1().constData(), -1);
    EVP_PKEY* pkey = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    volatile qsizetype sink = 0;
    auto unavoidable = [&] {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestVerifyInit(ctx, nullptr, EVP_sha1(), nullptr, pkey);
        const int ok = EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.constData()), signature.size(),
                                        reinterpret_cast<const unsigned char*>(message.constData()), message.size());
        EVP_MD_CTX_free(ctx);
        const QJsonDocument doc = QJsonDocument::fromJson(payload);
        sink = sink + ok + doc.object().size();
    };
    auto pipeline = [&] {
        const Answer answer(http, body);
        sink = sink + answer.status() + (answer.payloadObject() ? answer.payloadObject()->size() : 0);
    };

    {
        const Answer check(http, body);
        if (!check.status() || !check.payloadObject()) {
            std::fprintf(stderr, "the pipeline did not verify the envelope\n");
            return 1;
        }
    }
    // Warm up, then time short batches of the two alternately, so that both see the same machine
    // state; the ratio reported is the median of the paired batches.
    bestNsPerRun(pipeline, 200);
    bestNsPerRun(unavoidable, 200);
    std::vector<double> ratios, ps, us;
    for (int pair = 0; pair < 301; ++pair) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 10; ++i)
            pipeline();
        const double p = double(t.nsecsElapsed()) / 10;
        t.restart();
        for (int i = 0; i < 10; ++i)
            unavoidable();
        const double u = double(t.nsecsElapsed()) / 10;
        ratios.push_back(p / u);
        ps.push_back(p);
        us.push_back(u);
    }
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    EVP_PKEY_free(pkey);
    std::printf("payload bytes: %lld, envelope bytes: %lld\n", static_cast<long long>(payload.size()),
                static_cast<long long>(body.size()));
    std::printf("pipeline: %.1f us per answer (median)\n", median(ps) / 1000.0);
    std::printf("unavoidable (verify + parse): %.1f us (median)\n", median(us) / 1000.0);
    std::printf("ratio pipeline/unavoidable: %.3f\n", median(ratios));
    return 0;
}
