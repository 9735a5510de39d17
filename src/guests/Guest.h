#pragma once

#include "guests/GuestRule.h"
#include "guests/RuleInfo.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>

// A person (in practice a car) the signed-in user lets through the barriers, with its rules.
// Shared by pointer: a list, the guest being edited and a request hold the same object. ID 0 means
// not yet stored at the service.
class Guest {
public:
    // ID 0, empty texts, no rules, an empty rule summary.
    Guest();
    // "id" as a decimal text or a whole number; "uid", "name", "car_number" as texts; "rules" as a
    // list of objects (all or nothing); "rule_info" as an object. Mistyped keys give the empty values.
    explicit Guest(const QJsonObject& json);
    virtual ~Guest();

    Guest(const Guest&) = delete;
    Guest& operator=(const Guest&) = delete;

    virtual qint64 ID() const { return m_ID; }
    virtual void setID(qint64 id) { m_ID = id; }
    virtual QString name() const { return m_name; }
    virtual void setName(const QString& name) { m_name = name; }
    virtual QString carNumber() const { return m_carNumber; }
    virtual void setCarNumber(const QString& carNumber) { m_carNumber = carNumber; }
    virtual void addRule(std::shared_ptr<GuestRule> rule);
    virtual QList<std::shared_ptr<GuestRule>> rules() const { return m_rules; }
    virtual void setRules(const QList<std::shared_ptr<GuestRule>>& rules) { m_rules = rules; }
    // Never null.
    virtual std::shared_ptr<RuleInfo> ruleInfo() const { return m_ruleInfo; }
    // A null summary is taken as an empty one.
    virtual void setRuleInfo(std::shared_ptr<RuleInfo> ruleInfo);

    // Kept as received; nothing sends it (read only for showing).
    QString uid() const { return m_uid; }

private:
    qint64 m_ID = 0;
    QString m_uid;
    QString m_name;
    QString m_carNumber;
    QList<std::shared_ptr<GuestRule>> m_rules;
    std::shared_ptr<RuleInfo> m_ruleInfo;
};

// One guest per object, in the same order.
QList<std::shared_ptr<Guest>> guestsFromJSON(const QList<QJsonObject>& objects);
