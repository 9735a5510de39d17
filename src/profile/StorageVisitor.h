#pragma once

#include "profile/Visitor.h"

#include <QMutex>
#include <QObject>
#include <memory>

// Says when the stored profile was replaced (on the main thread, where it is written).
class VisitorChanges : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void changed();
};

// The profile in memory for the whole process (never persisted): an empty visitor until a
// profile answer with an object payload replaces it. The record is read and edited on the main
// thread; the answers post their writes there.
class StorageVisitor {
public:
    static StorageVisitor& shared();

    // The current record (never null).
    std::shared_ptr<Visitor> visitor() const;
    // Replaces the record whole; null gives an empty one. Then `changes()` says so.
    void setVisitor(std::shared_ptr<Visitor> visitor);
    VisitorChanges* changes() { return &m_changes; }

private:
    StorageVisitor();
    mutable QMutex m_mutex;
    std::shared_ptr<Visitor> m_visitor;
    VisitorChanges m_changes;
};
