#pragma once
// A peer on 127.0.0.1 and a free port that answers every block it reads with one
// fixed reply, for as long as its one client stays connected. Just enough server
// for timing one request/reply over loopback.
//
// Threads: construct and destroy on one thread; its own thread serves.

#include <cstdint>
#include <string>
#include <thread>

class LoopbackResponder {
public:
    // reply: the block's bytes (header and payload), without the length byte.
    explicit LoopbackResponder(std::string reply);
    ~LoopbackResponder();
    LoopbackResponder(const LoopbackResponder&) = delete;
    LoopbackResponder& operator=(const LoopbackResponder&) = delete;

    std::uint16_t Port() const { return FPort; }

private:
    void Serve();

    std::string FReply;  // wire form; read only by the serving thread after start
    int FListen = -1;
    std::uint16_t FPort = 0;
    std::thread FThread;
};
