// Loaded into ekl with LD_PRELOAD by the tests that need a call of the system to
// fail or stall where no file system would do it on demand. EKL_FAULT says how:
//   folder-fsync  fsync of a folder fails with EIO
//   slow-fsync    fsync of a regular file takes 3 s longer
//   no-tmpfile    open with O_TMPFILE fails with EOPNOTSUPP, as on a file
//                 system without unnamed files
//   third-send-reset  the process's third send fails with ECONNRESET, as on a
//                 connection the peer reset
// Without EKL_FAULT every call is the system's own. With EKL_FAULT_LOG, each
// fault made appends a line to that file, so a test can tell whether the shim
// came before the calls it stands in for (a sanitizer's run-time may come first).
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

bool Fault(const char* name) {
    const char* fault = std::getenv("EKL_FAULT");
    return fault != nullptr && std::strcmp(fault, name) == 0;
}

void Made() {
    const char* log = std::getenv("EKL_FAULT_LOG");
    if (log == nullptr) return;
    using Open = int (*)(const char*, int, ...);
    static const auto real = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "open"));
    const int fd = real(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t written = ::write(fd, "fault\n", 6);
    ::close(fd);
}

using Open = int (*)(const char*, int, ...);

int OpenThrough(const char* symbol, const char* path, int flags, va_list more) {
    const auto real = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, symbol));
    // The mode is there only with O_CREAT or O_TMPFILE.
    const mode_t mode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(more, mode_t) : 0;
    if ((flags & O_TMPFILE) == O_TMPFILE && Fault("no-tmpfile")) {
        Made();
        errno = EOPNOTSUPP;
        return -1;
    }
    return real(path, flags, mode);
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
    va_list more;
    va_start(more, flags);
    const int fd = OpenThrough("open", path, flags, more);
    va_end(more);
    return fd;
}

extern "C" int open64(const char* path, int flags, ...) {
    va_list more;
    va_start(more, flags);
    const int fd = OpenThrough("open64", path, flags, more);
    va_end(more);
    return fd;
}

extern "C" int fsync(int fd) {
    using Fsync = int (*)(int);
    static const auto real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    struct stat st{};
    if (::fstat(fd, &st) == 0) {
        if (Fault("folder-fsync") && S_ISDIR(st.st_mode)) {
            Made();
            errno = EIO;
            return -1;
        }
        if (Fault("slow-fsync") && S_ISREG(st.st_mode)) {
            Made();
            ::sleep(3);
        }
    }
    return real(fd);
}

extern "C" ssize_t send(int fd, const void* data, size_t size, int flags) {
    using Send = ssize_t (*)(int, const void*, size_t, int);
    static const auto real = reinterpret_cast<Send>(::dlsym(RTLD_NEXT, "send"));
    static std::atomic<int> sends{0};
    if (Fault("third-send-reset") && ++sends == 3) {
        Made();
        errno = ECONNRESET;
        return -1;
    }
    return real(fd, data, size, flags);
}
