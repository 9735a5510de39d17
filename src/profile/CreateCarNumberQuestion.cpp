/*
 * Builds the PUT request for a car number; the number is read when body() runs, not at
 * construction.
 */
#include "profile/CreateCarNumberQuestion.h"

#include "exchange/Constants.h"

CreateCarNumberQuestion::CreateCarNumberQuestion(std::shared_ptr<CarNumber> carNumber)
    : CarNumberQuestion(std::move(carNumber), Constants::methodPut())
{
}

QJsonObject CreateCarNumberQuestion::body() const
{
    return bodyWithParams({{QStringLiteral("number"), carNumber()->number()}});
}
