/*
 * Holds the one shared visitor behind a mutex and signals when it is replaced.
 */
#include "profile/StorageVisitor.h"

StorageVisitor& StorageVisitor::shared()
{
    // Never deleted, so the reference stays valid even while other statics are destroyed at exit.
    static StorageVisitor* storage = new StorageVisitor();
    return *storage;
}

StorageVisitor::StorageVisitor() : m_visitor(std::make_shared<Visitor>()) {}

std::shared_ptr<Visitor> StorageVisitor::visitor() const
{
    QMutexLocker lock(&m_mutex);
    return m_visitor;
}

void StorageVisitor::setVisitor(std::shared_ptr<Visitor> visitor)
{
    if (!visitor)
        visitor = std::make_shared<Visitor>();
    {
        QMutexLocker lock(&m_mutex);
        m_visitor = std::move(visitor);
    }
    // Emitted after the lock is released: a directly connected slot may call visitor(), which
    // would deadlock on the non-recursive mutex otherwise.
    Q_EMIT m_changes.changed();
}
