#pragma once

// A guest service for the screen tests: guests with their rules in memory, answered on the guest,
// guest/ID, guest/ID/rule and guest/ID/rule/ID ways of a ScreenHarness as the real service pages,
// creates, updates and deletes them. Refusals and broken answers are chosen per way and method.

#include "ScreenHarness.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

struct BookRule {
    qint64 id = 0;
    QString creatorType = QStringLiteral("visitor");
    QString dateFrom = QStringLiteral("2026-12-21");
    QString timeFrom = QStringLiteral("08:00");
    QString dateTo = QStringLiteral("2026-12-31");
    QString timeTo = QStringLiteral("17:00");
    QStringList barrierIDs{QStringLiteral("1")};
    QString comment = QStringLiteral("Курьер");
};

struct BookGuest {
    qint64 id = 0;
    QString name;
    QString carNumber;
    QList<BookRule> rules;
    // Replaces the guest's JSON in the list when set (for rows built from unusual records).
    QJsonObject listed;
};

class GuestBook {
public:
    // Names of the profile's barriers by ID, for the rules' "barriers".
    QMap<QString, QString> barrierNames{{QStringLiteral("1"), QStringLiteral("Въезд Северный")},
                                        {QStringLiteral("2"), QStringLiteral("Выезд Южный")},
                                        {QStringLiteral("3"), QStringLiteral("Калитка")},
                                        {QStringLiteral("4"), QStringLiteral("Паркинг")},
                                        {QStringLiteral("5"), QStringLiteral("Хозяйственный въезд")}};
    QList<BookGuest> guests;
    qint64 nextGuestID = 1000;
    qint64 nextRuleID = 5000;
    // "METHOD way" -> the reply given instead of the book's own.
    QMap<QString, TestHttpsServer::Response> overrides;
    // "METHOD way" -> replies for the next requests, one each, first to last, before `overrides`. A reply
    // without a body is the book's own (its work done) given with that reply's delay.
    QMap<QString, QList<TestHttpsServer::Response>> next;
    // "METHOD way" -> the reply given after the book has done its own work (a guest stored, say).
    QMap<QString, TestHttpsServer::Response> afterWork;
    // Highest guest ID that has ways registered (guests made later get IDs up to it).
    qint64 registeredUpTo = 0;

    // `count` guests "Гость 1".. with car numbers, each with one visitor rule on barrier 1.
    void fill(int count);
    BookGuest* find(qint64 id);
    // Registers every way of the book on the harness.
    void serve(ScreenHarness& app);

    QJsonObject guestJson(const BookGuest& guest) const;
    QJsonObject ruleJson(const BookRule& rule, qint64 guestID) const;

private:
    TestHttpsServer::Response answer(const QString& way, const TestHttpsServer::Request& request);
    // What the book itself does and answers.
    TestHttpsServer::Response work(const QString& way, const TestHttpsServer::Request& request);
};
