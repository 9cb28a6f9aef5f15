#include "sim/SimSocket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

SimFd& SimFd::operator=(SimFd&& other) noexcept {
    if (this != &other) {
        Reset();
        FFd = other.Release();
    }
    return *this;
}

int SimFd::Release() noexcept {
    const int fd = FFd;
    FFd = -1;
    return fd;
}

void SimFd::Reset() noexcept {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
}

bool ReadFull(int fd, void* buffer, std::size_t size) noexcept {
    auto* position = static_cast<std::uint8_t*>(buffer);
    while (size > 0) {
        const ssize_t got = ::recv(fd, position, size, 0);
        if (got == 0) return false;
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        position += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool WriteAll(int fd, const void* data, std::size_t size) noexcept {
    const auto* position = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t sent = ::send(fd, position, size, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        position += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}
