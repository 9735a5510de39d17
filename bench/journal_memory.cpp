// Heap held by the journal's list of visits (the records only, without photographs), measured by
// the allocator (glibc's mallinfo2) with 20 and with 10,000 visits loaded the way the screen loads
// them: a signed page answer read into its records and appended to the list. Prints the bytes per
// 1,000 visits for both, their ratio (1.0: linear), and the goal (at most 1 MiB per 1,000).
#include "TestCrypto.h"
#include "exchange/Configuration.h"
#include "journal/GetVisitsAnswer.h"
#include "journal/Visit.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>
#include <malloc.h>

using namespace Qt::StringLiterals;

namespace {

qint64 heapInUse()
{
    malloc_trim(0);
    return qint64(mallinfo2().uordblks);
}

// One page as the stand-in service sends it.
QByteArray page(const TestSigningKey& key, int offset, int count)
{
    const QString devices[] = {u"Главный въезд"_s, u"Паркинг, уровень −1"_s, u"Калитка у корпуса 3"_s, u"КПП-2"_s};
    QJsonArray items;
    for (int i = offset; i < offset + count; ++i)
        items.append(QJsonObject{{u"device_id"_s, 1 + i % 4},
                                 {u"department_id"_s, 1},
                                 {u"date"_s, 1766224800 - qint64(i) * 600},
                                 {u"device_type"_s, u"barriers"_s},
                                 {u"source"_s, i % 3 ? u"barrier"_s : u"app"_s},
                                 {u"car_number"_s, u"А%1ВС77"_s.arg(100 + i % 900)},
                                 {u"direction_out"_s, i % 2 == 0},
                                 {u"visitor_name"_s, u"Иванов Сергей Петрович"_s},
                                 {u"department_name"_s, u"ЖК «Лесной»"_s},
                                 {u"device_name"_s, devices[i % 4]},
                                 {u"photo"_s, u"/photos/%1.jpg"_s.arg(QString::number(0x10000000 + i, 16).repeated(4))},
                                 {u"photoExist"_s, true}});
    return Envelope::signedBody(key, QJsonValue(QJsonObject{{u"count"_s, 10000}, {u"items"_s, items}}));
}

// Bytes the list holds once `total` visits are loaded in pages of 20.
qint64 held(const TestSigningKey& key, int total, QList<std::shared_ptr<Visit>>& list)
{
    // The pages are made first, so only the records count.
    QList<QByteArray> pages;
    for (int offset = 0; offset < total; offset += 20)
        pages.append(page(key, offset, std::min(20, total - offset)));
    const qint64 before = heapInUse();
    for (const QByteArray& body : pages) {
        const GetVisitsAnswer answer(kit::HttpResponse{200, {}, {}}, body);
        list.append(answer.visits());
    }
    const qint64 after = heapInUse();
    return after - before;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestSigningKey key;
    Configuration::current().setPublicKeyPEM(key.publicKeyPEM());
    Configuration::current().setApiHost(u"127.0.0.1:8443"_s);

    // What is made once for the first answer (the service's key, caches) is not the list's.
    {
        QList<std::shared_ptr<Visit>> warmUp;
        held(key, 40, warmUp);
    }
    QList<std::shared_ptr<Visit>> small;
    const qint64 smallBytes = held(key, 20, small);
    QList<std::shared_ptr<Visit>> large;
    const qint64 largeBytes = held(key, 10000, large);
    if (small.size() != 20 || large.size() != 10000) {
        std::fprintf(stderr, "journal_memory: the pages were not read (%lld, %lld visits)\n", qlonglong(small.size()),
                     qlonglong(large.size()));
        return 1;
    }
    const double per1000Small = double(smallBytes) / 20 * 1000;
    const double per1000Large = double(largeBytes) / 10000 * 1000;
    std::printf("20 visits:      %lld bytes, %.0f bytes per 1,000\n", qlonglong(smallBytes), per1000Small);
    std::printf("10,000 visits:  %lld bytes, %.0f bytes per 1,000\n", qlonglong(largeBytes), per1000Large);
    std::printf("per 1,000 at 10,000 / per 1,000 at 20: %.2f (1.0 is linear)\n", per1000Large / per1000Small);
    std::printf("bytes per 1,000 visits / goal of 1 MiB: %.3f\n", per1000Large / (1024.0 * 1024.0));
    return 0;
}
