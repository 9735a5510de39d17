#pragma once

#include "barriers/Device.h"
#include "exchange/Answer.h"

#include <QList>
#include <memory>

// The barrier list: read only from a verified payload that is a list of objects, active ones first.
class BarriersAnswer : public Answer {
public:
    BarriersAnswer(const kit::HttpResponse& response, const QByteArray& body);

    QList<std::shared_ptr<Device>> barriers() const { return m_barriers; }

private:
    QList<std::shared_ptr<Device>> m_barriers;
};
