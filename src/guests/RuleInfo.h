#pragma once

#include "guests/GuestRule.h"

#include <QJsonObject>
#include <memory>

// The service's summary of a guest's rules for the list: how many there are, and one shown in full.
class RuleInfo {
public:
    // Amount 0 and an empty rule (creator type "visitor").
    RuleInfo();
    // "amount" (a whole number, else 0) and "data" (a rule; when it is not an object, the empty rule).
    explicit RuleInfo(const QJsonObject& json);
    virtual ~RuleInfo();

    RuleInfo(const RuleInfo&) = delete;
    RuleInfo& operator=(const RuleInfo&) = delete;

    virtual qint64 amount() const { return m_amount; }
    virtual void setAmount(qint64 amount) { m_amount = amount; }
    // Never null.
    virtual std::shared_ptr<GuestRule> rule() const { return m_rule; }
    // A null rule is taken as an empty one.
    virtual void setRule(std::shared_ptr<GuestRule> rule);

private:
    qint64 m_amount = 0;
    std::shared_ptr<GuestRule> m_rule;
};
