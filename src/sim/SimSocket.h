#pragma once
// A socket owned by one object (closed exactly once, by its owner). Any thread
// may use a SimFd it owns; a SimFd is moved, never copied. Whole transfers over
// a socket are the transport's (SendBytes, ReceiveBlockOn).

#include "platform/SocketApi.h"

class SimFd {
public:
    SimFd() noexcept = default;
    explicit SimFd(SocketApi::TSocket fd) noexcept : FFd(fd) {}
    ~SimFd() { Reset(); }
    SimFd(SimFd&& other) noexcept : FFd(other.Release()) {}
    SimFd& operator=(SimFd&& other) noexcept;
    SimFd(const SimFd&) = delete;
    SimFd& operator=(const SimFd&) = delete;

    SocketApi::TSocket Get() const noexcept { return FFd; }
    bool Valid() const noexcept { return FFd != SocketApi::NoSocket; }
    SocketApi::TSocket Release() noexcept;
    void Reset() noexcept;

private:
    SocketApi::TSocket FFd = SocketApi::NoSocket;
};
