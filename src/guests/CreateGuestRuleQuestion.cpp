/*
 * Builds the request that adds an access rule to a guest. The path is fixed from the guest ID at
 * construction, while the body reads the shared rule later, so edits made in between are sent but
 * are checked only if validate() runs again.
 */
#include "guests/CreateGuestRuleQuestion.h"

#include "exchange/Constants.h"
#include "exchange/KestrovaException.h"

#include <QJsonArray>

namespace {
// Guest 42 gives "guest/42/rule"; a null rule gives "guest/0/rule". It handles null itself because
// the base class is built before m_rule gets its replacement.
QString wayOf(const std::shared_ptr<GuestRule>& rule)
{
    return QStringLiteral("guest/") + QString::number(rule ? rule->guestID() : 0) + QStringLiteral("/rule");
}
} // namespace

CreateGuestRuleQuestion::CreateGuestRuleQuestion(std::shared_ptr<GuestRule> rule)
    : Question(wayOf(rule), Constants::methodPut()),
      m_rule(rule ? std::move(rule) : std::make_shared<GuestRule>())
{
    // Runs after m_rule is set, since the check reads it. The class is named because a virtual
    // call in a constructor does not reach a subclass.
    CreateGuestRuleQuestion::validate();
}

QJsonObject CreateGuestRuleQuestion::body() const
{
    return bodyWithParams({
        {QStringLiteral("date_from"), m_rule->dateFrom()},
        {QStringLiteral("time_from"), m_rule->timeFrom()},
        {QStringLiteral("date_to"), m_rule->dateTo()},
        {QStringLiteral("time_to"), m_rule->timeTo()},
        {QStringLiteral("barrier_ids"), QJsonArray::fromStringList(m_rule->barrierIDs())},
        {QStringLiteral("comment"), m_rule->comment()},
    });
}

void CreateGuestRuleQuestion::validate() const
{
    Question::validate();
    if (m_rule->dateFrom().isEmpty())
        throw KestrovaException(KestrovaException::emptyDateFrom);
    if (m_rule->timeFrom().isEmpty())
        throw KestrovaException(KestrovaException::emptyTimeFrom);
    if (m_rule->dateTo().isEmpty())
        throw KestrovaException(KestrovaException::emptyDateTo);
    if (m_rule->timeTo().isEmpty())
        throw KestrovaException(KestrovaException::emptyTimeTo);
    if (m_rule->barrierIDs().isEmpty())
        throw KestrovaException(KestrovaException::emptyBarrierIDs);
    if (m_rule->comment().isEmpty())
        throw KestrovaException(KestrovaException::emptyComment);
}
