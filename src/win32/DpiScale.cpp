#include "win32/DpiScale.h"

namespace {

// A function of user32 that older systems lack, or nullptr.
template <class F>
F User32Function(const char* name) {
    static const HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(user32, name))) : nullptr;
}

}  // namespace

TDpiScale DpiOf(HWND window) {
    using TGetDpiForWindow = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = User32Function<TGetDpiForWindow>("GetDpiForWindow");
    if (getDpiForWindow && window)
        if (const UINT dpi = getDpiForWindow(window)) return {dpi};
    UINT dpi = TDpiScale::StoredDpi;
    if (HDC screen = ::GetDC(nullptr)) {
        if (const int logPixels = ::GetDeviceCaps(screen, LOGPIXELSY); logPixels > 0) dpi = static_cast<UINT>(logPixels);
        ::ReleaseDC(nullptr, screen);
    }
    return {dpi};
}

void AdjustWindowRectAtDpi(RECT& rect, DWORD style, DWORD exStyle, UINT dpi, bool menu) {
    using TAdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = User32Function<TAdjustForDpi>("AdjustWindowRectExForDpi");
    if (adjustForDpi && adjustForDpi(&rect, style, menu, exStyle, dpi)) return;
    ::AdjustWindowRectEx(&rect, style, menu, exStyle);
}
