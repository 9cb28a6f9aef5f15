#pragma once
// Acts on a modal window of this process from inside its modal loop: a timer of
// the main thread looks for the shown top-level window of the wanted class and,
// once it is there, runs the action on it. A window that never shows fails the
// test and is closed (WM_CLOSE to whatever modal window is up), so a broken
// dialog cannot hang the suite. Main thread only; one watch at a time.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class ModalWatch {
public:
    ModalWatch(std::wstring windowClass, std::function<void(HWND)> action, std::chrono::milliseconds bound)
        : FClass(std::move(windowClass)), FAction(std::move(action)), FUntil(std::chrono::steady_clock::now() + bound) {
        Current() = this;
        FTimer = ::SetTimer(nullptr, 0, 5, &Tick);
    }
    ~ModalWatch() {
        if (FTimer) ::KillTimer(nullptr, FTimer);
        Current() = nullptr;
    }
    ModalWatch(const ModalWatch&) = delete;
    ModalWatch& operator=(const ModalWatch&) = delete;

private:
    static ModalWatch*& Current() {
        static ModalWatch* watch = nullptr;
        return watch;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        ModalWatch* watch = Current();
        if (!watch || !watch->FTimer) return;
        HWND window = ::FindWindowW(watch->FClass.c_str(), nullptr);
        if (window && ::IsWindowVisible(window) && ::IsWindowEnabled(window)) {
            watch->Stop();
            watch->FAction(window);
        } else if (std::chrono::steady_clock::now() > watch->FUntil) {
            watch->Stop();
            ADD_FAILURE() << "the expected modal window did not show";
            if (HWND active = ::GetActiveWindow()) ::PostMessageW(active, WM_CLOSE, 0, 0);
        }
    }
    void Stop() {
        ::KillTimer(nullptr, FTimer);
        FTimer = 0;
    }

    std::wstring FClass;
    std::function<void(HWND)> FAction;
    std::chrono::steady_clock::time_point FUntil;
    UINT_PTR FTimer = 0;
};

// Serves this thread's messages until done() holds, at most bound; false then.
inline bool ProcessUntil(const std::function<bool()>& done,
                         std::chrono::milliseconds bound = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    return true;
}

// The text of a window, as UTF-8 would be overkill here: the wide text.
inline std::wstring TextOf(HWND window) {
    wchar_t text[512] = L"";
    ::GetWindowTextW(window, text, 512);
    return text;
}

// Closes every message box of this thread but the Find dialog (OK),
// recording its text, so a Find that finds nothing cannot hang the test.
struct TBoxCloser {
    static inline HWND Find = nullptr;
    static inline std::vector<std::wstring> Boxes;
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        for (HWND box = ::FindWindowExW(nullptr, nullptr, L"#32770", nullptr); box;
             box = ::FindWindowExW(nullptr, box, L"#32770", nullptr)) {
            if (box == Find || !::IsWindowVisible(box)) continue;
            wchar_t text[512] = L"";
            ::GetDlgItemTextW(box, 0xFFFF, text, 512);
            Boxes.push_back(text);
            ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(box, IDOK)));
        }
    }
};
