/*
 * Builds the request that changes a guest's name and car number, reading the shared guest anew at
 * each call, so edits made after construction still count.
 */
#include "guests/UpdateGuestQuestion.h"

#include "exchange/Constants.h"
#include "exchange/KestrovaException.h"

UpdateGuestQuestion::UpdateGuestQuestion(std::shared_ptr<Guest> guest)
    : Question(QStringLiteral("guest"), Constants::methodPatch()),
      m_guest(guest ? std::move(guest) : std::make_shared<Guest>())
{
}

QString UpdateGuestQuestion::way() const
{
    return Question::way() + u'/' + QString::number(m_guest->ID());
}

QJsonObject UpdateGuestQuestion::body() const
{
    return bodyWithParams(
        {{QStringLiteral("car_number"), m_guest->carNumber()}, {QStringLiteral("name"), m_guest->name()}});
}

void UpdateGuestQuestion::validate() const
{
    Question::validate();
    // The base check comes first, and the first failure throws, so with both fields empty only
    // emptyName is reported.
    if (m_guest->name().isEmpty())
        throw KestrovaException(KestrovaException::emptyName);
    if (m_guest->carNumber().isEmpty())
        throw KestrovaException(KestrovaException::emptyCarNumber);
}
