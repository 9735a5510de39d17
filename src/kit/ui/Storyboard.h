#pragma once

#include <QHash>
#include <QString>

#include <functional>

namespace kit {

class ViewController;

// A named set of screens made by identifier. The application registers a factory for
// every identifier; an identifier without one gives a plain ViewController named after it.
class Storyboard {
public:
    using Factory = std::function<ViewController*()>;

    static Storyboard& named(const QString& name);
    static Storyboard& main(); // "Main"

    QString name() const { return m_name; }

    void registerViewController(const QString& identifier, Factory factory);
    void setInitialViewController(Factory factory);
    void clear();
    bool contains(const QString& identifier) const;

    // A new screen; the caller (or the container it is put in) owns it.
    ViewController* instantiateViewController(const QString& identifier) const;
    // The first screen, or nullptr when none is set.
    ViewController* instantiateInitialViewController() const;

private:
    explicit Storyboard(const QString& name) : m_name(name) {}

    QString m_name;
    QHash<QString, Factory> m_factories;
    Factory m_initial;
};

} // namespace kit
