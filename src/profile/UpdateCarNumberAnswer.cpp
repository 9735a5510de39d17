/*
 * Leaves all reading of the response and body to CarNumberAnswer.
 */
#include "profile/UpdateCarNumberAnswer.h"

UpdateCarNumberAnswer::UpdateCarNumberAnswer(const kit::HttpResponse& response, const QByteArray& body)
    : CarNumberAnswer(response, body)
{
}
