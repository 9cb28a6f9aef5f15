#pragma once
// A peer on 127.0.0.1 and a free port that answers every block it reads with one
// fixed reply, for as long as its one client stays connected. Just enough server
// for timing one request/reply over loopback.
//
// Threads: construct and destroy on one thread; its own thread serves.

#include <cstdint>
#include <thread>

#include "ClosedPort.h"
#include "transport/BlockTransfer.h"

class LoopbackResponder {
public:
    // reply: a whole block, as MakeBlock builds it.
    explicit LoopbackResponder(const TBlock& reply);
    ~LoopbackResponder();
    LoopbackResponder(const LoopbackResponder&) = delete;
    LoopbackResponder& operator=(const LoopbackResponder&) = delete;

    std::uint16_t Port() const { return FListen.Port(); }

private:
    void Serve();

    const TBlock FReply;  // read only by the serving thread after start
    ClosedPort FListen;   // bound to a free port; listened on from the constructor
    std::thread FThread;
};
