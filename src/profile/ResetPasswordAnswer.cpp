/*
 * Passes the response and body on to Answer and reads no field of its own.
 */
#include "profile/ResetPasswordAnswer.h"

ResetPasswordAnswer::ResetPasswordAnswer(const kit::HttpResponse& response, const QByteArray& body)
    : Answer(response, body)
{
}
