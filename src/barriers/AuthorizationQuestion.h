#pragma once

#include "exchange/Question.h"

// Sign-in with a login (the e-mail known to the service) and a password. Sent before a session
// exists, so its check leaves out the user-identifier test.
class AuthorizationQuestion : public Question {
public:
    AuthorizationQuestion(const QString& email, const QString& password);

    QString email() const { return m_email; }
    QString password() const { return m_password; }

    QJsonObject body() const override;
    void validate() const override;

private:
    QString m_email;
    QString m_password;
};
