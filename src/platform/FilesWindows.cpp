// Files on Windows: wide-named handles, FlushFileBuffers and MoveFileExW. A
// write to a pipe cannot be waited on, so it runs as a call that a stop request
// cancels (StopRequest::TCancellableCall). A console gets text through
// WriteConsoleW, converted from UTF-8, since its code page is seldom UTF-8.
#include <windows.h>

#include <io.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "platform/Files.h"
#include "platform/SocketApi.h"
#include "platform/StopRequest.h"
#include "platform/WideText.h"
#include "platform/WindowsNames.h"

namespace {

constexpr int TempNameTries = 100;
// One WriteFile or ReadFile moves at most this much.
constexpr DWORD ChunkBytes = 64 * 1024;

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

[[noreturn]] void Fail(const std::string& what, std::string_view name, DWORD code) {
    throw EFileError(what + " " + std::string(name), SocketApi::ErrorText(code));
}

[[noreturn]] void Fail(const std::string& what, std::string_view name) { Fail(what, name, ::GetLastError()); }

// The name the file calls get: the full path with the prefix that lifts
// MAX_PATH (a temporary name can push a path that fits over it); a device's
// name as it is. A path the system cannot make full is passed as given, for
// the call to refuse in its own words.
std::wstring SystemPath(const std::string& path) {
    std::wstring wide = WideFromUtf8(path);
    if (WindowsNameKind(path) != TWindowsName::File) return wide;
    const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) return wide;
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return wide;
    full.resize(length);
    return WideFromUtf8(ExtendedLengthPath(Utf8FromWide(full)));
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return ".";
    if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

bool IsConsoleOutput(HANDLE handle) {
    DWORD mode = 0;
    return ::GetFileType(handle) == FILE_TYPE_CHAR && ::GetConsoleMode(handle, &mode);
}

// Text on a console, as UTF-16. Its escape sequences (the progress line's)
// work once the console processes them, which Windows 10 and later do when
// asked; older ones show them, which is all that is lost there.
void WriteConsoleText(HANDLE console, std::string_view text, std::string_view name) {
    static std::atomic<bool> asked{false};
    if (!asked.exchange(true)) {
        DWORD mode = 0;
        if (::GetConsoleMode(console, &mode)) ::SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
    const std::wstring wide = WideFromUtf8(text);
    std::wstring_view left(wide);
    while (!left.empty()) {
        DWORD written = 0;
        const auto size = static_cast<DWORD>(ConsoleChunkSize(reinterpret_cast<const char16_t*>(left.data()), left.size()));
        if (!::WriteConsoleW(console, left.data(), size, &written, nullptr)) Fail("cannot write", name);
        if (written == 0) Fail("cannot write", name, ERROR_WRITE_FAULT);  // no progress: do not loop on it
        left.remove_prefix(written);
    }
}

// Writes every byte to handle: false when a stop request ended a write that
// waited for its reader (or came before it). stoppable false: the stop is not
// looked at (a message, a disk file).
bool WriteHandle(HANDLE handle, std::string_view text, std::string_view name, bool stoppable) {
    while (!text.empty()) {
        std::optional<StopRequest::TCancellableCall> call;
        if (stoppable) {
            call.emplace();
            if (StopRequest::Requested()) return false;
        }
        DWORD written = 0;
        const DWORD size = text.size() > ChunkBytes ? ChunkBytes : static_cast<DWORD>(text.size());
        if (!::WriteFile(handle, text.data(), size, &written, nullptr)) {
            const DWORD code = ::GetLastError();
            if (code == ERROR_OPERATION_ABORTED && stoppable && StopRequest::Requested()) return false;
            Fail("cannot write", name, code);
        }
        if (written == 0) Fail("cannot write", name, ERROR_WRITE_FAULT);  // no progress: do not loop on it
        text.remove_prefix(written);
    }
    return true;
}

HANDLE StreamHandle(int fd, std::string_view name) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) Fail("cannot write", name, ERROR_INVALID_HANDLE);
    return handle;
}

// The last part of path as the file system compares names: the full path's
// own (GetFullPathNameW drops what Windows drops, trailing dots and spaces
// among them), without trailing dots and spaces, and in capitals by the
// invariant upper-case mapping, so that every spelling NTFS or FAT takes for
// one file gives one lock.
std::string FoldedName(const std::string& path) {
    std::wstring wide = WideFromUtf8(path);
    const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size != 0) {
        std::wstring full(size, L'\0');
        const DWORD length = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
        if (length != 0 && length < size) wide.assign(full.data(), length);
    }
    const auto slash = wide.find_last_of(L"/\\");
    std::wstring name = slash == std::wstring::npos ? wide : wide.substr(slash + 1);
    while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) name.pop_back();
    if (!name.empty()) {
        std::wstring upper(name.size(), L'\0');
        const int length = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, name.c_str(),
                                           static_cast<int>(name.size()), upper.data(), static_cast<int>(upper.size()),
                                           nullptr, nullptr, 0);
        if (length > 0) name.assign(upper.data(), static_cast<std::size_t>(length));
    }
    return Utf8FromWide(name);
}

// The lock on target's name (TReplacedFile): a hidden file in its folder, named
// for the name's last part as the file system folds it, opened with no sharing
// and deleted when its handle closes, which the system does for a process that
// ends in any way.
HANDLE LockTarget(const std::string& target, const std::string& shown) {
    const std::string folder = FolderOf(target);
    std::string path = folder;
    if (path.back() != '\\' && path.back() != '/') path += '\\';
    path += "." + LockName(FoldedName(target));
    const HANDLE lock = ::CreateFileW(SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (lock != INVALID_HANDLE_VALUE) return lock;
    const DWORD code = ::GetLastError();
    if (code == ERROR_SHARING_VIOLATION) throw EFileBusy(shown + " is being written by another ekl");
    Fail("cannot create a temporary file in", folder, code);
}

// A name for the temporary file in folder.
std::string TempNameFor(const std::string& folder) {
    std::string name = folder;
    if (name.back() != '\\' && name.back() != '/') name += '\\';
    return name + TempFileName(::GetCurrentProcessId());
}

}  // namespace

bool WriteAll(int fd, std::string_view text, std::string_view name) {
    const HANDLE handle = StreamHandle(fd, name);
    if (IsConsoleOutput(handle)) {
        WriteConsoleText(handle, text, name);
        return true;
    }
    return WriteHandle(handle, text, name, true);
}

void WriteMessage(int fd, std::string_view text) noexcept {
    try {
        const HANDLE handle = StreamHandle(fd, "standard error");
        if (IsConsoleOutput(handle)) WriteConsoleText(handle, text, "standard error");
        else WriteHandle(handle, text, "standard error", false);
    } catch (const EFileError&) {
    }
}

TInputFile::TInputFile(const std::string& path, TInputKind kind) : FPath(path) {
    // A device's name (NUL, COM1, CON) opens the device, whose read may wait.
    if (kind == TInputKind::RegularOnly && WindowsNameKind(path) != TWindowsName::File)
        throw EFileError("cannot read " + path, "not a regular file");
    FHandle = reinterpret_cast<std::intptr_t>(::CreateFileW(SystemPath(path).c_str(), GENERIC_READ,
                                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (Handle(FHandle) == INVALID_HANDLE_VALUE) Fail("cannot read", path);
    // A pipe's name or any other that is no file on a disk.
    if (kind == TInputKind::RegularOnly && ::GetFileType(Handle(FHandle)) != FILE_TYPE_DISK) {
        ::CloseHandle(Handle(FHandle));
        throw EFileError("cannot read " + path, "not a regular file");
    }
}

TInputFile::~TInputFile() { ::CloseHandle(Handle(FHandle)); }

std::size_t TInputFile::Read(char* buffer, std::size_t size) {
    DWORD got = 0;
    const DWORD wanted = size > ChunkBytes ? ChunkBytes : static_cast<DWORD>(size);
    if (::ReadFile(Handle(FHandle), buffer, wanted, &got, nullptr)) return got;
    const DWORD code = ::GetLastError();
    // A pipe whose writer has gone is at its end.
    if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return 0;
    Fail("cannot read", FPath, code);
}

TReplacedFile::TReplacedFile(const std::string& path, TPlacement placement)
    : FPath(path), FTarget(path), FPlacement(placement) {
    switch (WindowsNameKind(path)) {
    case TWindowsName::Device:
        // AUX, COM1, NUL.txt: the write would go to a port or nowhere, and no file
        // would hold the journal.
        throw EFileError("cannot write " + path, "the name of a device, not of a file");
    case TWindowsName::Console:
        FDirect = true;  // written directly, as to standard output
        return;
    case TWindowsName::Null:
    case TWindowsName::File:
        break;
    }
    const std::wstring wide = SystemPath(path);
    // Opened for its attributes only; backup semantics lets a folder open too.
    const HANDLE existing = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (existing != INVALID_HANDLE_VALUE) {
        const DWORD type = ::GetFileType(existing);
        BY_HANDLE_FILE_INFORMATION information{};
        const bool known = type == FILE_TYPE_DISK && ::GetFileInformationByHandle(existing, &information);
        ::CloseHandle(existing);
        // NUL, CON, a pipe: written directly.
        if (type != FILE_TYPE_DISK) {
            FDirect = true;
            return;
        }
        // A folder cannot be written: said now, before any work.
        if (known && (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) Fail("cannot write", path, ERROR_ACCESS_DENIED);
        // The archive refuses any FILE that holds data by itself.
        if (known && (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) && FPlacement == TPlacement::Replace)
            throw EFileTaken(ReadOnlyRefusal(path));
        // A replace opens the file for deletion; a program that holds it open
        // without sharing that would fail the rename after the whole read.
        const HANDLE probe = ::CreateFileW(wide.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_SHARING_VIOLATION)
            throw EFileError("cannot write " + path, "it is in use by another program");
        if (probe != INVALID_HANDLE_VALUE) ::CloseHandle(probe);
        if (FPlacement == TPlacement::NewOrEmpty && known && information.nFileSizeHigh == 0 &&
            information.nFileSizeLow == 0) {
            FReplaceable = FReplaceableEmpty = true;
            FReplaceableId = {information.dwVolumeSerialNumber,
                              static_cast<std::uint64_t>(information.nFileIndexHigh) << 32 | information.nFileIndexLow};
        }
    }
    FLock = reinterpret_cast<std::intptr_t>(LockTarget(FTarget, FPath));
}

bool TReplacedFile::TargetHoldsData() const {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (::GetFileAttributesExW(SystemPath(FTarget).c_str(), GetFileExInfoStandard, &data))
        return data.nFileSizeHigh != 0 || data.nFileSizeLow != 0;
    const DWORD code = ::GetLastError();
    if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) Fail("cannot read", FPath, code);
    return false;
}

TReplacedFile::~TReplacedFile() {
    Discard();
    if (FLock != -1) ::CloseHandle(Handle(FLock));
}

void TReplacedFile::Discard() noexcept {
    if (FHandle != -1) ::CloseHandle(Handle(FHandle));
    FHandle = -1;
    if (!FTemp.empty()) ::DeleteFileW(SystemPath(FTemp).c_str());
    FTemp.clear();
}

void TReplacedFile::MakeTemp() {
    const std::string folder = FolderOf(FTarget);
    for (int tries = 0; tries < TempNameTries; ++tries) {
        std::string temp = TempNameFor(folder);
        // Hidden: a leading dot hides nothing on Windows.
        const HANDLE handle = ::CreateFileW(SystemPath(temp).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                            CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            FTemp = std::move(temp);
            FHandle = reinterpret_cast<std::intptr_t>(handle);
            return;
        }
        if (::GetLastError() != ERROR_FILE_EXISTS) break;
    }
    Fail("cannot create a temporary file in", folder);
}

// Nothing here waits to open: a pipe without its server fails at once.
bool TReplacedFile::WriteDirect(std::string_view text, TDeadline) {
    if (WindowsNameKind(FPath) == TWindowsName::Console) {
        // The console's screen, opened for reading too: GetConsoleMode, which
        // tells a console, needs it, and only then does the text go as UTF-16
        // (CON itself cannot be opened both ways). No console that answers: the
        // text goes where standard output goes, as with no -o.
        const HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (console != INVALID_HANDLE_VALUE && IsConsoleOutput(console)) {
            try {
                WriteConsoleText(console, text, FPath);
            } catch (...) {
                ::CloseHandle(console);
                throw;
            }
            ::CloseHandle(console);
            return true;
        }
        if (console != INVALID_HANDLE_VALUE) ::CloseHandle(console);
        return WriteAll(1, text, "standard output");
    }
    const HANDLE handle = ::CreateFileW(SystemPath(FPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) Fail("cannot open", FPath);
    bool written = false;
    try {
        written = IsConsoleOutput(handle) ? (WriteConsoleText(handle, text, FPath), true)
                                          : WriteHandle(handle, text, FPath, true);
    } catch (...) {
        ::CloseHandle(handle);
        throw;
    }
    ::CloseHandle(handle);
    return written;
}

void TReplacedFile::Stage(std::string_view text) {
    Stage([text](const std::function<void(std::string_view)>& put) { put(text); });
}

void TReplacedFile::Stage(const TPieces& text) {
    if (FDirect) throw std::logic_error("TReplacedFile::Stage of a file written directly");
    if (FHandle == -1) MakeTemp();
    const HANDLE handle = Handle(FHandle);
    const LARGE_INTEGER start{};
    // A later stage replaces what an earlier one wrote.
    if (!::SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) || !::SetEndOfFile(handle)) Fail("cannot write", FPath);
    text([&](std::string_view piece) { WriteHandle(handle, piece, FPath, false); });
    if (!::FlushFileBuffers(handle)) Fail("cannot write", FPath);
    if (!::SetFilePointerEx(handle, start, nullptr, FILE_BEGIN)) Fail("cannot read back", FPath);
    const auto read = [&](char* buffer, std::size_t size) {
        DWORD got = 0;
        if (!::ReadFile(handle, buffer, static_cast<DWORD>(size), &got, nullptr)) Fail("cannot read back", FPath);
        return static_cast<std::size_t>(got);
    };
    if (!ReadsBackAs(text, read)) throw EFileError("cannot verify " + FPath, "it does not read back as written");
}

void TReplacedFile::Place() {
    if (FHandle == -1) throw std::logic_error("TReplacedFile::Place without a Stage");
    const HANDLE handle = Handle(FHandle);
    FHandle = -1;
    if (!::CloseHandle(handle)) Fail("cannot write", FPath);
    // The file moved keeps its attributes: FILE must not come out hidden.
    const std::wstring temp = SystemPath(FTemp);
    if (!::SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_NORMAL)) Fail("cannot write", FPath);
    if (FPlacement == TPlacement::NewOrEmpty) {
        PlaceNewOrEmpty();
        return;
    }
    // Write-through: the move is on the disk when it returns.
    if (!::MoveFileExW(temp.c_str(), SystemPath(FTarget).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        Fail("cannot rename the temporary file to", FPath);
    FTemp.clear();
}

void TReplacedFile::PlaceNewOrEmpty() {
    const std::wstring target = SystemPath(FTarget);
    const auto taken = [this] {
        Discard();
        throw EFileTaken("refusing to archive into " + FPath +
                         ": another file took its place while the EKL was read; nothing was replaced");
    };
    if (FReplaceable) {
        // Held with no sharing from the look to its deletion, so that what is
        // deleted is the file looked at: the empty FILE of the start, or this
        // object's own export, and nothing another program put there.
        const HANDLE old = ::CreateFileW(target.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (old == INVALID_HANDLE_VALUE) {
            const DWORD code = ::GetLastError();
            if (code == ERROR_SHARING_VIOLATION) {
                Discard();
                throw EFileError("cannot write " + FPath, "it is in use by another program");
            }
            if (code != ERROR_FILE_NOT_FOUND) {
                Discard();
                Fail("cannot write", FPath, code);
            }
        } else {
            BY_HANDLE_FILE_INFORMATION information{};
            const bool same =
                ::GetFileInformationByHandle(old, &information) &&
                TFileId{information.dwVolumeSerialNumber,
                        static_cast<std::uint64_t>(information.nFileIndexHigh) << 32 | information.nFileIndexLow} ==
                    FReplaceableId &&
                (!FReplaceableEmpty || (information.nFileSizeHigh == 0 && information.nFileSizeLow == 0));
            if (!same) {
                ::CloseHandle(old);
                taken();
            }
            // A read-only file cannot be deleted: this object's own export is.
            FILE_BASIC_INFO basic{};
            basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
            FILE_DISPOSITION_INFO disposition{};
            disposition.DeleteFile = TRUE;
            const bool deleted =
                ::SetFileInformationByHandle(old, FileBasicInfo, &basic, sizeof basic) &&
                ::SetFileInformationByHandle(old, FileDispositionInfo, &disposition, sizeof disposition);
            const DWORD code = ::GetLastError();
            ::CloseHandle(old);
            if (!deleted) {
                Discard();
                Fail("cannot write", FPath, code);
            }
        }
    }
    // Without MOVEFILE_REPLACE_EXISTING a name that is taken fails the move.
    if (!::MoveFileExW(SystemPath(FTemp).c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) taken();
        Discard();
        Fail("cannot rename the temporary file to", FPath, code);
    }
    FTemp.clear();
    // A rename within a volume is metadata of the file; flushing the file
    // writes its data and metadata, the new name with it, before the clear.
    const HANDLE placed = ::CreateFileW(target.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (placed == INVALID_HANDLE_VALUE) Fail("cannot flush", FPath);
    BY_HANDLE_FILE_INFORMATION information{};
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = FILE_ATTRIBUTE_READONLY;
    const bool flushed = ::GetFileInformationByHandle(placed, &information) && ::FlushFileBuffers(placed) &&
                         ::SetFileInformationByHandle(placed, FileBasicInfo, &basic, sizeof basic) &&
                         ::FlushFileBuffers(placed);
    const DWORD code = ::GetLastError();
    ::CloseHandle(placed);
    if (!flushed) Fail("cannot flush", FPath, code);
    FReplaceable = true;
    FReplaceableEmpty = false;
    FReplaceableId = {information.dwVolumeSerialNumber,
                      static_cast<std::uint64_t>(information.nFileIndexHigh) << 32 | information.nFileIndexLow};
}
