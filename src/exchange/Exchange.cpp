/*
 * Builds a question, validates it on request and hands it with the received callback to the shared
 * connector; an exception or a null question on the way ends in notSent instead.
 */
#include "exchange/Exchange.h"

#include "exchange/Connector.h"

void Exchange::run(const Build& build, Check check, std::function<void(std::shared_ptr<Answer>)> received,
                   const std::function<void(const KestrovaException&)>& notSent)
{
    std::optional<KestrovaException> stopped;
    try {
        std::shared_ptr<Question> question = build();
        if (!question)
            throw KestrovaException(KestrovaException::otherProblem);
        if (check == Check::validate)
            question->validate();
        Connector::shared().send(std::move(question), std::move(received));
        return;
    } catch (const KestrovaException& e) {
        stopped = e;
    } catch (...) {
        stopped = KestrovaException(KestrovaException::otherProblem);
    }
    // Called outside the try block, so an exception thrown by notSent itself cannot cause a second
    // call.
    notSent(*stopped);
}
