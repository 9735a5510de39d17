/*
 * Takes the created rule from the answer, starting from an empty one so that rule() is not null.
 */
#include "guests/CreateGuestRuleAnswer.h"

CreateGuestRuleAnswer::CreateGuestRuleAnswer(const kit::HttpResponse& response, const QByteArray& body)
    : Answer(response, body),
      m_rule(std::make_shared<GuestRule>())
{
    if (const auto data = payloadObject())
        m_rule = std::make_shared<GuestRule>(*data);
}
