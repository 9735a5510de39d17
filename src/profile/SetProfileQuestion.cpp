/*
 * Builds the request for a profile save or a password change from one shared visitor. The record
 * is held, not copied, so body() and validate() see edits made to it after construction.
 */
#include "profile/SetProfileQuestion.h"

#include "exchange/Constants.h"
#include "exchange/KestrovaException.h"

#include "kit/Graphemes.h"

SetProfileQuestion::SetProfileQuestion(std::shared_ptr<Visitor> visitor, bool isChangePassword)
    : Question(QStringLiteral("profile"), Constants::methodPatch()),
      m_visitor(visitor ? std::move(visitor) : std::make_shared<Visitor>()),
      m_isChangePassword(isChangePassword)
{
}

QJsonObject SetProfileQuestion::body() const
{
    QJsonObject params{
        {QStringLiteral("name"), m_visitor->name()},
        {QStringLiteral("phone"), m_visitor->phone()},
        {QStringLiteral("email"), m_visitor->email()},
        {QStringLiteral("password"), m_visitor->passwordNew()},
        {QStringLiteral("password_repeat"), m_visitor->passwordRepeat()},
    };
    // A plain save with no current password leaves this key out, while "password" and
    // "password_repeat" are sent even when empty.
    if (!m_visitor->password().isEmpty())
        params.insert(QStringLiteral("password_current"), m_visitor->password());
    return bodyWithParams(params);
}

void SetProfileQuestion::validate() const
{
    Question::validate();
    // A data save stops here, so its empty password slots are not an error.
    if (!m_isChangePassword)
        return;
    if (m_visitor->password().isEmpty())
        throw KestrovaException(KestrovaException::emptyPassword);
    if (m_visitor->passwordNew().isEmpty())
        throw KestrovaException(KestrovaException::emptyPasswordNew);
    if (m_visitor->passwordRepeat().isEmpty())
        throw KestrovaException(KestrovaException::emptyPasswordRepeat);
    // Counts graphemes, not QChars: a letter with a combining accent is one. Length comes before
    // the match, so "abcde" repeated as "abcdx" gives 5 < 6 and lengthNewPassword, not the
    // mismatch error.
    if (kit::Graphemes::count(m_visitor->passwordNew()) < minPasswordLength)
        throw KestrovaException(KestrovaException::lengthNewPassword);
    if (m_visitor->passwordNew() != m_visitor->passwordRepeat())
        throw KestrovaException(KestrovaException::uncurrectPasswordRepeat);
}
