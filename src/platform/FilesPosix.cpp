// Files on Linux: descriptors, rename and fsync.
#include <fcntl.h>
#include <limits.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/Files.h"
#include "platform/SocketApi.h"
#include "platform/StopRequest.h"

namespace {

// The temporary file's name in the target's folder: short and of fixed length, so
// that any name the file system takes for FILE also works for the export.
constexpr std::string_view TempName = ".ekl-XXXXXX";
// As many links as the system itself follows before it gives up (ELOOP).
constexpr int MaxLinks = 40;
// How often a name for the temporary file is tried before the folder counts as
// unable to take one.
constexpr int TempNameTries = 100;
// How often an open waits again for a FIFO's reader.
constexpr std::chrono::milliseconds ReaderPoll{50};

// Fails with errno, taken first: building the message may change it.
[[noreturn]] void Fail(const char* what, std::string_view name) {
    const int error = errno;
    throw EFileError(std::string(what) + " " + std::string(name), SocketApi::ErrorText(static_cast<std::uint32_t>(error)));
}

int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

// The permissions a file created now would get: 0666 less the umask. umask can
// only be read by setting it; nothing else creates files meanwhile.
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

// Opens an existing file that is not a regular one for writing: the descriptor,
// or -1 on a stop request. Only a FIFO without a reader is waited for, in short
// rounds until deadline, since only they let a stop end the wait: a blocking
// open would not return until a reader comes. Any other ENXIO (a terminal with
// no session behind it, a socket) will not pass with time.
int OpenDirect(const std::string& path, TDeadline deadline) {
    for (;;) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            // Our own open file, so its flags are ours to change: writes block again
            // (and wait in StopRequest::WaitFor).
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        if (errno != ENXIO) Fail("cannot open", path);
        struct stat st{};
        if (::stat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) {
            errno = ENXIO;
            Fail("cannot open", path);
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) throw EFileTimedOut("no reader came for " + path);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        if (!StopRequest::Pause(std::min(ReaderPoll, left + std::chrono::milliseconds(1)))) return -1;
    }
}

bool WriteAllTo(int fd, std::string_view text, std::string_view name) {
    // On a pipe or a terminal a write waits for the reader. Each waits in
    // StopRequest::WaitFor first, so a stop ends it; a write of at most PIPE_BUF
    // bytes into a pipe that poll calls writable does not block.
    struct stat st{};
    const bool mayBlock = ::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode));
    while (!text.empty()) {
        if (mayBlock && !StopRequest::WaitFor(fd, StopRequest::TDirection::Out)) return false;
        const std::size_t size = mayBlock ? std::min<std::size_t>(text.size(), PIPE_BUF) : text.size();
        const ssize_t written = ::write(fd, text.data(), size);
        if (written < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            Fail("cannot write", name);
        }
        if (written == 0) {
            errno = EIO;  // no progress and no reason: do not loop on it
            Fail("cannot write", name);
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The lock on target's name (TReplacedFile): a socket bound to an abstract
// address made from the folder's device and inode and the name's last part, so
// that every spelling of the folder gives the same address. Only one socket can
// hold an address; the kernel frees it with the socket, however the process ends.
int LockTarget(const std::string& target, const std::string& shown) {
    const std::string folder = FolderOf(target);
    struct stat st{};
    if (::stat(folder.c_str(), &st) != 0) Fail("cannot create a temporary file in", folder);
    const auto slash = target.rfind('/');
    char address[sizeof sockaddr_un{}.sun_path];
    const int length = std::snprintf(address, sizeof address, "%creadekl-%llx-%llx-%s", '\0',
                                     static_cast<unsigned long long>(st.st_dev),
                                     static_cast<unsigned long long>(st.st_ino),
                                     LockName(slash == std::string::npos ? target : target.substr(slash + 1)).c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) Fail("cannot lock", shown);
    sockaddr_un name{};
    name.sun_family = AF_UNIX;
    std::memcpy(name.sun_path, address, static_cast<std::size_t>(length));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&name),
               static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + static_cast<std::size_t>(length))) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EADDRINUSE) throw EFileBusy(shown + " is being written by another ekl");
        errno = error;
        Fail("cannot lock", shown);
    }
    return fd;
}

}  // namespace

bool WriteAll(int fd, std::string_view text, std::string_view name) { return WriteAllTo(fd, text, name); }

void WriteMessage(int fd, std::string_view text) noexcept {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

TInputFile::TInputFile(const std::string& path, TInputKind kind)
    // Without a wait for a FIFO's writer where only a regular file will do.
    : FPath(path),
      FHandle(::open(path.c_str(), O_RDONLY | O_CLOEXEC | (kind == TInputKind::RegularOnly ? O_NONBLOCK : 0))) {
    if (FHandle < 0) Fail("cannot read", path);
    if (kind == TInputKind::Any) return;
    struct stat st{};
    if (::fstat(Fd(FHandle), &st) != 0) {
        const int error = errno;
        ::close(Fd(FHandle));
        errno = error;
        Fail("cannot read", path);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(Fd(FHandle));
        throw EFileError("cannot read " + path, "not a regular file");
    }
    ::fcntl(Fd(FHandle), F_SETFL, ::fcntl(Fd(FHandle), F_GETFL) & ~O_NONBLOCK);
}

TInputFile::~TInputFile() { ::close(Fd(FHandle)); }

std::size_t TInputFile::Read(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(Fd(FHandle), buffer, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) Fail("cannot read", FPath);
    }
}

TReplacedFile::TReplacedFile(const std::string& path, TPlacement placement) : FPath(path), FPlacement(placement) {
    FTarget = FollowLinks(FPath);
    struct stat st{};
    if (::stat(FTarget.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            Fail("cannot write", FPath);
        }
        FDirect = true;
        return;
    }
    if (::stat(FTarget.c_str(), &st) == 0) {
        // The mode bits, not access(): root may write anything, but no one
        // should replace an archive's export by accident.
        if ((st.st_mode & 0222) == 0 && FPlacement == TPlacement::Replace) throw EFileTaken(ReadOnlyRefusal(FPath));
        if (FPlacement == TPlacement::NewOrEmpty && st.st_size == 0) {
            FReplaceable = FReplaceableEmpty = true;
            FReplaceableId = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
        }
    }
    FLock = LockTarget(FTarget, FPath);
    try {
        OpenTemp();
    } catch (...) {
        ::close(Fd(FLock));
        throw;
    }
}

void TReplacedFile::OpenTemp() {
    const std::string folder = FolderOf(FTarget);
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        FHandle = fd;
        return;
    }
    // A file system without unnamed files: the named one comes with the first
    // Stage. Any other failure (a read-only folder) is said now.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) Fail("cannot create a temporary file in", folder);
}

TReplacedFile::~TReplacedFile() {
    Discard();
    if (FLock >= 0) ::close(Fd(FLock));
}

bool TReplacedFile::TargetHoldsData() const {
    struct stat st{};
    if (::stat(FTarget.c_str(), &st) == 0) return st.st_size > 0;
    if (errno != ENOENT) Fail("cannot read", FPath);
    return false;
}

void TReplacedFile::Discard() noexcept {
    if (FHandle >= 0) ::close(Fd(FHandle));
    FHandle = -1;
    if (!FTemp.empty()) ::unlink(FTemp.c_str());
    FTemp.clear();
}

void TReplacedFile::MakeTemp() {
    const std::string folder = FolderOf(FTarget);
    std::string temp = (folder == "/" ? "" : folder) + "/" + std::string(TempName);
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) Fail("cannot create a temporary file in", folder);
    FTemp = std::move(temp);
    FHandle = fd;
}

bool TReplacedFile::WriteDirect(std::string_view text, TDeadline deadline) {
    const int fd = OpenDirect(FPath, deadline);
    if (fd < 0) return false;
    bool written = false;
    try {
        written = WriteAllTo(fd, text, FPath);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0) Fail("cannot write", FPath);
    return written;
}

void TReplacedFile::Stage(std::string_view text) {
    Stage([text](const std::function<void(std::string_view)>& put) { put(text); });
}

void TReplacedFile::Stage(const TPieces& text) {
    if (FDirect) throw std::logic_error("TReplacedFile::Stage of a file written directly");
    if (FHandle < 0) OpenTemp();  // again after a Place
    if (FHandle < 0) MakeTemp();
    const int fd = Fd(FHandle);
    // A later stage replaces what an earlier one wrote.
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) Fail("cannot write", FPath);
    text([&](std::string_view piece) { WriteAllTo(fd, piece, FPath); });  // a regular file: no wait, no stop
    // An archive's export is left read-only: no later read -o or Save replaces it.
    const mode_t mode = FPlacement == TPlacement::NewOrEmpty ? NewFileMode() & 0444 : NewFileMode();
    // FAT keeps no permissions (EPERM on vfat, ENOSYS through FUSE): the file
    // then has what that file system gives every file.
    if (::fchmod(fd, mode) != 0 && errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP)
        Fail("cannot set the permissions of", FPath);
    if (::fsync(fd) != 0) Fail("cannot write", FPath);
    // Clean pages leave the cache where the system allows it, so that what is
    // read back comes from the disk rather than from memory.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    off_t done = 0;
    const auto read = [&](char* buffer, std::size_t size) {
        for (;;) {
            const ssize_t got = ::pread(fd, buffer, size, done);
            if (got >= 0) {
                done += got;
                return static_cast<std::size_t>(got);
            }
            if (errno != EINTR) Fail("cannot read back", FPath);
        }
    };
    if (!ReadsBackAs(text, read)) throw EFileError("cannot verify " + FPath, "it does not read back as written");
}

namespace {

bool Unsupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

// Renames from to `to` unless `to` exists: false when it does. Where the file
// system has no such rename, a hard link does the same; where it has neither
// (some FUSE file systems), the name is looked at right before a plain rename,
// which leaves only that moment to the lock.
bool RenameNoReplace(const std::string& from, const std::string& to, const std::string& shown) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return false;
    if (!Unsupported(errno)) Fail("cannot rename the temporary file to", shown);
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST) return false;
    if (errno != EPERM && !Unsupported(errno)) Fail("cannot rename the temporary file to", shown);
    struct stat st{};
    if (::lstat(to.c_str(), &st) == 0) return false;
    if (::rename(from.c_str(), to.c_str()) != 0) Fail("cannot rename the temporary file to", shown);
    return true;
}

}  // namespace

void TReplacedFile::Place() {
    if (FHandle < 0) throw std::logic_error("TReplacedFile::Place without a Stage");
    const std::string folder = FolderOf(FTarget);
    if (FTemp.empty()) {
        // The unnamed file gets a name beside the target, for the rename only.
        const std::string own = "/proc/self/fd/" + std::to_string(Fd(FHandle));
        for (int tries = 0; FTemp.empty(); ++tries) {
            std::string temp =
                (folder == "/" ? "" : folder) + "/" + TempFileName(static_cast<std::uint64_t>(::getpid()));
            int linked = ::linkat(AT_FDCWD, own.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW);
            // Without /proc only a privileged process may link a descriptor itself.
            if (linked != 0 && errno == ENOENT) linked = ::linkat(Fd(FHandle), "", AT_FDCWD, temp.c_str(), AT_EMPTY_PATH);
            if (linked == 0) FTemp = std::move(temp);
            else if (errno != EEXIST || tries == TempNameTries) Fail("cannot write", FPath);
        }
    }
    const int fd = Fd(FHandle);
    struct stat own{};
    const bool known = ::fstat(fd, &own) == 0;
    FHandle = -1;
    if (::close(fd) != 0) Fail("cannot write", FPath);
    if (FPlacement == TPlacement::NewOrEmpty) {
        PlaceNewOrEmpty();
        if (!known) Fail("cannot write", FPath);
        FReplaceable = true;
        FReplaceableEmpty = false;
        FReplaceableId = {static_cast<std::uint64_t>(own.st_dev), static_cast<std::uint64_t>(own.st_ino)};
    } else if (::rename(FTemp.c_str(), FTarget.c_str()) != 0) {
        Fail("cannot rename the temporary file to", FPath);
    }
    FTemp.clear();
    // The rename itself reaches the disk with the folder's entry; until then a
    // power loss may bring the earlier file back.
    const int entry = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (entry < 0) Fail("cannot open the folder of", FPath);
    if (::fsync(entry) != 0) {
        const int error = errno;
        ::close(entry);
        errno = error;
        Fail("cannot flush the folder of", FPath);
    }
    ::close(entry);
}

void TReplacedFile::PlaceNewOrEmpty() {
    const auto taken = [this] {
        ::unlink(FTemp.c_str());
        FTemp.clear();
        throw EFileTaken("refusing to archive into " + FPath +
                         ": another file took its place while the EKL was read; nothing was replaced");
    };
    const auto replaceable = [this](const std::string& name) {
        struct stat st{};
        return ::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
               TFileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)} == FReplaceableId &&
               (!FReplaceableEmpty || st.st_size == 0);
    };
    if (!FReplaceable) {
        if (!RenameNoReplace(FTemp, FTarget, FPath)) taken();
        return;
    }
    // Exchanged, what came out must be the file that may be replaced; anything
    // else goes back at once.
    if (::renameat2(AT_FDCWD, FTemp.c_str(), AT_FDCWD, FTarget.c_str(), RENAME_EXCHANGE) == 0) {
        if (replaceable(FTemp)) {
            ::unlink(FTemp.c_str());
            return;
        }
        if (::renameat2(AT_FDCWD, FTemp.c_str(), AT_FDCWD, FTarget.c_str(), RENAME_EXCHANGE) != 0)
            Fail("cannot put back what stood at", FPath);
        taken();
    }
    if (errno == ENOENT) {  // the file that may be replaced has gone
        if (!RenameNoReplace(FTemp, FTarget, FPath)) taken();
        return;
    }
    if (!Unsupported(errno)) Fail("cannot rename the temporary file to", FPath);
    // No exchange here: the file is moved aside, looked at, and put back when it
    // is not the one that may be replaced.
    const std::string folder = FolderOf(FTarget);
    const std::string aside =
        (folder == "/" ? "" : folder) + "/" + TempFileName(static_cast<std::uint64_t>(::getpid()));
    if (::rename(FTarget.c_str(), aside.c_str()) != 0) {
        if (errno != ENOENT) Fail("cannot rename the temporary file to", FPath);
        if (!RenameNoReplace(FTemp, FTarget, FPath)) taken();
        return;
    }
    if (!replaceable(aside)) {
        RenameNoReplace(aside, FTarget, FPath);
        taken();
    }
    if (!RenameNoReplace(FTemp, FTarget, FPath)) {
        RenameNoReplace(aside, FTarget, FPath);
        taken();
    }
    ::unlink(aside.c_str());
}
