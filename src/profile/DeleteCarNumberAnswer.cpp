/*
 * Passes the response and body to CarNumberAnswer and adds nothing.
 */
#include "profile/DeleteCarNumberAnswer.h"

DeleteCarNumberAnswer::DeleteCarNumberAnswer(const kit::HttpResponse& response, const QByteArray& body)
    : CarNumberAnswer(response, body)
{
}
