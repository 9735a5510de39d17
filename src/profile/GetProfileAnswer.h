#pragma once

#include "exchange/Answer.h"
#include "profile/Visitor.h"

#include <memory>

// The profile. A verified payload object becomes the visitor, and the same record replaces the
// stored visitor (posted to the main thread before the caller's completion runs), whatever the
// status says.
class GetProfileAnswer : public Answer {
public:
    GetProfileAnswer(const kit::HttpResponse& response, const QByteArray& body);

    std::shared_ptr<Visitor> visitor() const { return m_visitor; }

private:
    std::shared_ptr<Visitor> m_visitor;
};
