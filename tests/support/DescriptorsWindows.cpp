// Windows has no listing of a process's handles that wine fills in
// (GetProcessHandleCount gives 0 there), so the handle values are probed: they
// are multiples of 4, handed out from the lowest free one. Only handles of the
// type File are counted: sockets, files and pipes, which is what a test checks.
// Events, semaphores and threads are left out, since the system and the threads
// library make and keep some of their own at moments a test cannot see (under
// wine: an event for a thread's first socket calls, freed when it ends; events
// left by a pending connect that another thread cancelled; a semaphore for each
// mutex the first time it is taken). A wake's events are checked on their own
// (tests/windows).
#include "Descriptors.h"

#include <winsock2.h>

#include <windows.h>
#include <winternl.h>

#include <string_view>

#include "TestSockets.h"

namespace {

// Far above what a test process holds; a probe of each costs about 30 us under wine.
constexpr ULONG_PTR HighestProbed = 0x2000;

// The type's name of handle, through ntdll's NtQueryObject, looked up at run
// time so that no test program imports ntdll.
std::wstring_view TypeName(HANDLE handle, char (&buffer)[512]) {
    using Query = LONG(NTAPI*)(HANDLE, OBJECT_INFORMATION_CLASS, PVOID, ULONG, PULONG);
    static const auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
    if (!query || query(handle, ObjectTypeInformation, buffer, sizeof buffer, nullptr) < 0) return {};
    const auto* type = reinterpret_cast<const PUBLIC_OBJECT_TYPE_INFORMATION*>(buffer);
    return std::wstring_view(type->TypeName.Buffer, type->TypeName.Length / sizeof(wchar_t));
}

bool IsSocket(HANDLE handle) {
    int type = 0;
    int length = sizeof type;
    return ::getsockopt(reinterpret_cast<SOCKET>(handle), SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type),
                        &length) == 0;
}

int CountHandles(bool socketsOnly) {
    TestSockets::StartSockets();  // so that getsockopt can tell a socket
    const int savedError = ::WSAGetLastError();
    int count = 0;
    for (ULONG_PTR value = 4; value <= HighestProbed; value += 4) {
        const auto handle = reinterpret_cast<HANDLE>(value);
        DWORD flags = 0;
        char type[512];
        if (::GetHandleInformation(handle, &flags) && TypeName(handle, type) == L"File" &&
            (!socketsOnly || IsSocket(handle)))
            ++count;
    }
    ::WSASetLastError(savedError);
    return count;
}

}  // namespace

int OpenSockets() { return CountHandles(true); }
int OpenDescriptors() { return CountHandles(false); }
