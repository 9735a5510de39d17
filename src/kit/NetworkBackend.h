#pragma once

#include "kit/UrlSession.h"

class QThread;

namespace kit {

// What UrlSession asks of the network stack, which lives in a module of its own (Qt Network and its
// TLS back end) loaded on the first request.
class NetworkBackend {
public:
    virtual ~NetworkBackend() = default;
    // As UrlSession::dataTask; extraCaPem holds the extra trusted CAs (PEM, possibly several).
    virtual void dataTask(const UrlRequest& request, const QByteArray& extraCaPem,
                          UrlSession::Completion completion) = 0;
    // As UrlSession::shutdown; no request comes after it.
    virtual void shutdown() = 0;
};

} // namespace kit

// The module's one entry point: a backend whose work runs on callerThread, or on a thread of its own
// when that is null.
extern "C" {
using KestrovaNetworkBackendFactory = kit::NetworkBackend* (*)(QThread* callerThread);
}
#define KESTROVA_NETWORK_BACKEND_FACTORY "kestrova_network_backend"
