#pragma once
// A socket descriptor owned by one object (closed exactly once, by its owner), and
// the loops that move a whole count of bytes over it. Only these loops retry EINTR
// and partial transfers; nothing above them does. Any thread may use a SimFd it
// owns; a SimFd is moved, never copied.

#include <cstddef>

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

// Reads exactly size bytes; false when the peer closed or the socket failed first.
bool ReadFull(int fd, void* buffer, std::size_t size) noexcept;
// Writes all size bytes (never raising SIGPIPE); false when the socket failed.
bool WriteAll(int fd, const void* data, std::size_t size) noexcept;
