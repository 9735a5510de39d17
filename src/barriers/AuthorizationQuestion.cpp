/*
 * Carries login and password as the request's parameters, and rejects an empty one by throwing.
 */
#include "barriers/AuthorizationQuestion.h"

#include "exchange/KestrovaException.h"

AuthorizationQuestion::AuthorizationQuestion(const QString& email, const QString& password)
    : Question(QStringLiteral("authorization")),
      m_email(email),
      m_password(password)
{
}

QJsonObject AuthorizationQuestion::body() const
{
    return bodyWithParams({{QStringLiteral("email"), m_email}, {QStringLiteral("password"), m_password}});
}

// The login is tested first, so with both fields empty the caller gets badUsername, not
// badPassword.
void AuthorizationQuestion::validate() const
{
    if (m_email.isEmpty())
        throw KestrovaException(KestrovaException::badUsername);
    if (m_password.isEmpty())
        throw KestrovaException(KestrovaException::badPassword);
}
