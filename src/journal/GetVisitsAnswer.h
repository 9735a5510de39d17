#pragma once

#include "exchange/Answer.h"
#include "journal/Visit.h"

#include <QList>
#include <memory>

// One page of the journal: the number of matching visits over all pages and this page's visits
// (undated ones last). A page with an item that is not an object is read as empty.
class GetVisitsAnswer : public Answer {
public:
    GetVisitsAnswer(const kit::HttpResponse& response, const QByteArray& body);

    qint64 count() const { return m_count; }
    QList<std::shared_ptr<Visit>> visits() const { return m_visits; }

private:
    qint64 m_count = 0;
    QList<std::shared_ptr<Visit>> m_visits;
};
