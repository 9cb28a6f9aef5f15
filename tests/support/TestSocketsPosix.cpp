#include "TestSockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace TestSockets {

namespace {

sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

bool OptionOn(TSocket s, int level, int option) {
    int value = 0;
    socklen_t length = sizeof value;
    return ::getsockopt(static_cast<int>(s), level, option, &value, &length) == 0 && value != 0;
}

}  // namespace

void StartSockets() {}

TSocket BoundLoopback(std::uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("cannot bind a loopback socket");
    }
    port = ntohs(address.sin_port);
    return fd;
}

bool Listen(TSocket s, int backlog) { return ::listen(static_cast<int>(s), backlog) == 0; }

TSocket StartConnect(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(port);
    if (fd >= 0) ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    return fd;
}

TSocket ConnectBlocking(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(port);
    if (fd < 0) return SocketApi::NoSocket;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return SocketApi::NoSocket;
    }
    return fd;
}

TSocket AcceptWithin(TSocket listener, std::chrono::milliseconds bound) {
    pollfd entry{static_cast<int>(listener), POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(bound.count())) <= 0) return SocketApi::NoSocket;
    const int fd = ::accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    return fd >= 0 ? fd : SocketApi::NoSocket;
}

bool WaitReadable(const std::vector<TSocket>& sockets, std::chrono::milliseconds bound, std::vector<bool>& ready) {
    std::vector<pollfd> entries;
    for (const TSocket s : sockets) entries.push_back({static_cast<int>(s), POLLIN, 0});
    const int count = ::poll(entries.data(), entries.size(), static_cast<int>(bound.count()));
    ready.assign(sockets.size(), false);
    for (std::size_t i = 0; i < entries.size(); ++i)
        ready[i] = (entries[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    return count > 0;
}

bool ReadAvailable(TSocket s, std::string& into) {
    char buffer[512];
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(s), buffer, sizeof buffer);
        if (got > 0) {
            into.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

bool NoDelayOn(TSocket s) { return OptionOn(s, IPPROTO_TCP, TCP_NODELAY); }
bool KeepAliveOn(TSocket s) { return OptionOn(s, SOL_SOCKET, SO_KEEPALIVE); }

}  // namespace TestSockets
