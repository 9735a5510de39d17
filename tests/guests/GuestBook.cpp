/*
 * Keeps guests and rules in memory and answers HTTP requests about them. serve binds a fixed list
 * of ways to answer, which gives a queued reply, an override or the result of work; work edits the
 * guests list and builds its JSON through guestJson and ruleJson. The ways are worked out once,
 * from the guests and counters at that moment, so filling the book and setting nextGuestID or
 * nextRuleID belong before serve. The registered handlers hold a pointer to the book, so it has to
 * live as long as they can be called.
 */
#include "GuestBook.h"

#include <QJsonDocument>

// Starts the list anew, so pointers got earlier from find no longer hold. Guest IDs run from 1 and
// rule IDs from 101, while the two counters for later records stay as they are.
void GuestBook::fill(int count)
{
    guests.clear();
    for (int i = 1; i <= count; ++i) {
        BookGuest g;
        g.id = i;
        g.name = QStringLiteral("Гость %1").arg(i);
        // The number is padded to three digits: guest 7 gets А007ВС77.
        g.carNumber = QStringLiteral("А%1ВС77").arg(i, 3, 10, QLatin1Char('0'));
        BookRule r;
        r.id = 100 + i;
        g.rules.append(r);
        guests.append(g);
    }
}

// Gives the first guest with this ID, or nullptr. The pointer goes into the list itself, so it
// holds only until guests are added or removed.
BookGuest* GuestBook::find(qint64 id)
{
    for (BookGuest& g : guests)
        if (g.id == id)
            return &g;
    return nullptr;
}

QJsonObject GuestBook::ruleJson(const BookRule& rule, qint64 guestID) const
{
    QJsonArray names;
    // An ID with no known name gives "?", which keeps the names in step with barrier_ids: IDs 1
    // and 9 give "Въезд Северный" and "?".
    for (const QString& id : rule.barrierIDs)
        names.append(barrierNames.value(id, QStringLiteral("?")));
    return QJsonObject{{QStringLiteral("id"), rule.id},
                       {QStringLiteral("guest_id"), guestID},
                       {QStringLiteral("creator_type"), rule.creatorType},
                       {QStringLiteral("creator_id"), 1},
                       {QStringLiteral("date_from"), rule.dateFrom},
                       {QStringLiteral("time_from"), rule.timeFrom},
                       {QStringLiteral("date_to"), rule.dateTo},
                       {QStringLiteral("time_to"), rule.timeTo},
                       {QStringLiteral("barrier_ids"), QJsonArray::fromStringList(rule.barrierIDs)},
                       {QStringLiteral("barriers"), names},
                       {QStringLiteral("comment"), rule.comment}};
}

QJsonObject GuestBook::guestJson(const BookGuest& guest) const
{
    // The replacement is given whole, so the ID, name and rule summary come from it and not from
    // the guest's fields.
    if (!guest.listed.isEmpty())
        return guest.listed;
    QJsonObject json{{QStringLiteral("id"), guest.id},
                     {QStringLiteral("name"), guest.name},
                     {QStringLiteral("car_number"), guest.carNumber}};
    // A guest without rules has no rule_info key at all. Otherwise the amount counts all rules and
    // the data shows the first.
    if (!guest.rules.isEmpty())
        json.insert(QStringLiteral("rule_info"),
                    QJsonObject{{QStringLiteral("amount"), qint64(guest.rules.size())},
                                {QStringLiteral("data"), ruleJson(guest.rules.first(), guest.id)}});
    return json;
}

void GuestBook::serve(ScreenHarness& app)
{
    // With nextGuestID at 1000, IDs 1000 to 1020 get ways before such guests exist.
    registeredUpTo = nextGuestID + 20;
    QStringList ways{QStringLiteral("guest")};
    auto addGuestWays = [&ways, this](qint64 id) {
        const QString base = QStringLiteral("guest/") + QString::number(id);
        ways << base << base + QStringLiteral("/rule");
        const BookGuest* g = find(id);
        QList<qint64> ruleIDs;
        if (g)
            for (const BookRule& r : g->rules)
                ruleIDs.append(r.id);
        // The rule counter is shared by all guests, so the next ten IDs are registered under each
        // of them: any guest may receive rule 5000.
        for (qint64 r = nextRuleID; r < nextRuleID + 10; ++r)
            ruleIDs.append(r);
        for (qint64 r : ruleIDs)
            ways << base + QStringLiteral("/rule/") + QString::number(r);
    };
    for (const BookGuest& g : guests)
        addGuestWays(g.id);
    for (qint64 id = nextGuestID; id <= registeredUpTo; ++id)
        addGuestWays(id);
    // ID 0 is what a guest not yet stored has; work refuses it unless a guest 0 is in the list.
    addGuestWays(0);
    for (const QString& way : ways)
        app.on(way, [this, way](const TestHttpsServer::Request& r) { return answer(way, r); });
}

TestHttpsServer::Response GuestBook::answer(const QString& way, const TestHttpsServer::Request& request)
{
    const QString key = QString::fromLatin1(request.method) + u' ' + way;
    // Each queued reply is used up by one request; an emptied queue falls through to the override
    // or the book's own work.
    if (auto it = next.find(key); it != next.end() && !it->isEmpty()) {
        TestHttpsServer::Response reply = it->takeFirst();
        if (!reply.body.isEmpty())
            return reply;
        TestHttpsServer::Response own = work(way, request);
        own.delayMs = reply.delayMs;
        return own;
    }
    // An override returns before work is called, so the guests stay unchanged.
    if (const auto it = overrides.constFind(key); it != overrides.constEnd())
        return *it;
    // The work is done before afterWork is looked up, so the change is kept even though its own
    // reply is dropped.
    TestHttpsServer::Response own = work(way, request);
    if (const auto it = afterWork.constFind(key); it != afterWork.constEnd())
        return *it;
    return own;
}

TestHttpsServer::Response GuestBook::work(const QString& way, const TestHttpsServer::Request& request)
{
    const QString method = QString::fromLatin1(request.method);
    // A body that is not a JSON object with params gives an empty object, from which texts read as
    // empty and numbers as 0.
    const QJsonObject params = QJsonDocument::fromJson(request.body).object()[QStringLiteral("params")].toObject();
    // The number of parts picks the operation: guest/17/rule/5 has four and means one rule,
    // guest/17/rule has three and means the guest's rules.
    const QStringList parts = way.split(u'/');
    if (parts.size() == 1) {
        if (method == QStringLiteral("POST")) {
            const qint64 offset = params[QStringLiteral("offset")].toInteger();
            const qint64 limit = params[QStringLiteral("limit")].toInteger();
            QJsonArray items;
            // With 45 guests, offset 40 and limit 20 the end is min(45, 60), so five items go out
            // while count stays 45. An offset past the end gives no items.
            for (qint64 i = offset; i < std::min<qint64>(guests.size(), offset + limit); ++i)
                items.append(guestJson(guests.at(i)));
            return ScreenHarness::envelope(
                QJsonObject{{QStringLiteral("count"), qint64(guests.size())}, {QStringLiteral("items"), items}});
        }
        BookGuest g;
        g.id = nextGuestID++;
        g.name = params[QStringLiteral("name")].toString();
        g.carNumber = params[QStringLiteral("car_number")].toString();
        guests.append(g);
        return ScreenHarness::envelope(guestJson(g));
    }
    const qint64 guestID = parts.at(1).toLongLong();
    BookGuest* guest = find(guestID);
    if (!guest)
        return ScreenHarness::bare(false, QStringLiteral("Гость не найден"));
    if (parts.size() == 2) {
        if (method == QStringLiteral("DELETE")) {
            // The guest pointer is invalid after this, so the branch returns without touching it.
            guests.removeIf([guestID](const BookGuest& g) { return g.id == guestID; });
            return ScreenHarness::bare(true);
        }
        guest->name = params[QStringLiteral("name")].toString();
        guest->carNumber = params[QStringLiteral("car_number")].toString();
        return ScreenHarness::envelope(guestJson(*guest));
    }
    if (parts.size() == 3) {
        if (method == QStringLiteral("POST")) {
            QJsonArray list;
            for (const BookRule& r : guest->rules)
                list.append(ruleJson(r, guestID));
            return ScreenHarness::envelope(list);
        }
        // The creator type keeps its "visitor" default, which is what lets the rule be deleted
        // later.
        BookRule r;
        r.id = nextRuleID++;
        r.dateFrom = params[QStringLiteral("date_from")].toString();
        r.timeFrom = params[QStringLiteral("time_from")].toString();
        r.dateTo = params[QStringLiteral("date_to")].toString();
        r.timeTo = params[QStringLiteral("time_to")].toString();
        // A new BookRule already holds barrier 1, which would otherwise be added to the ones
        // requested.
        r.barrierIDs.clear();
        for (const QJsonValue& v : params[QStringLiteral("barrier_ids")].toArray())
            r.barrierIDs.append(v.toString());
        r.comment = params[QStringLiteral("comment")].toString();
        guest->rules.append(r);
        return ScreenHarness::envelope(ruleJson(r, guestID));
    }
    const qint64 ruleID = parts.at(3).toLongLong();
    for (qsizetype i = 0; i < guest->rules.size(); ++i) {
        if (guest->rules.at(i).id != ruleID)
            continue;
        // Only rules made by a visitor can be deleted; the refusal leaves the rule in place.
        if (guest->rules.at(i).creatorType != QStringLiteral("visitor"))
            return ScreenHarness::bare(false, QStringLiteral("Правило создано администратором"));
        guest->rules.removeAt(i);
        return ScreenHarness::bare(true);
    }
    return ScreenHarness::bare(false, QStringLiteral("Правило не найдено"));
}
