#include "exchange/Connector.h"

#include "exchange/Configuration.h"
#include "exchange/Constants.h"
#include "exchange/Json.h"
#include "exchange/KestrovaException.h"

#include <QCoreApplication>
#include <QJsonDocument>

namespace {
QString unknownRequestMessage()
{
    return QCoreApplication::translate("Connector", "Неизвестный запрос");
}
} // namespace

Connector& Connector::shared()
{
    // Never deleted: the callbacks started in send hold a plain `this`, so a connector must
    // outlive its requests.
    static Connector* connector = new Connector();
    return *connector;
}

Connector::Connector() : m_question(std::make_shared<Question>()) {}

Connector::~Connector() = default;

std::shared_ptr<Question> Connector::question() const
{
    QMutexLocker lock(&m_mutex);
    return m_question;
}

void Connector::registerAnswer(std::type_index questionClass, AnswerFactory factory, AfterParse after)
{
    QMutexLocker lock(&m_mutex);
    m_table[questionClass] = Row{std::move(factory), std::move(after)};
}

kit::UrlRequest Connector::buildRequest(const Question& question)
{
    const QJsonObject body = question.body();
    if (!json::isSerialisable(body))
        throw KestrovaException(KestrovaException::badJSON);

    kit::UrlRequest request;
    // Strict mode makes a malformed address an invalid URL, where the default mode would try to
    // repair it.
    request.url = QUrl(Configuration::current().baseUrl() + question.way(), QUrl::StrictMode);
    request.method = question.method().toLatin1();
    // send overwrites this with the connector's own time-out; a request taken straight from
    // buildRequest keeps the constant.
    request.timeoutSeconds = Constants::requestTimeoutSeconds;
    request.headers = {
        {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")},
        {QByteArrayLiteral("User-Agent"), Constants::userAgent().toLatin1()},
    };
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return request;
}

double Connector::requestTimeoutSeconds() const
{
    QMutexLocker lock(&m_mutex);
    return m_timeoutSeconds;
}

void Connector::setRequestTimeoutSeconds(double seconds)
{
    QMutexLocker lock(&m_mutex);
    m_timeoutSeconds = seconds;
}

void Connector::send(std::shared_ptr<Question> question, Completion completion)
{
    if (!question)
        throw KestrovaException(KestrovaException::badJSON);
    {
        QMutexLocker lock(&m_mutex);
        // Stored before the request is built, so question() returns this question even when
        // buildRequest throws.
        m_question = question;
    }
    kit::UrlRequest request = buildRequest(*question);
    request.timeoutSeconds = requestTimeoutSeconds();
    // The task keeps its own question, whatever the field holds when the response arrives.
    kit::UrlSession::shared().dataTask(
        request, [this, question, completion = std::move(completion)](std::optional<QByteArray> data,
                                                                      std::optional<kit::HttpResponse> response,
                                                                      std::optional<kit::TransportError> error) {
            complete(question, completion, std::move(data), std::move(response), std::move(error));
        });
}

void Connector::complete(const std::shared_ptr<Question>& question, const Completion& completion,
                         std::optional<QByteArray> data, std::optional<kit::HttpResponse> response,
                         std::optional<kit::TransportError> error)
{
    std::shared_ptr<Answer> answer;
    // Tested first, so a transport error wins over a response or part of a body that came with it.
    if (error) {
        answer =
            std::make_shared<Answer>(QCoreApplication::translate("Connector", "Ошибка обработки ответа от сервера"));
    } else if (!response || !data) {
        answer = std::make_shared<Answer>(unknownRequestMessage());
    } else {
        try {
            answer = makeAnswer(*question, *response, *data);
        } catch (...) {
            answer = std::make_shared<Answer>(QCoreApplication::translate("Connector", "Ответ от сервера ненадёжен"));
        }
    }
    // Kept outside the try block, so an exception from the completion cannot cause a second call
    // with a failure answer.
    if (completion)
        completion(answer);
}

std::shared_ptr<Answer> Connector::makeAnswer(const Question& question, const kit::HttpResponse& response,
                                              const QByteArray& body)
{
    Row row;
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_table.find(std::type_index(typeid(question)));
        if (it == m_table.end())
            return std::make_shared<Answer>(unknownRequestMessage());
        // Copied so that the factory and the after-parse step run without the lock, even if
        // another thread replaces the row meanwhile.
        row = it->second;
    }
    std::shared_ptr<Answer> answer = row.factory(response, body);
    // Runs whatever the answer's status is; a step meant for successes must check it, as the
    // sign-in step does.
    if (row.after)
        row.after(*answer);
    return answer;
}

std::vector<std::type_index> Connector::questionClasses() const
{
    QMutexLocker lock(&m_mutex);
    std::vector<std::type_index> classes;
    // The order follows the hash table and is unspecified, so callers should not rely on it.
    for (const auto& row : m_table)
        classes.push_back(row.first);
    return classes;
}

std::shared_ptr<Answer> Connector::parseAs(std::type_index questionClass, const kit::HttpResponse& response,
                                           const QByteArray& body) const
{
    AnswerFactory factory;
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_table.find(questionClass);
        if (it == m_table.end())
            return std::make_shared<Answer>(unknownRequestMessage());
        // Only the factory is taken, so reading a sign-in response here leaves the stored session
        // alone.
        factory = it->second.factory;
    }
    // An exception from parsing goes to the caller here, since complete, which would turn it into
    // a failure answer, is not involved.
    return factory(response, body);
}
