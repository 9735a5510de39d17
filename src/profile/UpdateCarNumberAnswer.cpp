#include "profile/UpdateCarNumberAnswer.h"

UpdateCarNumberAnswer::UpdateCarNumberAnswer(const kit::HttpResponse& response, const QByteArray& body)
    : _CarNumberAnswer(response, body)
{
}
