/*
 * Composes the path while the base is initialised, which happens before the pointer is moved into
 * the member, so the ID is still readable. Guest 42 gives "guest/42".
 */
#include "guests/DeleteGuestQuestion.h"

#include "exchange/Constants.h"

namespace {
QString wayOf(const std::shared_ptr<Guest>& guest)
{
    return QStringLiteral("guest/") + QString::number(guest ? guest->ID() : 0);
}
} // namespace

DeleteGuestQuestion::DeleteGuestQuestion(std::shared_ptr<Guest> guest)
    : Question(wayOf(guest), Constants::methodDelete()),
      m_guest(guest ? std::move(guest) : std::make_shared<Guest>())
{
}
