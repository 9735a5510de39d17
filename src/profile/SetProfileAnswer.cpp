/*
 * Copies the name, phone and e-mail of a profile answer into the session and the stored visitor.
 */
#include "profile/SetProfileAnswer.h"

#include "exchange/Json.h"
#include "exchange/StorageAuthentication.h"
#include "kit/DispatchQueue.h"
#include "profile/StorageVisitor.h"

SetProfileAnswer::SetProfileAnswer(const kit::HttpResponse& response, const QByteArray& body) : Answer(response, body)
{
    const auto data = payloadObject();
    // Without a payload object nothing is posted, and the values held so far stay.
    if (!data)
        return;
    const QString name = json::textOrEmpty(*data, QStringLiteral("name"));
    const QString phone = json::textOrEmpty(*data, QStringLiteral("phone"));
    const QString email = json::textOrEmpty(*data, QStringLiteral("email"));
    // The texts are captured by value, so the block does not depend on this answer still existing.
    // It edits whichever record is stored when it runs; as setVisitor is not called, changes()
    // stays silent.
    kit::DispatchQueue::main().async([name, phone, email] {
        StorageAuthentication::shared().setUserName(name);
        const std::shared_ptr<Visitor> stored = StorageVisitor::shared().visitor();
        stored->setName(name);
        stored->setPhone(phone);
        stored->setEmail(email);
    });
}
