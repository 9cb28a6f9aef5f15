// Loaded into ekl with LD_PRELOAD by the tests that need a call of the system to
// fail or stall where no file system would do it on demand. EKL_FAULT says how:
//   folder-fsync  fsync of a folder fails with EIO
//   slow-fsync    fsync of a regular file takes 3 s longer
// Without EKL_FAULT every call is the system's own.
#include <dlfcn.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern "C" int fsync(int fd) {
    using Fsync = int (*)(int);
    static const auto real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    const char* fault = std::getenv("EKL_FAULT");
    struct stat st{};
    if (fault != nullptr && ::fstat(fd, &st) == 0) {
        if (std::strcmp(fault, "folder-fsync") == 0 && S_ISDIR(st.st_mode)) {
            errno = EIO;
            return -1;
        }
        if (std::strcmp(fault, "slow-fsync") == 0 && S_ISREG(st.st_mode)) ::sleep(3);
    }
    return real(fd);
}
