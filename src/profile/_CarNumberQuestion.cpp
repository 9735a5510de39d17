/*
 * Holds the car number for a "profile/carNumber" request whose method the caller picks; a null one
 * becomes a new record.
 */
#include "profile/_CarNumberQuestion.h"

#include "exchange/KestrovaException.h"

_CarNumberQuestion::_CarNumberQuestion(std::shared_ptr<CarNumber> carNumber, const QString& method)
    : Question(QStringLiteral("profile/carNumber"), method),
      m_carNumber(carNumber ? std::move(carNumber) : std::make_shared<CarNumber>())
{
}

void _CarNumberQuestion::validate() const
{
    // The base check goes first, so its exception wins over emptyCarNumber.
    Question::validate();
    if (m_carNumber->number().isEmpty())
        throw KestrovaException(KestrovaException::emptyCarNumber);
}
