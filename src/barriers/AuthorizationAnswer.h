#pragma once

#include "exchange/Answer.h"

// The sign-in answer: the service's key for the user (kept nowhere), the name and the identifier.
class AuthorizationAnswer : public Answer {
public:
    AuthorizationAnswer(const kit::HttpResponse& response, const QByteArray& body);

    QString apiKey() const { return m_apiKey; }
    QString userName() const { return m_userName; }
    QString userUID() const { return m_userUID; }

private:
    QString m_apiKey;
    QString m_userName;
    QString m_userUID;
};
