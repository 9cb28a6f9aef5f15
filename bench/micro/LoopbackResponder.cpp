#include "LoopbackResponder.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

LoopbackResponder::LoopbackResponder(const TBlock& reply) : FReply(reply) {
    if (::listen(FListen.Fd(), 1) != 0) throw std::runtime_error("LoopbackResponder: cannot listen");
    FThread = std::thread([this] { Serve(); });
}

LoopbackResponder::~LoopbackResponder() {
    // Wakes an accept that no client ever reached.
    ::shutdown(FListen.Fd(), SHUT_RDWR);
    FThread.join();
}

void LoopbackResponder::Serve() {
    const int fd = ::accept(FListen.Fd(), nullptr, nullptr);
    if (fd < 0) return;
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    TBlock request;
    try {
        for (;;) {
            ReceiveBlockOn(fd, request);
            SendBlockOn(fd, FReply);
        }
    } catch (const EBlockSockException&) {
        // The client closed: the benchmark is over.
    }
    ::close(fd);
}
