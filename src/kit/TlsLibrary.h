#pragma once

namespace kit {

// OpenSSL as seen by the whole process (Qt's TLS and the signature check both use it).
class TlsLibrary {
public:
    // Tells OpenSSL, before its first use in the process, to leave its state in place when the
    // process exits instead of freeing it from an exit handler; later calls do nothing.
    //
    // That exit handler is safe only when no other thread still has OpenSSL state of its own, and
    // UrlSession::shutdown() ends two such threads (its own and Qt's HTTP thread) just before main()
    // returns: QThread::wait() returns when a thread's run() is over, before the thread's exit
    // handlers, which free its OpenSSL error queue and random generators, have run. Without this the
    // exit handler could tear the library down under them, and under the leak checker that state was
    // reported as lost (kestrova-cli exited 1 after a successful sign-in). Each thread still frees its
    // own state as it ends.
    static void keepUntilExit();
};

} // namespace kit
