/*
 * Hands the response and body to BarrierAnswer and adds nothing.
 */
#include "barriers/OpenBarrierAnswer.h"

OpenBarrierAnswer::OpenBarrierAnswer(const kit::HttpResponse& response, const QByteArray& body)
    : BarrierAnswer(response, body)
{
}
