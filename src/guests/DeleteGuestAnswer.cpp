/*
 * Passes the response and body on to the base answer and keeps nothing more.
 */
#include "guests/DeleteGuestAnswer.h"

DeleteGuestAnswer::DeleteGuestAnswer(const kit::HttpResponse& response, const QByteArray& body) : Answer(response, body)
{
}
