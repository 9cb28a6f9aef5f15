#include "LoopbackResponder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

LoopbackResponder::LoopbackResponder(const TBlock& reply) : FReply(reply) {
    FListen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (FListen < 0 || ::bind(FListen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(FListen, 1) != 0 ||
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("LoopbackResponder: cannot listen");
    FPort = ntohs(address.sin_port);
    FThread = std::thread([this] { Serve(); });
}

LoopbackResponder::~LoopbackResponder() {
    // Wakes an accept that no client ever reached.
    ::shutdown(FListen, SHUT_RDWR);
    FThread.join();
    ::close(FListen);
}

void LoopbackResponder::Serve() {
    const int fd = ::accept(FListen, nullptr, nullptr);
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
