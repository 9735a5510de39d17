/*
 * Passes the response and body to CarNumberAnswer and adds nothing.
 */
#include "profile/CreateCarNumberAnswer.h"

CreateCarNumberAnswer::CreateCarNumberAnswer(const kit::HttpResponse& response, const QByteArray& body)
    : CarNumberAnswer(response, body)
{
}
