#pragma once
// A socket descriptor owned by one object (closed exactly once, by its owner).
// Any thread may use a SimFd it owns; a SimFd is moved, never copied. Whole
// transfers over a socket are the transport's (BlockTransfer.h).

class SimFd {
public:
    SimFd() noexcept = default;
    explicit SimFd(int fd) noexcept : FFd(fd) {}
    ~SimFd() { Reset(); }
    SimFd(SimFd&& other) noexcept : FFd(other.Release()) {}
    SimFd& operator=(SimFd&& other) noexcept;
    SimFd(const SimFd&) = delete;
    SimFd& operator=(const SimFd&) = delete;

    int Get() const noexcept { return FFd; }
    bool Valid() const noexcept { return FFd >= 0; }
    int Release() noexcept;
    void Reset() noexcept;

private:
    int FFd = -1;
};
