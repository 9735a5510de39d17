/*
 * Carries an e-mail to the "resetPassword" call and refuses an empty one by throwing.
 */
#include "profile/ResetPasswordQuestion.h"

#include "exchange/KestrovaException.h"

ResetPasswordQuestion::ResetPasswordQuestion(const QString& email)
    : Question(QStringLiteral("resetPassword")),
      m_email(email)
{
}

QJsonObject ResetPasswordQuestion::body() const
{
    return bodyWithParams({{QStringLiteral("email"), m_email}});
}

void ResetPasswordQuestion::validate() const
{
    // Only emptiness is tested: "abc" passes here and is sent as it stands.
    if (m_email.isEmpty())
        throw KestrovaException(KestrovaException::emptyEmail);
}
