#pragma once

#include "profile/Visitor.h"

#include <QMutex>
#include <memory>

// The profile in memory for the whole process (never persisted): an empty visitor until a
// profile answer with an object payload replaces it. The record is read and edited on the main
// thread; the answers post their writes there.
class StorageVisitor {
public:
    static StorageVisitor& shared();

    // The current record (never null).
    std::shared_ptr<Visitor> visitor() const;
    // Replaces the record whole; null gives an empty one.
    void setVisitor(std::shared_ptr<Visitor> visitor);

private:
    StorageVisitor();
    mutable QMutex m_mutex;
    std::shared_ptr<Visitor> m_visitor;
};
