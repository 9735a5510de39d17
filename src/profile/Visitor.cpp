#include "profile/Visitor.h"

#include "exchange/Constants.h"
#include "exchange/Json.h"
#include "profile/StorageVisitor.h"

using namespace Qt::StringLiterals;

Visitor::Visitor() = default;

Visitor::Visitor(const QJsonObject& json)
    : m_name(json::textOrEmpty(json, "name"_L1)),
      m_phone(json::textOrEmpty(json, "phone"_L1)),
      m_email(json::textOrEmpty(json, "email"_L1))
{
    // A payload without the lists, or with a list holding something other than objects, is read
    // as having none rather than refused: the personal data still arrive.
    if (const auto numbers = json::objectList(json, QStringLiteral("carNumbers"))) {
        m_carNumbers.reserve(numbers->size());
        for (const QJsonObject& o : *numbers)
            m_carNumbers.append(std::make_shared<CarNumber>(o));
    }
    if (const auto devices = json::objectList(json, QStringLiteral("barriers")))
        m_barriers = Device::listFromJSON(*devices, Constants::deviceKindBarriers());
}

Visitor::Visitor(const QString& name, const QString& phone, const QString& email)
    : m_name(name),
      m_phone(phone),
      m_email(email)
{
    const std::shared_ptr<Visitor> stored = StorageVisitor::shared().visitor();
    m_carNumbers = stored->carNumbers();
    m_barriers = stored->barriers();
}

Visitor::~Visitor() = default;
