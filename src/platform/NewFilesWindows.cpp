// New and appended files on Windows: CreateFileW with CREATE_NEW or
// FILE_APPEND_DATA, FlushFileBuffers.
#include <windows.h>

#include "platform/Files.h"
#include "platform/NewFiles.h"
#include "platform/SocketApi.h"
#include "platform/WideText.h"

namespace {

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Fails with the last error, taken first: building the message may change it.
[[noreturn]] void Fail(const char* what, std::string_view name) {
    const DWORD code = ::GetLastError();
    throw EFileError(std::string(what) + " " + std::string(name), SocketApi::ErrorText(code));
}

}  // namespace

bool CreateNewFile(const std::string& path) {
    const HANDLE file = ::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // A folder of that name is ERROR_ACCESS_DENIED: a name that is taken too.
        const DWORD code = ::GetLastError();
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) return false;
        if (code == ERROR_ACCESS_DENIED &&
            ::GetFileAttributesW(WideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES)
            return false;
        ::SetLastError(code);
        Fail("cannot create", path);
    }
    ::CloseHandle(file);
    return true;
}

void RemoveEmptyFile(const std::string& path) noexcept {
    const std::wstring name = WideFromUtf8(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (::GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data) &&
        !(data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
        data.nFileSizeHigh == 0 && data.nFileSizeLow == 0)
        ::DeleteFileW(name.c_str());
}

TAppendFile::TAppendFile(std::string path) : FPath(std::move(path)) {
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end of
    // the file as it is at that moment, also when another program appends.
    const HANDLE file = ::CreateFileW(WideFromUtf8(FPath).c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) Fail("cannot open", FPath);
    FHandle = reinterpret_cast<std::intptr_t>(file);
}

TAppendFile::~TAppendFile() { ::CloseHandle(Handle(FHandle)); }

void TAppendFile::Append(std::string_view text) {
    while (!text.empty()) {
        DWORD written = 0;
        const DWORD size = text.size() > 0x10000000u ? 0x10000000u : static_cast<DWORD>(text.size());
        if (!::WriteFile(Handle(FHandle), text.data(), size, &written, nullptr)) Fail("cannot write", FPath);
        text.remove_prefix(written);
    }
    if (!::FlushFileBuffers(Handle(FHandle))) Fail("cannot write", FPath);
}

std::string_view FileNameOf(std::string_view path) noexcept {
    const auto separator = path.find_last_of("/\\:");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}
