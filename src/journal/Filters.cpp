/*
 * Gives the filter record its starting state, both at construction and whenever the filters are
 * cleared.
 */
#include "journal/Filters.h"

#include "exchange/Helper.h"
#include "kit/Clock.h"

Filters::Filters()
{
    // Named with its class because a virtual call made in a constructor does not reach a
    // subclass's override anyway.
    Filters::reset();
}

Filters::~Filters() = default;

void Filters::reset()
{
    m_dateFrom = Helper::weekAgoDate();
    m_dateTo = todayText();
    m_deviceIDs.clear();
    m_directionOut = false;
    m_directionInput = false;
    m_sourceApp = false;
    m_sourceBarrier = false;
    m_useFilters = false;
    m_showData = false;
    m_useGuestRule = false;
    m_query.reset();
    m_limit = pageSize;
    m_offset = 0;
}

QString Filters::todayText()
{
    return kit::Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
}
