// What a screen gets from the body bytes: the typed answer (a page of 20 records built into their
// classes, the envelope carrying a Russian "message"), against the work no implementation can skip
// for the same bytes: one RSA-2048 PKCS #1 v1.5 SHA-1 verification, one base64 decode and one JSON
// parse of the payload. Every case is timed in paired batches, alternating with its own yardstick
// within the same run; each ratio printed is the median of those pairs. The last line is
// "ratio typed answer/unavoidable: X", the worst of the typed cases.
#include "TestCrypto.h"
#include "barriers/BarriersAnswer.h"
#include "exchange/Answer.h"
#include "exchange/Configuration.h"
#include "guests/GetGuestsAnswer.h"
#include "journal/GetVisitsAnswer.h"
#include "profile/GetProfileAnswer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <openssl/evp.h>
#include <openssl/pem.h>

using namespace Qt::StringLiterals;

namespace {

// Fixed rather than read from the clock: it is signed into every envelope and is the base of the
// visit dates, so the payload text is the same in every run.
constexpr qint64 kTimestamp = 1766224800;
// Odd, so the median is a measured pair and not a choice between two: element 150 of 301 has 150
// values on either side.
constexpr int kPairs = 301;
// One sample is the mean of this many calls, which keeps the timer's own cost and resolution small
// against the work measured.
constexpr int kBatch = 10;

// All fields follow from the index, so the 12 barriers of the profile equal the first 12 of the
// barrier page. Names repeat after four records, and records 0, 5, 10 and 15 are inactive.
QJsonObject deviceRecord(int i)
{
    static const QString names[] = {u"Шлагбаум въезд Северный"_s, u"Ворота паркинга"_s, u"Шлагбаум выезд"_s,
                                    u"КПП-2"_s};
    return QJsonObject{
        {u"id"_s, 100 + i},           {u"uid"_s, u"5f3e2a1b-%1-4c1d-9e27-0a61b2c3d4e5"_s.arg(1000 + i)},
        {u"name"_s, names[i % 4]},    {u"address"_s, u"г. Москва, ул. Лесная, д. %1, ЖК «Северный парк»"_s.arg(3 + i)},
        {u"is_active"_s, i % 5 != 0}, {u"type"_s, u"barriers"_s}};
}

// The barrier list: 20 devices.
QJsonArray barrierPage()
{
    QJsonArray items;
    for (int i = 0; i < 20; ++i)
        items.append(deviceRecord(i));
    return items;
}

// The profile: personal data, 8 car numbers and 12 barriers.
QJsonObject profile()
{
    QJsonArray cars;
    for (int i = 0; i < 8; ++i)
        cars.append(QJsonObject{{u"id"_s, 500 + i}, {u"number"_s, u"А%1ВС77"_s.arg(100 + i)}});
    QJsonArray barriers;
    for (int i = 0; i < 12; ++i)
        barriers.append(deviceRecord(i));
    return QJsonObject{{u"name"_s, u"Иванов Иван Иванович"_s},
                       {u"phone"_s, u"+7 (916) 123-45-67"_s},
                       {u"email"_s, u"ivanov@example.ru"_s},
                       {u"carNumbers"_s, cars},
                       {u"barriers"_s, barriers}};
}

// A journal page as the service sends it: 20 visits, most with a photograph.
QJsonObject visitPage()
{
    static const QString devices[] = {u"Шлагбаум въезд Северный"_s, u"Ворота паркинга"_s, u"Шлагбаум выезд"_s};
    QJsonArray items;
    for (int i = 0; i < 20; ++i) {
        // Ids and dates both fall as the index grows, so the newest visit comes first, with 600
        // seconds between neighbours.
        QJsonObject item{{u"id"_s, 90000 - i},
                         {u"device_id"_s, 100 + i % 3},
                         {u"department_id"_s, 7},
                         {u"date"_s, kTimestamp - 600 * i},
                         {u"device_type"_s, u"barriers"_s},
                         {u"source"_s, i % 4 ? u"barrier"_s : u"app"_s},
                         {u"car_number"_s, u"А%1ВС77"_s.arg(100 + i)},
                         {u"direction_out"_s, i % 2 == 1},
                         {u"visitor_name"_s, u"Иванов Иван Иванович"_s},
                         {u"department_name"_s, u"ЖК «Северный парк»"_s},
                         {u"device_name"_s, devices[i % 3]}};
        // False for visits 4, 9, 14 and 19, so 16 of the 20 carry a photograph. For the others the
        // "photo" key is absent, not null or empty, while "photoExist" is always written.
        const bool photo = i % 5 != 4;
        if (photo)
            item.insert(u"photo"_s, u"/photos/3f9c2a7be41d4c0e8a61b2c3d4e5f6%1.jpg"_s.arg(10 + i));
        item.insert(u"photoExist"_s, photo);
        items.append(item);
    }
    // The total is deliberately unlike the page length: the visits case expects 20, so an answer
    // sized by "count" would fail the check before timing.
    return QJsonObject{{u"count"_s, 9999}, {u"items"_s, items}};
}

// A guest page as the service sends it: 20 guests, each with its rule count and newest rule.
QJsonObject guestPage()
{
    static const QString names[] = {u"Петров Пётр Петрович"_s, u"Сидорова Анна Сергеевна"_s, u"Курьер"_s};
    QJsonArray items;
    for (int i = 0; i < 20; ++i) {
        // The rule sits two levels down, under "rule_info" and then "data", and its "guest_id"
        // repeats the id of the guest that holds it. "amount" runs 1, 2, 3, 1 and so on, though
        // just one rule is included.
        const QJsonObject rule{{u"id"_s, 7000 + i},
                               {u"guest_id"_s, 300 + i},
                               {u"creator_type"_s, i % 3 ? u"visitor"_s : u"admin"_s},
                               {u"creator_id"_s, 42},
                               {u"date_from"_s, u"2026-12-01"_s},
                               {u"time_from"_s, u"08:00"_s},
                               {u"date_to"_s, u"2026-12-31"_s},
                               {u"time_to"_s, u"20:00"_s},
                               {u"comment"_s, u"Доставка продуктов, звонить заранее"_s},
                               {u"barrier_ids"_s, QJsonArray{u"101"_s, u"102"_s}},
                               {u"barriers"_s, QJsonArray{u"Шлагбаум въезд Северный"_s, u"Ворота паркинга"_s}}};
        items.append(QJsonObject{{u"id"_s, 300 + i},
                                 {u"uid"_s, u"9a1b2c3d-%1-4e5f-8a9b-0c1d2e3f4a5b"_s.arg(1000 + i)},
                                 {u"name"_s, names[i % 3]},
                                 {u"car_number"_s, u"В%1ОР99"_s.arg(200 + i)},
                                 {u"rule_info"_s, QJsonObject{{u"amount"_s, 1 + i % 3}, {u"data"_s, rule}}}});
    }
    return QJsonObject{{u"count"_s, 45}, {u"items"_s, items}};
}

// Holds the input of both sides. The pipeline gets the whole envelope; the yardstick gets the
// base64 text, signed message and signature already separated, so taking the envelope apart is
// charged to the pipeline alone.
struct Case {
    const char* name;
    bool typed;          // counts for the last line
    QByteArray body;     // the envelope
    QByteArray dataText; // its "data", base64
    QByteArray message;  // payload + ";" + time stamp
    QByteArray signature;
    // The result serves twice: it is compared with the expected value before timing, and then
    // added to a volatile sink so that the calls can't be optimised away.
    std::function<qsizetype(const QByteArray&)> pipeline; // returns what the screen would use
    // Filled in step, one entry in each per timed round, in nanoseconds per call for the last two.
    std::vector<double> ratios, pipelineNs, unavoidableNs;
};

// Builds the envelope and the yardstick's pieces from one compact text, so both sides verify,
// decode and parse the same payload.
Case makeCase(const char* name, bool typed, const TestSigningKey& key, const QJsonValue& payload,
              const QString& message, std::function<qsizetype(const QByteArray&)> pipeline)
{
    Case c{name, typed, {}, {}, {}, {}, std::move(pipeline), {}, {}, {}};
    const QByteArray text = Envelope::compact(payload);
    c.body = Envelope::signedBody(key, text, kTimestamp, true, message);
    c.dataText = text.toBase64();
    // The signature covers the plain payload text, not its base64 form, so the message ends in
    // ";1766224800" straight after the JSON.
    c.message = text + ';' + QByteArray::number(kTimestamp);
    c.signature = key.sign(c.message);
    return c;
}

// Takes a copy because nth_element reorders its input, and the caller's samples should stay in
// round order. The vector must not be empty; for an even size this gives the upper of the two
// middle values.
double median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestSigningKey key;
    // The envelopes are signed with this key, so its public half has to be in the configuration
    // before the first pipeline runs.
    Configuration::current().setPublicKeyPEM(key.publicKeyPEM());
    // The pipelines capture this by reference, so it must outlive the cases. The body is passed to
    // each answer separately.
    const kit::HttpResponse http{200, {}, {}};
    const QString russian = u"Данные получены. Проверьте номер автомобиля"_s;

    std::vector<Case> cases;
    cases.push_back(makeCase("barriers, no message, envelope only", false, key, barrierPage(), QString(),
                             [&http](const QByteArray& body) {
                                 // Built anew on each call, so the timed batch includes both
                                 // construction and destruction.
                                 const Answer a(http, body);
                                 return a.payloadList() ? a.payloadList()->size() : 0;
                             }));
    cases.push_back(makeCase("barriers, Russian message, envelope only", false, key, barrierPage(), russian,
                             [&http](const QByteArray& body) {
                                 const Answer a(http, body);
                                 return a.message().size() + (a.payloadList() ? a.payloadList()->size() : 0);
                             }));
    cases.push_back(makeCase("barriers, Russian message, BarriersAnswer (20 devices)", true, key, barrierPage(),
                             russian, [&http](const QByteArray& body) {
                                 const BarriersAnswer a(http, body);
                                 return a.message().size() + a.barriers().size();
                             }));
    cases.push_back(makeCase("profile, Russian message, GetProfileAnswer (8 car numbers, 12 barriers)", true, key,
                             profile(), russian, [&http](const QByteArray& body) {
                                 const GetProfileAnswer a(http, body);
                                 // 8 car numbers and 12 barriers add up to 20, which is why the
                                 // profile shares the expected value of the list cases.
                                 return a.message().size() + a.visitor()->carNumbers().size() +
                                        a.visitor()->barriers().size();
                             }));
    cases.push_back(makeCase("visits, Russian message, envelope only", false, key, visitPage(), russian,
                             [&http](const QByteArray& body) {
                                 const Answer a(http, body);
                                 // The payload here is an object, so the envelope-only case just
                                 // checks that it is present and adds a fixed 20 to match the
                                 // typed case.
                                 return a.message().size() + (a.payloadObject() ? 20 : 0);
                             }));
    cases.push_back(makeCase("visits, Russian message, GetVisitsAnswer (20 visits)", true, key, visitPage(), russian,
                             [&http](const QByteArray& body) {
                                 const GetVisitsAnswer a(http, body);
                                 return a.message().size() + a.visits().size();
                             }));
    cases.push_back(makeCase("guests, Russian message, envelope only", false, key, guestPage(), russian,
                             [&http](const QByteArray& body) {
                                 const Answer a(http, body);
                                 return a.message().size() + (a.payloadObject() ? 20 : 0);
                             }));
    cases.push_back(makeCase("guests, Russian message, GetGuestsAnswer (20 guests with their rules)", true, key,
                             guestPage(), russian, [&http](const QByteArray& body) {
                                 const GetGuestsAnswer a(http, body);
                                 return a.message().size() + a.guests().size();
                             }));
    // Matched to the cases by position, so a case added or moved above needs the same change here.
    // The message has 43 UTF-16 units, making the expected value 63 wherever it is present.
    const qsizetype expected[] = {20,
                                  russian.size() + 20,
                                  russian.size() + 20,
                                  russian.size() + 20,
                                  russian.size() + 20,
                                  russian.size() + 20,
                                  russian.size() + 20,
                                  russian.size() + 20};

    // The unavoidable work, with a key parsed once, as any implementation would hold it.
    const QByteArray pem = key.publicKeyPEM().toLatin1();
    // The BIO reads the PEM bytes in place, so the array must live until the BIO is freed. The
    // parsed key doesn't depend on either.
    BIO* bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
    EVP_PKEY* pkey = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    volatile qsizetype sink = 0;
    // A digest context is made for each call, as each is a separate verification; only the parsed
    // key is reused.
    auto unavoidable = [&](const Case& c) {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestVerifyInit(ctx, nullptr, EVP_sha1(), nullptr, pkey);
        const int ok = EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(c.signature.constData()),
                                        static_cast<size_t>(c.signature.size()),
                                        reinterpret_cast<const unsigned char*>(c.message.constData()),
                                        static_cast<size_t>(c.message.size()));
        EVP_MD_CTX_free(ctx);
        const auto decoded = QByteArray::fromBase64Encoding(c.dataText, QByteArray::AbortOnBase64DecodingErrors);
        const QJsonDocument doc = QJsonDocument::fromJson(decoded.decoded);
        // One of the two sizes is zero, as the document is either an array or an object. A
        // verified barrier page adds 1 + 20 + 0, a verified visit page 1 + 0 + 2 for its two
        // members.
        sink = sink + ok + doc.array().size() + doc.object().size();
    };

    // Runs each pipeline once, untimed, so a rejected or incomplete answer ends the program
    // instead of being reported as a fast one.
    for (size_t i = 0; i < cases.size(); ++i) {
        const qsizetype got = cases[i].pipeline(cases[i].body);
        if (got != expected[i]) {
            std::fprintf(stderr, "answer_pipeline: \"%s\" did not give the expected answer (%lld, not %lld)\n",
                         cases[i].name, static_cast<long long>(got), static_cast<long long>(expected[i]));
            return 1;
        }
    }
    // Delivers what the check runs posted, so it doesn't pile up into the first round.
    QCoreApplication::sendPostedEvents();

    // Warm up, then time short batches of each case and its yardstick alternately, all cases in
    // every round, so that they see the same machine state.
    QElapsedTimer t;
    // Rounds -20 to -1 do the full work but are not recorded; 0 to 300 give the 301 pairs.
    for (int round = -20; round < kPairs; ++round) {
        for (Case& c : cases) {
            t.start();
            for (int i = 0; i < kBatch; ++i)
                sink = sink + c.pipeline(c.body);
            const double p = double(t.nsecsElapsed()) / kBatch;
            t.restart();
            for (int i = 0; i < kBatch; ++i)
                unavoidable(c);
            const double u = double(t.nsecsElapsed()) / kBatch;
            // The profile answer posts the stored visitor's update to the main thread.
            QCoreApplication::sendPostedEvents();
            // Skips only the recording, after the posted events have been sent, so warm-up rounds
            // leave no queue behind either.
            if (round < 0)
                continue;
            // Divides two batches run back to back, so a slowdown spanning both largely cancels
            // out. The median of these ratios can therefore differ from the quotient of the two
            // printed medians.
            c.ratios.push_back(p / u);
            c.pipelineNs.push_back(p);
            c.unavoidableNs.push_back(u);
        }
    }
    EVP_PKEY_free(pkey);

    double worstTyped = 0;
    for (const Case& c : cases) {
        std::printf(
            "%s: envelope %lld bytes; answer %.1f us, unavoidable (verify + base64 + parse) %.1f us; ratio %.3f\n",
            c.name, static_cast<long long>(c.body.size()), median(c.pipelineNs) / 1000.0,
            median(c.unavoidableNs) / 1000.0, median(c.ratios));
        // Envelope-only cases are printed for comparison but can't raise the final figure.
        if (c.typed)
            worstTyped = std::max(worstTyped, median(c.ratios));
    }
    // The goal is only printed: the exit status stays 0 whatever the ratio, and is 1 only for an
    // unexpected answer.
    std::printf("medians of %d paired batches of %d; goal ratio <= 1.3\n", kPairs, kBatch);
    std::printf("ratio typed answer/unavoidable: %.3f\n", worstTyped);
    return 0;
}
