/*
 * Passes the response and body on to the base answer and keeps nothing more.
 */
#include "guests/DeleteGuestRuleAnswer.h"

DeleteGuestRuleAnswer::DeleteGuestRuleAnswer(const kit::HttpResponse& response, const QByteArray& body)
    : Answer(response, body)
{
}
