/*
 * Keeps one process-wide guest through which screens hand over their subject.
 */
#include "guests/StorageGuest.h"

#include "guests/Guest.h"

StorageGuest& StorageGuest::shared()
{
    // Created on first use and never deleted, so it outlives static destruction.
    static StorageGuest* storage = new StorageGuest();
    return *storage;
}

StorageGuest::StorageGuest() : m_guest(std::make_shared<Guest>()) {}

void StorageGuest::setGuest(std::shared_ptr<Guest> guest)
{
    m_guest = guest ? std::move(guest) : std::make_shared<Guest>();
}
