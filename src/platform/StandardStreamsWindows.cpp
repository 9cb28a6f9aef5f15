#include "platform/StandardStreams.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

// Sockets and files are handles that never take one of the C runtime's numbers.
void OpenStandardStreams() noexcept {}

bool IsConsole(int fd) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE || ::GetFileType(handle) != FILE_TYPE_CHAR) return false;
    // NUL is a character device too, but has no console mode.
    DWORD mode = 0;
    return ::GetConsoleMode(handle, &mode) != 0;
}

void SetBinary(int fd) { ::_setmode(fd, _O_BINARY); }

void RestrictLibrarySearch() noexcept {
    // LOAD_LIBRARY_SEARCH_SYSTEM32, which the headers give only for Windows 8.
    constexpr DWORD SearchSystem32 = 0x00000800;
    using TSetDefaultDllDirectories = BOOL(WINAPI*)(DWORD);
    const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    if (!kernel) return;
    const auto set = reinterpret_cast<TSetDefaultDllDirectories>(
        reinterpret_cast<void*>(::GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (set) set(SearchSystem32);
}
