#pragma once
// A port on 127.0.0.1 where nothing listens: a socket bound to a free port and
// never listened on, so a connect there is refused and no other program can take
// the port meanwhile. Owns the socket; a test may listen on Fd() itself.

#include <cstdint>

#include "platform/SocketApi.h"

class ClosedPort {
public:
    ClosedPort();  // throws std::runtime_error when no socket can be bound
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    std::uint16_t Port() const { return FPort; }
    SocketApi::TSocket Fd() const { return FSocket; }

private:
    std::uint16_t FPort = 0;
    SocketApi::TSocket FSocket;
};
