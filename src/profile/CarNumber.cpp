#include "profile/CarNumber.h"

#include "exchange/Json.h"

#include <QTextBoundaryFinder>

namespace {

// The text up to the end of its n-th user-perceived character (all of it when it is shorter).
QString firstCharacters(const QString& text, qsizetype n)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype i = 0; i < n; ++i) {
        end = finder.toNextBoundary();
        if (end < 0)
            return text;
    }
    return text.left(end);
}

} // namespace

CarNumber::CarNumber() = default;

CarNumber::CarNumber(bool isCreate) : m_isCreate(isCreate) {}

CarNumber::CarNumber(const CarNumber& other)
    : m_ID(other.m_ID), m_number(other.m_number), m_isActive(other.m_isActive), m_isCreate(other.m_isCreate)
{
}

CarNumber::CarNumber(const QJsonObject& json)
    : m_ID(json::integerOrZero(json, QStringLiteral("id"))), m_number(json::textOrEmpty(json, QStringLiteral("number")))
{
}

CarNumber::~CarNumber() = default;

void CarNumber::setNumber(const QString& number)
{
    m_number = firstCharacters(number, maxNumberLength);
}
