#pragma once

#include <QString>

// Who is signed in: the name shown on the barrier screen and the service's identifier of the user.
class Authentication {
public:
    Authentication() = default;
    Authentication(const QString& userName, const QString& userUID) : m_userName(userName), m_userUID(userUID) {}

    QString userName() const { return m_userName; }
    void setUserName(const QString& name) { m_userName = name; }
    QString userUID() const { return m_userUID; }
    void setUserUID(const QString& uid) { m_userUID = uid; }

private:
    QString m_userName;
    QString m_userUID;
};
