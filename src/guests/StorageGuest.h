#pragma once

#include <memory>

class Guest;

// The guest the detail screen and the rule editor work on, for the whole process (never persisted).
// Read and changed on the main thread only.
class StorageGuest {
public:
    static StorageGuest& shared();

    // Never null: an empty guest until one is put here.
    std::shared_ptr<Guest> guest() const { return m_guest; }
    void setGuest(std::shared_ptr<Guest> guest);

private:
    StorageGuest();
    std::shared_ptr<Guest> m_guest;
};
