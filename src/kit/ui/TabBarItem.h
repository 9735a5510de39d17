#pragma once

#include <QObject>
#include <QString>

namespace kit {

// What a screen shows in a tab bar: a title and an image (asset name).
class TabBarItem : public QObject {
    Q_OBJECT
public:
    explicit TabBarItem(QObject* parent = nullptr) : QObject(parent) {}

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QString imageName() const { return m_imageName; }
    void setImageName(const QString& name);

Q_SIGNALS:
    void changed();

private:
    QString m_title;
    QString m_imageName;
};

} // namespace kit
