#pragma once

#include "exchange/Answer.h"
#include "guests/Guest.h"

#include <QList>
#include <memory>

// One page of guests. From a verified payload object: "count" (the total on the service, a whole
// number, else 0) and "items" (a list of objects, all or nothing).
class GetGuestsAnswer : public Answer {
public:
    GetGuestsAnswer(const kit::HttpResponse& response, const QByteArray& body);

    QList<std::shared_ptr<Guest>> guests() const { return m_guests; }
    qint64 count() const { return m_count; }

private:
    qint64 m_count = 0;
    QList<std::shared_ptr<Guest>> m_guests;
};
