// POSIX sockets behind SocketApi.h.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/SocketApi.h"
#include "platform/Thread.h"

namespace SocketApi {

namespace {

int Fd(TSocket s) { return static_cast<int>(s); }

int SetOn(TSocket s, int level, int option) {
    int value = 128;  // any non-zero value switches the option on
    return ::setsockopt(Fd(s), level, option, &value, sizeof value) == 0 ? 0 : errno;
}

// Waits until s is writable (the connect has ended) or wake is set.
int WaitForConnect(TSocket s, const TWake& wake) {
    pollfd waits[2] = {{Fd(s), POLLOUT, 0}, {static_cast<int>(wake.Native[0]), POLLIN, 0}};
    for (;;) {
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (waits[1].revents != 0) return ECANCELED;
        if (waits[0].revents == 0) continue;
        int code = 0;
        socklen_t length = sizeof code;
        if (::getsockopt(Fd(s), SOL_SOCKET, SO_ERROR, &code, &length) != 0) return errno;
        return code;
    }
}

}  // namespace

int LastError() noexcept { return errno; }

std::string ErrorText(std::uint32_t code) {
    // strerrordesc_np is the English text, the same in every locale (strerror
    // would give the locale's language, in its encoding); nullptr for an
    // unknown code.
    if (code > 0x7fffffffu) return {};
    const char* text = ::strerrordesc_np(static_cast<int>(code));
    return text ? std::string(text) : std::string();
}

int CancelledError() noexcept { return ECANCELED; }
int NotSocketError() noexcept { return EBADF; }

TWake::~TWake() { Close(); }

void TWake::Close() noexcept {
    if (!IsOpen()) return;
    ::close(static_cast<int>(Native[0]));
    Native[0] = -1;
}

int TWake::Open() noexcept {
    const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) return errno;
    Native[0] = fd;
    return 0;
}

void TWake::Set() noexcept {
    // Never read back: the counter stays above 0, so the eventfd stays readable
    // for every wait that comes later.
    const std::uint64_t one = 1;
    ssize_t written;
    do written = ::write(static_cast<int>(Native[0]), &one, sizeof one);
    while (written < 0 && errno == EINTR);
}

TSocket OpenStream() noexcept { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }

void Close(TSocket s) noexcept { ::close(Fd(s)); }

int SetNoDelay(TSocket s) noexcept { return SetOn(s, IPPROTO_TCP, TCP_NODELAY); }
int SetKeepAlive(TSocket s) noexcept { return SetOn(s, SOL_SOCKET, SO_KEEPALIVE); }

int Connect(TSocket s, std::uint32_t address, std::uint16_t port, const TWake& wake) noexcept {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = address;
    peer.sin_port = htons(port);

    // Non-blocking only for the connect, so that the wait can also watch the wake.
    const int flags = ::fcntl(Fd(s), F_GETFL);
    if (flags < 0 || ::fcntl(Fd(s), F_SETFL, flags | O_NONBLOCK) != 0) return errno;
    int code = 0;
    if (::connect(Fd(s), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        code = errno;
        // An interrupted non-blocking connect goes on by itself, as one in progress.
        if (code == EINPROGRESS || code == EINTR) code = WaitForConnect(s, wake);
    }
    if (code == 0 && ::fcntl(Fd(s), F_SETFL, flags) != 0) code = errno;
    return code;
}

TSocket ListenLoopback(std::uint16_t port) noexcept {
    // Non-blocking, so that an accept after poll never waits for a connection
    // that went away meanwhile.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return NoSocket;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (SetOn(fd, SOL_SOCKET, SO_REUSEADDR) != 0 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, SOMAXCONN) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return NoSocket;
    }
    return fd;
}

std::uint16_t LocalPort(TSocket s) noexcept {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (::getsockname(Fd(s), reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
    return ntohs(address.sin_port);
}

TSocket Accept(TSocket listener, const TWake& wake) noexcept {
    pollfd waits[2] = {{Fd(listener), POLLIN, 0}, {static_cast<int>(wake.Native[0]), POLLIN, 0}};
    for (;;) {
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return NoSocket;
        }
        if (waits[1].revents != 0) {
            errno = ECANCELED;
            return NoSocket;
        }
        if (waits[0].revents == 0) continue;
        // A connection that went away before it was taken is no failure.
        const int fd = ::accept4(Fd(listener), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0 || (errno != EAGAIN && errno != EINTR && errno != ECONNABORTED)) return fd;
    }
}

int Tie(TSocket, const TWake&) noexcept { return 0; }

bool PeerClosed(TSocket s) noexcept {
    pollfd entry{Fd(s), POLLRDHUP, 0};
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

long Send(TSocket s, const void* data, std::size_t size, const TWake*) noexcept {
    for (;;) {
        const ssize_t sent = ::send(Fd(s), data, size, MSG_NOSIGNAL);
        if (sent >= 0 || errno != EINTR) return sent;
    }
}

long Receive(TSocket s, void* data, std::size_t size, const TWake*) noexcept {
    for (;;) {
        const ssize_t got = ::recv(Fd(s), data, size, 0);
        if (got >= 0 || errno != EINTR) return got;
    }
}

long ReceiveSoon(TSocket s, void* data, std::size_t size, const TWake* wake) noexcept {
    // Twice the round trip of a request to a local server measured here (about 25
    // us): a usual reply comes within it, and a slow server costs at most this much
    // CPU a request before the thread sleeps.
    constexpr auto ReceiveSpin = std::chrono::microseconds(50);
    std::chrono::steady_clock::time_point until{};
    for (bool first = true;; first = false) {
        const ssize_t got = ::recv(Fd(s), data, size, MSG_DONTWAIT);
        if (got >= 0) return got;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
        const auto now = std::chrono::steady_clock::now();
        if (first) {
            until = now + ReceiveSpin;
            // The reply is on its way, and with it the next status.
            SynchronizeSoon();
        } else if (now >= until) {
            break;
        }
    }
    const TWorkerSleeps sleeps;
    return Receive(s, data, size, wake);
}

void Interrupt(TSocket s) noexcept { ::shutdown(Fd(s), SHUT_RDWR); }

}  // namespace SocketApi
