#pragma once
// A listener on 127.0.0.1 whose accept queue is full: connections of its own fill
// the backlog, so the kernel drops a further SYN and a connect there waits (for
// minutes) until the queue has room. Owns the listening socket and the fillers.
//
// Threads: one test thread.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "ClosedPort.h"

class FullBacklogListener {
public:
    FullBacklogListener();  // throws std::runtime_error when it cannot listen
    ~FullBacklogListener();
    FullBacklogListener(const FullBacklogListener&) = delete;
    FullBacklogListener& operator=(const FullBacklogListener&) = delete;

    std::uint16_t Port() const { return FListener.Port(); }

    // Accepts, for the length of period, every connection that arrives (a
    // client's SYN is sent again after a second) and reads what each sends; answers
    // nothing. Returns every byte received.
    std::string AcceptAndRead(std::chrono::milliseconds period);

private:
    ClosedPort FListener;
    std::vector<SocketApi::TSocket> FFillers;
};
