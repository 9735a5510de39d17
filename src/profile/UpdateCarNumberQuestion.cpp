/*
 * Sends a car number's ID and number with PATCH, both read from the held record when body() is
 * called.
 */
#include "profile/UpdateCarNumberQuestion.h"

#include "exchange/Constants.h"

UpdateCarNumberQuestion::UpdateCarNumberQuestion(std::shared_ptr<CarNumber> carNumber)
    : CarNumberQuestion(std::move(carNumber), Constants::methodPatch())
{
}

QJsonObject UpdateCarNumberQuestion::body() const
{
    return bodyWithParams(
        {{QStringLiteral("id"), carNumber()->ID()}, {QStringLiteral("number"), carNumber()->number()}});
}
