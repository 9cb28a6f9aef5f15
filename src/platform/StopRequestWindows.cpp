// Stop requests on Windows: the console's control events, which the system
// hands to a handler on a thread of its own. The handler sets the flag and a
// manual-reset event that every wait watches; a write the main thread is
// thread is blocked in (a pipe whose reader does not read) cannot be waited on,
// so the handler cancels it with CancelSynchronousIo. Ctrl-C and Ctrl-Break are taken
// and the program ends by itself. For closing the console, log-off and
// shut-down the system ends the process as soon as the handler returns, so the
// handler returns only when the process ends: main winds down meanwhile (a
// cancelled job, a removed temporary file), within the few seconds the system
// allows. Under wine a SIGINT sent to the process arrives as Ctrl-C.
#include <windows.h>

#include <io.h>

#include <array>
#include <atomic>
#include <mutex>

#include "platform/StopRequest.h"

namespace {

std::atomic<bool> requested{false};
std::atomic<bool> leaveAtOnce{false};
// Once set it stays set, as the request does.
const HANDLE requestedEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
// The threads inside a call that a request must end (TCancellableCall), by a
// handle of their own. The lock keeps a thread from leaving (and its handle from
// closing) while the handler cancels its call.
std::mutex callsLock;
std::array<HANDLE, 8> threadsInCalls{};

// This thread's own handle, for CancelSynchronousIo; closed when it ends.
struct TThreadHandle {
    HANDLE Handle = nullptr;
    TThreadHandle() {
        ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(), &Handle, 0, FALSE,
                          DUPLICATE_SAME_ACCESS);
    }
    ~TThreadHandle() { ::CloseHandle(Handle); }
};

// How long the handler keeps cancelling a call that has not yet begun to block.
constexpr DWORD CancelForMs = 5000;

// Cancels the calls of the threads inside one: true when there was any.
bool CancelCalls() {
    const std::lock_guard lock(callsLock);
    bool any = false;
    for (const HANDLE thread : threadsInCalls) {
        if (!thread) continue;
        ::CancelSynchronousIo(thread);
        any = true;
    }
    return any;
}

void Request() {
    requested.store(true);
    ::SetEvent(requestedEvent);
    // A call may be between its test of Requested and its start: cancel until
    // every thread has left its call.
    for (DWORD waited = 0; CancelCalls() && waited < CancelForMs; ++waited) ::Sleep(1);
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        if (leaveAtOnce.load()) ::_exit(0);
        Request();
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        if (leaveAtOnce.load()) ::_exit(0);
        Request();
        ::Sleep(INFINITE);
        return TRUE;
    default:
        return FALSE;
    }
}

// A console's input handle, or nullptr for anything else (which cannot be
// waited on: a pipe or a file is always "signalled").
HANDLE ConsoleInput(int fd) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || ::GetFileType(handle) != FILE_TYPE_CHAR ||
        !::GetConsoleMode(handle, &mode))
        return nullptr;
    return handle;
}

}  // namespace

namespace StopRequest {

void Watch() { ::SetConsoleCtrlHandler(&OnConsoleEvent, TRUE); }

bool Requested() noexcept { return requested.load(); }

void WaitRequested() { ::WaitForSingleObject(requestedEvent, INFINITE); }

void SetLeaveAtOnce(bool on) noexcept { leaveAtOnce.store(on); }

bool WaitFor(int fd, TDirection direction) {
    const HANDLE input = direction == TDirection::In ? ConsoleInput(fd) : nullptr;
    if (!input) return !requested.load();
    // Signalled once the console holds input events of any kind; the read that
    // follows waits for a whole line, and a Ctrl-C ends that read too.
    const HANDLE waits[2] = {requestedEvent, input};
    ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    return !requested.load();
}

bool Pause(std::chrono::milliseconds period) {
    return ::WaitForSingleObject(requestedEvent, static_cast<DWORD>(period.count())) == WAIT_TIMEOUT;
}

// Console events reach only the handler's own thread: nothing to keep away.
void StartShieldedCall(void (*start)(void*), void* context) { start(context); }

TCancellableCall::TCancellableCall() noexcept {
    thread_local const TThreadHandle self;
    const std::lock_guard lock(callsLock);
    for (HANDLE& slot : threadsInCalls) {
        if (slot) continue;
        slot = self.Handle;
        FSlot = &slot;
        return;
    }
}

TCancellableCall::~TCancellableCall() {
    if (!FSlot) return;
    const std::lock_guard lock(callsLock);
    *static_cast<HANDLE*>(FSlot) = nullptr;
}

}  // namespace StopRequest
