#pragma once
// The forms are stored in pixels at 96 dots per inch; on a screen set to more
// (150% is 144 DPI) each form draws itself larger by the same factor. The
// program declares itself DPI aware in its manifest (per monitor where the
// system has it), so Windows neither stretches a 96-DPI picture of it (blurred)
// nor leaves it tiny: each form asks for its window's DPI, scales its stored
// bounds and font heights with TDpiScale, and does so again on WM_DPICHANGED,
// when it is moved to a monitor of another DPI. Main thread only.

#include <windows.h>

#include "window/MainForm.h"  // TBounds, TPanelButton

struct TDpiScale {
    static constexpr UINT StoredDpi = 96;
    UINT Dpi = StoredDpi;

    // A stored pixel count at Dpi, rounded to the nearest pixel.
    int operator()(int pixels) const noexcept { return ::MulDiv(pixels, static_cast<int>(Dpi), StoredDpi); }
    // Each of the four numbers scaled.
    TBounds operator()(const TBounds& bounds) const noexcept {
        return {(*this)(bounds.Left), (*this)(bounds.Top), (*this)(bounds.Width), (*this)(bounds.Height)};
    }
    TPanelButton operator()(const TPanelButton& button) const noexcept { return {(*this)(button.Bounds), button.Anchor}; }
};

// The DPI window is drawn at: its monitor's where the system says so
// (GetDpiForWindow, Windows 10 1607 and later, looked up at run time), else
// the system's (LOGPIXELSY of the screen), which is what a DPI-aware program
// draws at on Windows 7, 8 and 8.1 until a WM_DPICHANGED says otherwise.
TDpiScale DpiOf(HWND window);

// The DPI that WM_DPICHANGED's wParam gives.
inline TDpiScale DpiFromMessage(WPARAM wParam) { return {HIWORD(wParam)}; }

// AdjustWindowRectEx at dpi: AdjustWindowRectExForDpi where the system has it
// (Windows 10 1607 and later, looked up at run time), else the system's own
// frame, which is the system DPI's. menu: the window has a menu bar (of one
// row: the system adds no room for a bar that wraps).
void AdjustWindowRectAtDpi(RECT& rect, DWORD style, DWORD exStyle, UINT dpi, bool menu = false);
