#pragma once

#include "exchange/Question.h"

// Asks the service to send a new password to the account's e-mail: "resetPassword", POST.
// Sent before a session exists, so its check leaves out the user-identifier test.
class ResetPasswordQuestion : public Question {
public:
    explicit ResetPasswordQuestion(const QString& email);

    QString email() const { return m_email; }

    // "user_uid" under the base rule and "params" with the single text "email".
    QJsonObject body() const override;
    // emptyEmail for an empty e-mail; nothing else.
    void validate() const override;

private:
    QString m_email;
};
