#include "FullBacklogListener.h"

#include <stdexcept>
#include <thread>

#include "TestSockets.h"

FullBacklogListener::FullBacklogListener() {
    // A backlog of 0 holds one connection; the fillers after it wait in SYN_SENT.
    if (!TestSockets::Listen(FListener.Fd(), 0)) throw std::runtime_error("cannot listen");
    for (int i = 0; i < 3; ++i) FFillers.push_back(TestSockets::StartConnect(Port()));
    // Until the first filler's handshake is done, the queue still has room.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

FullBacklogListener::~FullBacklogListener() {
    for (const SocketApi::TSocket s : FFillers) SocketApi::Close(s);
}

std::string FullBacklogListener::AcceptAndRead(std::chrono::milliseconds period) {
    std::vector<SocketApi::TSocket> waits{FListener.Fd()};
    std::vector<bool> ready;
    std::string received;
    const auto until = std::chrono::steady_clock::now() + period;
    for (auto now = std::chrono::steady_clock::now(); now < until; now = std::chrono::steady_clock::now()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
        if (!TestSockets::WaitReadable(waits, left + std::chrono::milliseconds(1), ready)) continue;
        if (ready[0]) {
            const SocketApi::TSocket s = TestSockets::AcceptWithin(FListener.Fd(), std::chrono::milliseconds(0));
            if (s != SocketApi::NoSocket) waits.push_back(s);
        }
        for (std::size_t i = 1; i < ready.size(); ++i) {
            if (!ready[i] || TestSockets::ReadAvailable(waits[i], received)) continue;
            SocketApi::Close(waits[i]);
            waits.erase(waits.begin() + static_cast<std::ptrdiff_t>(i));
            ready.erase(ready.begin() + static_cast<std::ptrdiff_t>(i));
            --i;
        }
    }
    for (std::size_t i = 1; i < waits.size(); ++i) SocketApi::Close(waits[i]);
    return received;
}
