/*
 * Fills a car number record from a creation flag, another record or a JSON object, and limits the
 * length of a number set later.
 */
#include "profile/CarNumber.h"

#include "exchange/Json.h"

#include "kit/Graphemes.h"

using namespace Qt::StringLiterals;

CarNumber::CarNumber() = default;

CarNumber::CarNumber(bool isCreate) : m_isCreate(isCreate) {}

CarNumber::CarNumber(const CarNumber& other)
    : m_ID(other.m_ID),
      m_number(other.m_number),
      m_isActive(other.m_isActive),
      m_isCreate(other.m_isCreate)
{
}

CarNumber::CarNumber(const QJsonObject& json)
    : m_ID(json::integerOrZero(json, "id"_L1)),
      m_number(json::textOrEmpty(json, "number"_L1))
{
}

CarNumber::~CarNumber() = default;

void CarNumber::setNumber(const QString& number)
{
    // Cuts between graphemes: of 12 characters the first 10 stay, and a combined character isn't
    // split.
    m_number = kit::Graphemes::prefix(number, maxNumberLength);
}
