#include "TestSockets.h"

#include <winsock2.h>

#include <stdexcept>

namespace TestSockets {

namespace {

SOCKET Native(TSocket s) { return static_cast<SOCKET>(s); }

sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    address.sin_port = ::htons(port);
    return address;
}

SOCKET NewSocket() {
    StartSockets();
    return ::WSASocketW(AF_INET, SOCK_STREAM, 0, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

void SetNonBlocking(SOCKET s) {
    u_long on = 1;
    ::ioctlsocket(s, FIONBIO, &on);
}

bool OptionOn(TSocket s, int level, int option) {
    int value = 0;
    int length = sizeof value;
    return ::getsockopt(Native(s), level, option, reinterpret_cast<char*>(&value), &length) == 0 && value != 0;
}

}  // namespace

void StartSockets() {
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(0x0202, &data) == 0;
    }();
    if (!started) throw std::runtime_error("WSAStartup failed");
}

TSocket BoundLoopback(std::uint16_t& port) {
    const SOCKET s = NewSocket();
    sockaddr_in address = Loopback(0);
    int length = sizeof address;
    if (s == INVALID_SOCKET || ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (s != INVALID_SOCKET) ::closesocket(s);
        throw std::runtime_error("cannot bind a loopback socket");
    }
    port = ::ntohs(address.sin_port);
    return static_cast<TSocket>(s);
}

bool Listen(TSocket s, int backlog) { return ::listen(Native(s), backlog) == 0; }

TSocket StartConnect(std::uint16_t port) {
    const SOCKET s = NewSocket();
    if (s == INVALID_SOCKET) return SocketApi::NoSocket;
    SetNonBlocking(s);
    const sockaddr_in address = Loopback(port);
    ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    return static_cast<TSocket>(s);
}

TSocket ConnectBlocking(std::uint16_t port) {
    const SOCKET s = NewSocket();
    if (s == INVALID_SOCKET) return SocketApi::NoSocket;
    const sockaddr_in address = Loopback(port);
    if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::closesocket(s);
        return SocketApi::NoSocket;
    }
    return static_cast<TSocket>(s);
}

TSocket AcceptWithin(TSocket listener, std::chrono::milliseconds bound) {
    WSAPOLLFD entry{Native(listener), POLLRDNORM, 0};
    if (::WSAPoll(&entry, 1, static_cast<INT>(bound.count())) <= 0) return SocketApi::NoSocket;
    const SOCKET s = ::accept(Native(listener), nullptr, nullptr);
    if (s == INVALID_SOCKET) return SocketApi::NoSocket;
    SetNonBlocking(s);
    return static_cast<TSocket>(s);
}

bool WaitReadable(const std::vector<TSocket>& sockets, std::chrono::milliseconds bound, std::vector<bool>& ready) {
    std::vector<WSAPOLLFD> entries;
    for (const TSocket s : sockets) entries.push_back({Native(s), POLLRDNORM, 0});
    const int count = ::WSAPoll(entries.data(), static_cast<ULONG>(entries.size()), static_cast<INT>(bound.count()));
    ready.assign(sockets.size(), false);
    for (std::size_t i = 0; i < entries.size(); ++i)
        ready[i] = (entries[i].revents & (POLLRDNORM | POLLHUP | POLLERR)) != 0;
    return count > 0;
}

bool ReadAvailable(TSocket s, std::string& into) {
    char buffer[512];
    for (;;) {
        const int got = ::recv(Native(s), buffer, sizeof buffer, 0);
        if (got > 0) {
            into.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        return got == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK;
    }
}

bool NoDelayOn(TSocket s) { return OptionOn(s, IPPROTO_TCP, TCP_NODELAY); }
bool KeepAliveOn(TSocket s) { return OptionOn(s, SOL_SOCKET, SO_KEEPALIVE); }

}  // namespace TestSockets
