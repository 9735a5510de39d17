/*
 * Builds the part that requests share: the user identifier is copied from the session at
 * construction, then checked by validate() and written into the body. A sign-in or sign-out after
 * that does not change an existing question.
 */
#include "exchange/Question.h"

#include "exchange/Constants.h"
#include "exchange/KestrovaException.h"
#include "exchange/StorageAuthentication.h"

namespace {
QString sessionUserUID()
{
    return StorageAuthentication::shared().authentication()->userUID();
}
} // namespace

Question::Question() : m_method(Constants::methodPost()), m_userUID(sessionUserUID()) {}

Question::Question(const QString& way) : m_way(way), m_method(Constants::methodPost()), m_userUID(sessionUserUID()) {}

Question::Question(const QString& way, const QString& method)
    : m_way(way),
      m_method(method),
      m_userUID(sessionUserUID())
{
}

Question::~Question() = default;

QString Question::way() const
{
    return m_way;
}

// An empty identifier leaves the key out instead of sending an empty text.
QJsonObject Question::baseBody() const
{
    QJsonObject body;
    if (!m_userUID.isEmpty())
        body.insert(QStringLiteral("user_uid"), m_userUID);
    return body;
}

QJsonObject Question::bodyWithParams(const QJsonObject& params) const
{
    // Starts from baseBody(), not body(), which an override may itself build on this method.
    QJsonObject body = baseBody();
    body.insert(QStringLiteral("params"), params);
    return body;
}

QJsonObject Question::body() const
{
    return baseBody();
}

void Question::validate() const
{
    if (m_userUID.isEmpty())
        throw KestrovaException(KestrovaException::badUserUID);
}
