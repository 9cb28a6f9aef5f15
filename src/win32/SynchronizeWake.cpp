#include "win32/SynchronizeWake.h"

#include <atomic>

#include "platform/Thread.h"
#include "win32/FormControls.h"

namespace {

constexpr UINT WM_SYNCHRONIZE = WM_APP;
constexpr wchar_t ClassName[] = L"TSynchronizeWake";

// Read by workers in the hook, written by the main thread only while no worker
// runs (the wake's lifetime encloses every job).
std::atomic<HWND> wakeWindow{nullptr};
// Set by the worker that posts a wake, taken by the handler: one wake queued at
// most. The handler's exchange reads the worker's, so the call that worker
// queued before it is visible to the CheckSynchronize that follows.
std::atomic<bool> wakeQueued{false};

void PostWake() {
    if (wakeQueued.exchange(true)) return;  // one is on its way
    if (HWND window = wakeWindow.load()) ::PostMessageW(window, WM_SYNCHRONIZE, 0, 0);
}

LRESULT CALLBACK WakeProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_SYNCHRONIZE) return ::DefWindowProcW(window, msg, wParam, lParam);
    wakeQueued.exchange(false);
    // A synchronised call runs the job's status handler, which catches its own
    // failures; nothing may leave a window procedure.
    try {
        CheckSynchronize();
    } catch (...) {
    }
    return 0;
}

}  // namespace

TSynchronizeWake::TSynchronizeWake(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &WakeProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = ClassName;
    if (!::RegisterClassExW(&windowClass) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        RaiseLastWindowError("Window class registration");
    FWindow = ::CreateWindowExW(0, ClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (!FWindow) RaiseLastWindowError("Window creation");
    wakeQueued.store(false);
    wakeWindow.store(FWindow);
    SetSynchronizeWakeHook(&PostWake);
}

TSynchronizeWake::~TSynchronizeWake() {
    SetSynchronizeWakeHook(nullptr);
    wakeWindow.store(nullptr);
    ::DestroyWindow(FWindow);
}

bool TSynchronizeWake::IsWake(const MSG& msg) noexcept {
    return msg.message == WM_SYNCHRONIZE && msg.hwnd && msg.hwnd == wakeWindow.load();
}
