#include "cli/EklOutputFile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "cli/EklStop.h"

namespace {

// The temporary file's name in the target's folder: short and of fixed length, so
// that any name the file system takes for FILE also works for the export.
constexpr std::string_view TempName = ".ekl-XXXXXX";
// As many links as the system itself follows before it gives up (ELOOP).
constexpr int MaxLinks = 40;
// How often an open waits again for a FIFO's reader.
constexpr std::chrono::milliseconds ReaderPoll{50};

// Fails with errno, taken first: building the message may change it.
[[noreturn]] void Fail(const char* what, std::string_view name) {
    const int error = errno;
    throw EEklOutput(std::string(what) + " " + std::string(name) + ": " + std::strerror(error));
}

// The permissions a file created now would get: 0666 less the umask. umask can
// only be read by setting it; nothing else in ekl creates files meanwhile.
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The file that path names once every symbolic link in its last part is
// followed; it may not exist (a dangling link names the file to create).
std::string FollowLinks(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops <= MaxLinks; ++hops) {
        struct stat st{};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        char target[PATH_MAX];
        const ssize_t size = ::readlink(current.c_str(), target, sizeof target);
        if (size < 0) Fail("cannot write", path);
        if (static_cast<std::size_t>(size) == sizeof target) {
            errno = ENAMETOOLONG;
            Fail("cannot write", path);
        }
        const std::string_view link(target, static_cast<std::size_t>(size));
        const auto slash = current.rfind('/');
        if (link.starts_with('/') || slash == std::string::npos) current = link;
        else current = current.substr(0, slash + 1) + std::string(link);
    }
    errno = ELOOP;
    Fail("cannot write", path);
}

// Opens an existing file that is not a regular one for writing. A FIFO without
// a reader is waited for in short rounds, since only they let a stop signal end
// the wait: a blocking open would not return until a reader comes.
int OpenDirect(const std::string& path) {
    for (;;) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            // Our own open file, so its flags are ours to change: writes block again
            // (and wait in EklWaitFor).
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        if (errno != ENXIO) Fail("cannot open", path);
        EklPause(ReaderPoll);
    }
}

}  // namespace

TEklOutputFile::TEklOutputFile(std::string path) : FPath(std::move(path)) {
    if (FPath.empty()) return;
    FTarget = FollowLinks(FPath);
    struct stat st{};
    if (::stat(FTarget.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            Fail("cannot write", FPath);
        }
        return;
    }
    const std::string folder = FolderOf(FTarget);
    std::string temp = (folder == "/" ? "" : folder) + "/" + std::string(TempName);
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) Fail("cannot create a temporary file in", folder);
    FTempPath = std::move(temp);
    FTempFd = fd;
}

TEklOutputFile::~TEklOutputFile() { Discard(); }

void TEklOutputFile::Discard() noexcept {
    if (FTempFd >= 0) ::close(FTempFd);
    FTempFd = -1;
    if (!FTempPath.empty()) ::unlink(FTempPath.c_str());
    FTempPath.clear();
}

void TEklOutputFile::Commit(std::string_view text) {
    if (FPath.empty()) {
        WriteAll(STDOUT_FILENO, text, "standard output");
        return;
    }
    if (FTempPath.empty()) {
        const int fd = OpenDirect(FPath);
        try {
            WriteAll(fd, text, FPath);
        } catch (...) {
            ::close(fd);
            throw;
        }
        if (::close(fd) != 0) Fail("cannot write", FPath);
        return;
    }
    Stage(text);
    Place();
}

void TEklOutputFile::Stage(std::string_view text) {
    if (FTempFd < 0) throw std::logic_error("TEklOutputFile::Stage without a temporary file");
    // A later stage replaces what an earlier one wrote.
    if (::ftruncate(FTempFd, 0) != 0 || ::lseek(FTempFd, 0, SEEK_SET) != 0) Fail("cannot write", FTempPath);
    WriteAll(FTempFd, text, FTempPath);
    if (::fchmod(FTempFd, NewFileMode()) != 0) Fail("cannot set the permissions of", FTempPath);
    if (::fsync(FTempFd) != 0) Fail("cannot write", FTempPath);
    // Clean pages leave the cache where the system allows it, so that what is
    // read back comes from the disk rather than from memory.
    ::posix_fadvise(FTempFd, 0, 0, POSIX_FADV_DONTNEED);
    char buffer[16384];
    std::size_t done = 0;
    for (;;) {
        const ssize_t got = ::pread(FTempFd, buffer, sizeof buffer, static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR) continue;
            Fail("cannot read back", FTempPath);
        }
        if (got == 0) break;
        const auto size = static_cast<std::size_t>(got);
        if (size > text.size() - done || std::memcmp(buffer, text.data() + done, size) != 0) break;
        done += size;
    }
    if (done != text.size() || ::pread(FTempFd, buffer, 1, static_cast<off_t>(done)) != 0)
        throw EEklOutput("cannot verify " + FTempPath + ": it does not read back as written");
}

void TEklOutputFile::Place() {
    const int fd = FTempFd;
    FTempFd = -1;
    if (::close(fd) != 0) Fail("cannot write", FTempPath);
    if (::rename(FTempPath.c_str(), FTarget.c_str()) != 0) Fail("cannot rename the temporary file to", FTarget);
    FTempPath.clear();
    // The rename itself reaches the disk with the folder's entry.
    const int folder = ::open(FolderOf(FTarget).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}
