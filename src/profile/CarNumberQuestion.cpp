/*
 * Gives a request a record that is never null and rejects an empty number.
 */
#include "profile/CarNumberQuestion.h"

#include "exchange/KestrovaException.h"

CarNumberQuestion::CarNumberQuestion(std::shared_ptr<CarNumber> carNumber, const QString& method)
    : Question(QStringLiteral("profile/carNumber"), method),
      m_carNumber(carNumber ? std::move(carNumber) : std::make_shared<CarNumber>())
{
}

void CarNumberQuestion::validate() const
{
    // The base check runs first, so its exception wins when both checks would fail.
    Question::validate();
    if (m_carNumber->number().isEmpty())
        throw KestrovaException(KestrovaException::emptyCarNumber);
}
