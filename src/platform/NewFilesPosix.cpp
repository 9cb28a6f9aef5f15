// New and appended files on Linux: open with O_EXCL or O_APPEND, fsync.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Files.h"
#include "platform/NewFiles.h"
#include "platform/SocketApi.h"

namespace {

// Fails with errno, taken first: building the message may change it.
[[noreturn]] void Fail(const char* what, std::string_view name) {
    const int error = errno;
    throw EFileError(std::string(what) + " " + std::string(name), SocketApi::ErrorText(static_cast<std::uint32_t>(error)));
}

}  // namespace

bool CreateNewFile(const std::string& path) {
    int fd;
    do fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == EEXIST) return false;
        Fail("cannot create", path);
    }
    ::close(fd);
    return true;
}

void RemoveEmptyFile(const std::string& path) noexcept {
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) ::unlink(path.c_str());
}

TAppendFile::TAppendFile(std::string path) : FPath(std::move(path)) {
    int fd;
    do fd = ::open(FPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) Fail("cannot open", FPath);
    FHandle = fd;
}

TAppendFile::~TAppendFile() { ::close(static_cast<int>(FHandle)); }

void TAppendFile::Append(std::string_view text) {
    const int fd = static_cast<int>(FHandle);
    // One write: O_APPEND puts it whole at the end. A short write (a full disk)
    // is finished by further writes, which may then follow another's line.
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            Fail("cannot write", FPath);
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::fsync(fd) != 0) Fail("cannot write", FPath);
}

std::string_view FileNameOf(std::string_view path) noexcept {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}
