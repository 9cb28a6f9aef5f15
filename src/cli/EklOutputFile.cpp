#include "cli/EklOutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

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

}  // namespace

void WriteAll(int fd, std::string_view text, std::string_view name) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            Fail("cannot write", name);
        }
        if (written == 0) {
            errno = EIO;  // no progress and no reason: do not loop on it
            Fail("cannot write", name);
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

TEklOutputFile::TEklOutputFile(std::string path) : FPath(std::move(path)) {
    if (FPath.empty()) return;
    struct stat st{};
    if (::stat(FPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            Fail("cannot write", FPath);
        }
        return;
    }
    const std::string folder = FolderOf(FPath);
    const auto slash = FPath.rfind('/');
    const std::string name = slash == std::string::npos ? FPath : FPath.substr(slash + 1);
    std::string temp = (folder == "/" ? "" : folder) + "/." + name + ".XXXXXX";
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
        const int fd = ::open(FPath.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) Fail("cannot open", FPath);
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
    if (::rename(FTempPath.c_str(), FPath.c_str()) != 0) Fail("cannot rename the temporary file to", FPath);
    FTempPath.clear();
    // The rename itself reaches the disk with the folder's entry.
    const int folder = ::open(FolderOf(FPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}
