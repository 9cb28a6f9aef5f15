#include "platform/StandardStreams.h"

#include <fcntl.h>
#include <unistd.h>

void OpenStandardStreams() noexcept {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1) continue;
        // open takes the lowest free number, which is fd itself here.
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened < 0) return;  // nothing better to do than to go on
        if (opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

bool IsConsole(int fd) { return ::isatty(fd) == 1; }

void SetBinary(int) {}

void RestrictLibrarySearch() noexcept {}
