/*
 * Builds the DELETE request for a car number; the record is named by its ID, not its number.
 */
#include "profile/DeleteCarNumberQuestion.h"

#include "exchange/Constants.h"

DeleteCarNumberQuestion::DeleteCarNumberQuestion(std::shared_ptr<CarNumber> carNumber)
    : CarNumberQuestion(std::move(carNumber), Constants::methodDelete())
{
}

QJsonObject DeleteCarNumberQuestion::body() const
{
    return bodyWithParams({{QStringLiteral("id"), carNumber()->ID()}});
}
