#pragma once

#include <QJsonObject>
#include <QString>

// The base of every request: its way under the API base path, its HTTP method, the session's
// user identifier as it was when the question was made, its JSON body and its local check.
class Question {
public:
    Question();
    explicit Question(const QString& way);
    Question(const QString& way, const QString& method);
    virtual ~Question();

    // The stored fields.
    QString wayField() const { return m_way; }
    QString method() const { return m_method; }
    void setMethod(const QString& method) { m_method = method; }
    QString userUID() const { return m_userUID; }
    void setUserUID(const QString& uid) { m_userUID = uid; }

    // The path sent, relative to the base path.
    virtual QString way() const;
    // {"user_uid": ...} when there is a session; subclasses add "params".
    virtual QJsonObject body() const;
    // Throws KestrovaException::badUserUID when there is no user identifier.
    virtual void validate() const;

protected:
    // The "user_uid" entry under the base rule, for overrides of body().
    QJsonObject baseBody() const;
    // baseBody() plus "params".
    QJsonObject bodyWithParams(const QJsonObject& params) const;

private:
    QString m_way;
    QString m_method;
    QString m_userUID;
};
