#pragma once

#include "barriers/Device.h"
#include "profile/CarNumber.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>

// The signed-in user's profile: personal data, the three password slots of a password change,
// the car numbers and the barriers (active ones first).
class Visitor {
public:
    // Every text empty, both lists empty.
    Visitor();
    // From a profile payload: "name", "phone", "email" (texts, else empty), "carNumbers" and
    // "barriers" (lists of objects; any other value gives an empty list). The password slots
    // stay empty; the barriers are put active first.
    explicit Visitor(const QJsonObject& json);
    // The given personal data with the car numbers and barriers of the stored visitor (the same
    // records); empty passwords. Main thread only, as every reader of the stored visitor.
    Visitor(const QString& name, const QString& phone, const QString& email);
    virtual ~Visitor();

    Visitor(const Visitor&) = delete;
    Visitor& operator=(const Visitor&) = delete;

    virtual QString name() const { return m_name; }
    virtual void setName(const QString& name) { m_name = name; }
    virtual QString phone() const { return m_phone; }
    virtual void setPhone(const QString& phone) { m_phone = phone; }
    virtual QString email() const { return m_email; }
    virtual void setEmail(const QString& email) { m_email = email; }
    virtual QString password() const { return m_password; }
    virtual void setPassword(const QString& password) { m_password = password; }
    virtual QString passwordNew() const { return m_passwordNew; }
    virtual void setPasswordNew(const QString& password) { m_passwordNew = password; }
    virtual QString passwordRepeat() const { return m_passwordRepeat; }
    virtual void setPasswordRepeat(const QString& password) { m_passwordRepeat = password; }
    virtual QList<std::shared_ptr<CarNumber>> carNumbers() const { return m_carNumbers; }
    virtual void setCarNumbers(const QList<std::shared_ptr<CarNumber>>& carNumbers) { m_carNumbers = carNumbers; }
    virtual QList<std::shared_ptr<Device>> barriers() const { return m_barriers; }
    virtual void setBarriers(const QList<std::shared_ptr<Device>>& barriers) { m_barriers = barriers; }

private:
    QString m_name;
    QString m_phone;
    QString m_email;
    QString m_password;
    QString m_passwordNew;
    QString m_passwordRepeat;
    QList<std::shared_ptr<CarNumber>> m_carNumbers;
    QList<std::shared_ptr<Device>> m_barriers;
};
