#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace kit {

struct Notification {
    QString name;
    QRect keyboardFrameEnd; // keyboard notifications: where the keyboard ends up, window coordinates
    QVariantMap userInfo;
};

// Posts named notifications to observers on the main thread. The keyboard will-show and
// will-hide notifications come from the platform input method's keyboard rectangle (a
// desktop has none) and from input views standing in for the keyboard.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    using Observer = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();
    static QString keyboardWillShowNotification();
    static QString keyboardWillHideNotification();

    // The observer is called for every notification of that name while `context` lives.
    int addObserver(const QString& name, const QObject* context, Observer observer);
    void removeObserver(int token);
    void removeObservers(const QObject* context);

    void post(const Notification& notification);
    void post(const QString& name) { post(Notification{name, {}, {}}); }

private:
    NotificationCenter();
    void keyboardChanged();

    struct Entry {
        int token;
        QString name;
        QPointer<const QObject> context;
        bool hasContext;
        Observer observer;
    };
    QList<Entry> m_entries;
    int m_nextToken = 1;
    bool m_keyboardVisible = false;
};

} // namespace kit
