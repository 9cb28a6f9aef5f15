// Loaded into ekl with LD_PRELOAD by the tests that need a call of the system to
// fail or stall where no file system would do it on demand. EKL_FAULT says how:
//   folder-fsync  fsync of a folder fails with EIO
//   slow-fsync    fsync of a regular file takes 3 s longer
//   no-tmpfile    open with O_TMPFILE fails with EOPNOTSUPP, as on a file
//                 system without unnamed files
//   no-rename2    renameat2 fails with EINVAL (no RENAME_NOREPLACE or
//                 RENAME_EXCHANGE on that file system)
//   no-links      renameat2 as above, and link fails with EPERM (FAT)
//   fchmod-eperm, fchmod-enosys  fchmod fails so (vfat, FUSE)
//   sha256-rename rename onto a name that ends in ".sha256" fails with EIO
//   append-fsync  fsync of a file opened with O_APPEND (the run log) fails
//                 with ENOSPC
//   third-send-reset  the process's third send fails with ECONNRESET, as on a
//                 connection the peer reset
//   readback-differs, readback-short  pread of a regular file gives one byte
//                 changed, or ends, at ReadBackFaultAt (in a later piece of a
//                 long export), as a disk that lost a write would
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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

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
        if (Fault("append-fsync") && S_ISREG(st.st_mode) && (::fcntl(fd, F_GETFL) & O_APPEND) != 0) {
            Made();
            errno = ENOSPC;
            return -1;
        }
        if (Fault("slow-fsync") && S_ISREG(st.st_mode)) {
            Made();
            ::sleep(3);
        }
    }
    return real(fd);
}

// no-rename2: renameat2 is refused with EINVAL, as by a file system without
// its flags; no-links: links too, with EPERM, as on FAT.
extern "C" int renameat2(int oldFolder, const char* oldPath, int newFolder, const char* newPath, unsigned flags) {
    using Rename2 = int (*)(int, const char*, int, const char*, unsigned);
    static const auto real = reinterpret_cast<Rename2>(::dlsym(RTLD_NEXT, "renameat2"));
    if (Fault("no-rename2") || Fault("no-links")) {
        Made();
        errno = EINVAL;
        return -1;
    }
    return real(oldFolder, oldPath, newFolder, newPath, flags);
}

extern "C" int link(const char* from, const char* to) {
    using Link = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Link>(::dlsym(RTLD_NEXT, "link"));
    if (Fault("no-links")) {
        Made();
        errno = EPERM;
        return -1;
    }
    return real(from, to);
}

extern "C" int rename(const char* from, const char* to) {
    using Rename = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
    if (Fault("sha256-rename") && std::string_view(to).ends_with(".sha256")) {
        Made();
        errno = EIO;
        return -1;
    }
    return real(from, to);
}

// fchmod-eperm, fchmod-enosys: permissions cannot be set, as on vfat and
// through FUSE.
extern "C" int fchmod(int fd, mode_t mode) {
    using Fchmod = int (*)(int, mode_t);
    static const auto real = reinterpret_cast<Fchmod>(::dlsym(RTLD_NEXT, "fchmod"));
    if (Fault("fchmod-eperm") || Fault("fchmod-enosys")) {
        Made();
        errno = Fault("fchmod-eperm") ? EPERM : ENOSYS;
        return -1;
    }
    return real(fd, mode);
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

namespace {

constexpr off_t ReadBackFaultAt = (off_t{1} << 20) + 1000;

ssize_t PreadThrough(const char* symbol, int fd, void* buffer, size_t size, off_t at) {
    using Pread = ssize_t (*)(int, void*, size_t, off_t);
    const auto real = reinterpret_cast<Pread>(::dlsym(RTLD_NEXT, symbol));
    struct stat st{};
    const bool faulty = (Fault("readback-differs") || Fault("readback-short")) && ::fstat(fd, &st) == 0 &&
                        S_ISREG(st.st_mode) && at + static_cast<off_t>(size) > ReadBackFaultAt;
    if (!faulty) return real(fd, buffer, size, at);
    if (Fault("readback-short")) {
        Made();
        return at >= ReadBackFaultAt ? 0 : real(fd, buffer, static_cast<size_t>(ReadBackFaultAt - at), at);
    }
    const ssize_t got = real(fd, buffer, size, at);
    if (at <= ReadBackFaultAt && got > ReadBackFaultAt - at) {
        Made();
        static_cast<char*>(buffer)[ReadBackFaultAt - at] ^= 1;
    }
    return got;
}

}  // namespace

extern "C" ssize_t pread(int fd, void* buffer, size_t size, off_t at) {
    return PreadThrough("pread", fd, buffer, size, at);
}

extern "C" ssize_t pread64(int fd, void* buffer, size_t size, off_t at) {
    return PreadThrough("pread64", fd, buffer, size, at);
}
