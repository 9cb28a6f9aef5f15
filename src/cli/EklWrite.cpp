#include "cli/EklWrite.h"

#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "cli/EklStop.h"

void WriteAll(int fd, std::string_view text, std::string_view name) {
    // On a pipe or a terminal a write waits for the reader. Each waits in
    // EklWaitFor first, so a stop signal ends it; a write of at most PIPE_BUF
    // bytes into a pipe that poll calls writable does not block.
    struct stat st{};
    const bool mayBlock = ::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode));
    while (!text.empty()) {
        if (mayBlock) EklWaitFor(fd, POLLOUT);
        const std::size_t size = mayBlock ? std::min<std::size_t>(text.size(), PIPE_BUF) : text.size();
        const ssize_t written = ::write(fd, text.data(), size);
        int error = errno;
        if (written < 0 && (error == EINTR || error == EAGAIN)) continue;
        if (written == 0) error = EIO;  // no progress and no reason: do not loop on it
        if (written <= 0) throw EEklOutput("cannot write " + std::string(name) + ": " + std::strerror(error));
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}
