#include "sim/SimFd.h"

#include <unistd.h>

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
