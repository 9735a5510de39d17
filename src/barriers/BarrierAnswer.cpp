/*
 * Adds nothing to the base Answer, which handles response and body.
 */
#include "barriers/BarrierAnswer.h"

BarrierAnswer::BarrierAnswer(const kit::HttpResponse& response, const QByteArray& body) : Answer(response, body) {}
