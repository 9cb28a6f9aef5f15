#include "sim/SimSocket.h"

SimFd& SimFd::operator=(SimFd&& other) noexcept {
    if (this != &other) {
        Reset();
        FFd = other.Release();
    }
    return *this;
}

SocketApi::TSocket SimFd::Release() noexcept {
    const SocketApi::TSocket fd = FFd;
    FFd = SocketApi::NoSocket;
    return fd;
}

void SimFd::Reset() noexcept {
    if (Valid()) SocketApi::Close(FFd);
    FFd = SocketApi::NoSocket;
}
