/*
 * Keeps one process-wide table of boards by name and turns identifiers into new controllers
 * through registered factories. A board is made on first request and stays, so registration and
 * later lookups meet in the same object.
 */
#include "kit/ui/Storyboard.h"

#include "kit/ui/ViewController.h"

#include <memory>

namespace kit {

Storyboard& Storyboard::named(const QString& name)
{
    // Shared pointers keep a board at a fixed address, so references handed out survive the hash
    // growing.
    static QHash<QString, std::shared_ptr<Storyboard>> boards;
    auto& board = boards[name];
    if (!board)
        board.reset(new Storyboard(name));
    return *board;
}

Storyboard& Storyboard::main()
{
    return named(QStringLiteral("Main"));
}

void Storyboard::registerViewController(const QString& identifier, Factory factory)
{
    m_factories.insert(identifier, std::move(factory));
}

void Storyboard::setInitialViewController(Factory factory)
{
    m_initial = std::move(factory);
}

void Storyboard::clear()
{
    m_factories.clear();
    m_initial = {};
}

bool Storyboard::contains(const QString& identifier) const
{
    return m_factories.contains(identifier);
}

ViewController* Storyboard::instantiateViewController(const QString& identifier) const
{
    ViewController* controller = nullptr;
    const auto it = m_factories.constFind(identifier);
    if (it != m_factories.constEnd() && *it)
        controller = (*it)();
    // An unknown identifier, an empty factory and a factory returning null all end here, so the
    // result is never null.
    if (!controller)
        controller = new ViewController;
    if (controller->objectName().isEmpty())
        controller->setObjectName(identifier);
    return controller;
}

ViewController* Storyboard::instantiateInitialViewController() const
{
    return m_initial ? m_initial() : nullptr;
}

} // namespace kit
