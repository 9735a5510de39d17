#pragma once

#include <QJsonObject>
#include <QString>

// One car number (registration plate) of the profile. Shared by pointer: the stored visitor's
// list, a row cell and a request hold the same object.
class CarNumber {
public:
    // The longest number kept, in user-perceived characters.
    static constexpr qsizetype maxNumberLength = 10;

    // ID 0, empty number, both flags false.
    CarNumber();
    // A row that exists only here (isCreate) or not; the rest empty.
    explicit CarNumber(bool isCreate);
    CarNumber(const CarNumber& other);
    // "id" (a whole number, else 0) and "number" (a text, else empty); both flags false.
    explicit CarNumber(const QJsonObject& json);
    virtual ~CarNumber();

    CarNumber& operator=(const CarNumber&) = delete;

    virtual qint64 ID() const { return m_ID; }
    virtual void setID(qint64 id) { m_ID = id; }
    virtual QString number() const { return m_number; }
    // Keeps the first maxNumberLength user-perceived characters of a longer text.
    virtual void setNumber(const QString& number);
    virtual bool isActive() const { return m_isActive; }
    virtual void setIsActive(bool isActive) { m_isActive = isActive; }
    virtual bool isCreate() const { return m_isCreate; }
    virtual void setIsCreate(bool isCreate) { m_isCreate = isCreate; }

private:
    qint64 m_ID = 0;
    QString m_number;
    bool m_isActive = false;
    bool m_isCreate = false;
};
