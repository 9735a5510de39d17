#pragma once

// What the app and the command line share about ending a session.
class Session {
public:
    Session() = delete;

    // Sign-out as the barrier screen's "Выход" does it: the stored session emptied (both keys, written
    // through, and the one in memory), and the grid stored as the barrier screen's layout (the layout
    // in memory is left as it is); the profile held in memory emptied.
    static void signOut();
};
