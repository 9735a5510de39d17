/*
 * Delivers named notifications to registered observers and turns input method signals into
 * keyboard notifications. Both signals lead to keyboardChanged(), which works out the state and
 * calls post(), the same path other senders use. The first defaultCenter() call creates the center
 * and connects those signals, so it has to come after the QGuiApplication exists, or no keyboard
 * changes arrive.
 */
#include "kit/ui/NotificationCenter.h"

#include <QGuiApplication>
#include <QInputMethod>

namespace kit {

NotificationCenter::NotificationCenter()
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QInputMethod* im = app->inputMethod();
        connect(im, &QInputMethod::visibleChanged, this, &NotificationCenter::keyboardChanged);
        connect(im, &QInputMethod::keyboardRectangleChanged, this, &NotificationCenter::keyboardChanged);
    }
}

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

QString NotificationCenter::keyboardWillShowNotification()
{
    return QStringLiteral("kit.keyboardWillShow");
}

QString NotificationCenter::keyboardWillHideNotification()
{
    return QStringLiteral("kit.keyboardWillHide");
}

int NotificationCenter::addObserver(const QString& name, const QObject* context, Observer observer)
{
    const int token = m_nextToken++;
    // hasContext tells an observer without a context, which stays until removed, from one whose
    // context has died; both hold a null pointer.
    m_entries.append(Entry{token, name, context, context != nullptr, std::move(observer)});
    return token;
}

void NotificationCenter::removeObserver(int token)
{
    m_entries.removeIf([token](const Entry& e) { return e.token == token; });
}

void NotificationCenter::removeObservers(const QObject* context)
{
    m_entries.removeIf([context](const Entry& e) { return e.hasContext && e.context == context; });
}

void NotificationCenter::post(const Notification& notification)
{
    m_entries.removeIf([](const Entry& e) { return e.hasContext && !e.context; });
    const QList<Entry> entries = m_entries; // observers may add or remove observers
    for (const Entry& e : entries) {
        if (e.name != notification.name || (e.hasContext && !e.context))
            continue;
        // The loop runs over a copy: if observer 1 removes observer 2, 2 is still in the copy but
        // must not be called. One added during the post waits for the next.
        const bool stillThere =
            std::any_of(m_entries.cbegin(), m_entries.cend(), [&](const Entry& x) { return x.token == e.token; });
        if (stillThere && e.observer)
            e.observer(notification);
    }
}

void NotificationCenter::keyboardChanged()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    QInputMethod* im = app->inputMethod();
    const QRect frame = im->keyboardRectangle().toRect();
    const bool visible = im->isVisible() && !frame.isEmpty();
    // Hidden twice is dropped, but while visible each call posts, so a keyboard growing from 300
    // to 340 pixels sends its new frame.
    if (visible == m_keyboardVisible && !visible)
        return;
    m_keyboardVisible = visible;
    Notification note;
    note.name = visible ? keyboardWillShowNotification() : keyboardWillHideNotification();
    note.keyboardFrameEnd = frame;
    post(note);
}

} // namespace kit
