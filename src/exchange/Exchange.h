#pragma once

#include "exchange/Outcome.h"
#include "exchange/Question.h"

#include <functional>
#include <memory>

// One exchange from the asker's side: build the question, check it when asked, send it on the shared
// connector and sort what comes back into an Outcome.
class Exchange {
public:
    Exchange() = delete;

    enum class Check { none, validate };
    using Build = std::function<std::shared_ptr<Question>()>;

    // `done` runs exactly once: at once on this thread when nothing was sent (the builder or the check
    // threw), otherwise on the network thread with the sorted answer.
    template <class A>
    static void ask(const Build& build, Check check, const QString& fallback, std::function<void(Outcome<A>)> done)
    {
        run(
            build, check,
            [done, fallback](std::shared_ptr<Answer> answer) { done(Outcome<A>::of(std::move(answer), fallback)); },
            [done](const KestrovaException& error) { done(Outcome<A>::notSent(error)); });
    }

private:
    static void run(const Build& build, Check check, std::function<void(std::shared_ptr<Answer>)> received,
                    const std::function<void(const KestrovaException&)>& notSent);
};
