/*
 * Turns the payload into a visitor and posts it to the store; without a payload, callers get an
 * empty visitor and the store stays untouched.
 */
#include "profile/GetProfileAnswer.h"

#include "kit/DispatchQueue.h"
#include "profile/StorageVisitor.h"

GetProfileAnswer::GetProfileAnswer(const kit::HttpResponse& response, const QByteArray& body) : Answer(response, body)
{
    const auto data = payloadObject();
    if (!data) {
        m_visitor = std::make_shared<Visitor>();
        return;
    }
    m_visitor = std::make_shared<Visitor>(*data);
    kit::DispatchQueue::main().async([visitor = m_visitor] { StorageVisitor::shared().setVisitor(visitor); });
}
