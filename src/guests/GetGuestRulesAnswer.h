#pragma once

#include "exchange/Answer.h"
#include "guests/GuestRule.h"

#include <QList>
#include <memory>

// The rules of a guest: only a verified payload that is itself a list of objects gives rules (an
// object holding a list gives none).
class GetGuestRulesAnswer : public Answer {
public:
    GetGuestRulesAnswer(const kit::HttpResponse& response, const QByteArray& body);

    QList<std::shared_ptr<GuestRule>> rules() const { return m_rules; }

private:
    QList<std::shared_ptr<GuestRule>> m_rules;
};
