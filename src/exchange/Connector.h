#pragma once

#include "exchange/Answer.h"
#include "exchange/Constants.h"
#include "exchange/Question.h"

#include <QHash>
#include <QMutex>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

// The single way out to the service: sends a question, turns the response into the answer class
// that belongs to the question's class and calls the completion once, on the network thread.
class Connector {
public:
    using Completion = std::function<void(std::shared_ptr<Answer>)>;
    using AnswerFactory = std::function<std::shared_ptr<Answer>(const kit::HttpResponse&, const QByteArray&)>;
    // Runs after a successful parse, before the completion (the sign-in answer stores the session).
    using AfterParse = std::function<void(const Answer&)>;

    static Connector& shared();
    Connector();
    virtual ~Connector();

    std::shared_ptr<Question> question() const;

    // Builds and starts the request and returns at once. Throws KestrovaException::badJSON when the
    // body cannot be written as JSON (then nothing is sent and the completion never runs).
    virtual void send(std::shared_ptr<Question> question, Completion completion);
    // The answer for the question's exact class, or a failure answer "Неизвестный запрос" for a
    // class not in the table. The parse constructor's throw passes through.
    virtual std::shared_ptr<Answer> makeAnswer(const Question& question, const kit::HttpResponse& response,
                                               const QByteArray& body);

    // The question -> answer table.
    template <class Q, class A> void registerAnswer(AfterParse after = {})
    {
        registerAnswer(
            std::type_index(typeid(Q)),
            [](const kit::HttpResponse& r, const QByteArray& b) -> std::shared_ptr<Answer> {
                return std::make_shared<A>(r, b);
            },
            std::move(after));
    }
    void registerAnswer(std::type_index questionClass, AnswerFactory factory, AfterParse after = {});
    // The question classes the table holds, and the answer of one class read from a response without
    // the row's after-parse step (for tools that go through the whole table).
    std::vector<std::type_index> questionClasses() const;
    std::shared_ptr<Answer> parseAs(std::type_index questionClass, const kit::HttpResponse& response,
                                    const QByteArray& body) const;

    // The idle time-out of each request send starts; Constants::requestTimeoutSeconds unless set.
    double requestTimeoutSeconds() const;
    void setRequestTimeoutSeconds(double seconds);

    // The request that send builds for a question (URL, method, headers, body).
    static kit::UrlRequest buildRequest(const Question& question);

private:
    struct Row {
        AnswerFactory factory;
        AfterParse after;
    };
    void complete(const std::shared_ptr<Question>& question, const Completion& completion,
                  std::optional<QByteArray> data, std::optional<kit::HttpResponse> response,
                  std::optional<kit::TransportError> error);

    mutable QMutex m_mutex;
    std::shared_ptr<Question> m_question;
    double m_timeoutSeconds = Constants::requestTimeoutSeconds;
    std::unordered_map<std::type_index, Row> m_table;
};
