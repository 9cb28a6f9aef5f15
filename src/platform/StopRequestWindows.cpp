// Stop requests on Windows: the console's control events, which the system
// hands to a handler on a thread of its own. Ctrl-C and Ctrl-Break are taken
// (the program ends by itself, exit status 130 in ekl). For closing the console,
// log-off and shut-down the system ends the process as soon as the handler
// returns, so the handler returns only when the process ends: main winds down
// meanwhile (a cancelled job, a removed temporary file), within the few seconds
// the system allows.
#include <windows.h>

#include <atomic>

#include "platform/StopRequest.h"

namespace {

std::atomic<bool> requested{false};
// Manual reset: once set it stays set, as the request does.
HANDLE requestedEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);

BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            requested.store(true);
            ::SetEvent(requestedEvent);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            requested.store(true);
            ::SetEvent(requestedEvent);
            ::Sleep(INFINITE);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

namespace StopRequest {

void Watch() { ::SetConsoleCtrlHandler(&OnConsoleEvent, TRUE); }

bool Requested() noexcept { return requested.load(); }

void WaitRequested() { ::WaitForSingleObject(requestedEvent, INFINITE); }

// Console events reach only the handler's own thread: nothing to keep away.
void StartShieldedCall(void (*start)(void*), void* context) { start(context); }

}  // namespace StopRequest
