#pragma once

#include "exchange/Answer.h"
#include "exchange/KestrovaException.h"

#include <QString>
#include <memory>
#include <optional>
#include <utility>

// What one exchange came to, as a screen or the command line tells the user:
// - notSent: a local check or the building of the request threw; nothing went out;
// - failed: the answer is not of the class asked for (every connector failure arrives so);
// - refused: the right class with status false;
// - accepted: the right class with status true.
template <class A> class Outcome {
public:
    enum class Kind { notSent, failed, refused, accepted };

    static Outcome notSent(const KestrovaException& error)
    {
        return Outcome(Kind::notSent, error.message(), {}, {}, error);
    }

    // Sorts an answer as received; `fallback` is the asker's own text for an answer of another class.
    static Outcome of(std::shared_ptr<Answer> answer, const QString& fallback)
    {
        std::shared_ptr<A> typed = std::dynamic_pointer_cast<A>(answer);
        if (!typed)
            return Outcome(Kind::failed, fallback, std::move(answer), {}, std::nullopt);
        if (!typed->status()) {
            const QString message = typed->message();
            return Outcome(Kind::refused, message, std::move(answer), {}, std::nullopt);
        }
        return Outcome(Kind::accepted, QString(), std::move(answer), std::move(typed), std::nullopt);
    }

    Kind kind() const { return m_kind; }
    bool isAccepted() const { return m_kind == Kind::accepted; }
    // What the user is told; empty when accepted.
    QString message() const { return m_message; }
    // The answer as received; null when nothing was sent.
    std::shared_ptr<Answer> answer() const { return m_answer; }
    // The answer as its class, only when accepted.
    std::shared_ptr<A> accepted() const { return m_accepted; }
    // The check that stopped the request (notSent only).
    std::optional<KestrovaException> error() const { return m_error; }

private:
    Outcome(Kind kind, QString message, std::shared_ptr<Answer> answer, std::shared_ptr<A> accepted,
            std::optional<KestrovaException> error)
        : m_kind(kind),
          m_message(std::move(message)),
          m_answer(std::move(answer)),
          m_accepted(std::move(accepted)),
          m_error(std::move(error))
    {
    }

    Kind m_kind;
    QString m_message;
    std::shared_ptr<Answer> m_answer;
    std::shared_ptr<A> m_accepted;
    std::optional<KestrovaException> m_error;
};
