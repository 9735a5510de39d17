/*
 * Composes the path during base initialisation, while the guest pointer is still unmoved. Guest 42
 * gives "guest/42/rule", a null guest "guest/0/rule".
 */
#include "guests/GetGuestsRulesQuestion.h"

namespace {
QString wayOf(const std::shared_ptr<Guest>& guest)
{
    return QStringLiteral("guest/") + QString::number(guest ? guest->ID() : 0) + QStringLiteral("/rule");
}
} // namespace

GetGuestsRulesQuestion::GetGuestsRulesQuestion(std::shared_ptr<Guest> guest)
    : Question(wayOf(guest)),
      m_guest(guest ? std::move(guest) : std::make_shared<Guest>())
{
}
