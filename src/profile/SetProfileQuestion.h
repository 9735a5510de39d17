#pragma once

#include "exchange/Question.h"
#include "profile/Visitor.h"

#include <memory>

// Saves the personal data or, with isChangePassword, changes the password: "profile", PATCH.
class SetProfileQuestion : public Question {
public:
    // The shortest new password, in user-perceived characters.
    static constexpr qsizetype minPasswordLength = 6;

    // A null visitor is taken as an empty one.
    SetProfileQuestion(std::shared_ptr<Visitor> visitor, bool isChangePassword);

    std::shared_ptr<Visitor> visitor() const { return m_visitor; }
    bool isChangePassword() const { return m_isChangePassword; }

    // "params": "name", "phone", "email", "password" (the new one), "password_repeat", and
    // "password_current" only when the current password is not empty; all texts.
    QJsonObject body() const override;
    // badUserUID; then, for a password change only: emptyPassword, emptyPasswordNew,
    // emptyPasswordRepeat, lengthNewPassword, uncurrectPasswordRepeat, in that order.
    void validate() const override;

private:
    std::shared_ptr<Visitor> m_visitor;
    bool m_isChangePassword;
};
