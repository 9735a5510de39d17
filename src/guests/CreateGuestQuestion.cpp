/*
 * Builds and checks the request that creates a guest, reading the guest's fields at the time of
 * each call.
 */
#include "guests/CreateGuestQuestion.h"

#include "exchange/Constants.h"
#include "exchange/KestrovaException.h"

CreateGuestQuestion::CreateGuestQuestion(std::shared_ptr<Guest> guest)
    : Question(QStringLiteral("guest"), Constants::methodPut()),
      m_guest(guest ? std::move(guest) : std::make_shared<Guest>())
{
}

QJsonObject CreateGuestQuestion::body() const
{
    return bodyWithParams(
        {{QStringLiteral("car_number"), m_guest->carNumber()}, {QStringLiteral("name"), m_guest->name()}});
}

// The first failed check decides the error: with both name and car number empty, the user is told
// about the name.
void CreateGuestQuestion::validate() const
{
    Question::validate();
    if (m_guest->name().isEmpty())
        throw KestrovaException(KestrovaException::emptyName);
    if (m_guest->carNumber().isEmpty())
        throw KestrovaException(KestrovaException::emptyCarNumber);
}
