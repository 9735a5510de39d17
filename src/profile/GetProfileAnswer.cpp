#include "profile/GetProfileAnswer.h"

#include "kit/DispatchQueue.h"
#include "profile/StorageVisitor.h"

GetProfileAnswer::GetProfileAnswer(const kit::HttpResponse& response, const QByteArray& body)
    : Answer(response, body), m_visitor(std::make_shared<Visitor>())
{
    const auto data = payloadObject();
    if (!data)
        return;
    m_visitor = std::make_shared<Visitor>(*data);
    kit::DispatchQueue::main().async([visitor = m_visitor] { StorageVisitor::shared().setVisitor(visitor); });
}
