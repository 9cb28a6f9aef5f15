#pragma once
// What the stored form descriptions need of the window API: fonts given as
// pixel heights, windows and controls placed at stored pixel bounds, and the
// UTF-16 strings of the shared rules handed to the wide calls. A failed creation
// raises EWindow with the system's text. Main thread only.

#include <windows.h>

#include <memory>
#include <string>
#include <type_traits>

#include "platform/Exception.h"
#include "window/MainForm.h"  // TBounds

class EWindow : public Exception {
public:
    using Exception::Exception;
};

// An owned GDI font; freed with the object, after the windows that use it.
struct TFontDeleter {
    void operator()(HFONT font) const noexcept { ::DeleteObject(font); }
};
using TFont = std::unique_ptr<std::remove_pointer_t<HFONT>, TFontDeleter>;

// family at pixelHeight pixels (a character height, as the stored negative
// heights mean); pitchAndFamily picks the face that stands in when family is
// missing.
TFont FormFont(const wchar_t* family, int pixelHeight, bool bold, BYTE charset, BYTE pitchAndFamily);

// A child control of parent at bounds, with the control id id and font.
HWND CreateControl(HWND parent, const wchar_t* className, const std::u16string& text, DWORD style,
                   DWORD exStyle, const TBounds& bounds, int id, HFONT font);
void MoveControl(HWND control, const TBounds& bounds);

// Enter among a window's dialog keys comes as the command IDOK when no button
// is the default: presses the push button of form that has the focus, if one
// has; whether it did.
bool PressFocusedButton(HWND form);

// Raises EWindow for the call that just failed: "<what> error: <code>\r\n<text>".
[[noreturn]] void RaiseLastWindowError(const char* what);

// The outer size of a window whose client area is clientWidth x clientHeight,
// its frame drawn at dpi; menu: it has a menu bar.
SIZE WindowSizeForClient(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, UINT dpi = 96,
                         bool menu = false);
// Sizes window for a new DPI: to the bounds Windows suggests (WM_DPICHANGED),
// or, with none, to a client area of clientWidth x clientHeight where it is.
void ResizeForDpi(HWND window, const RECT* suggested, int clientWidth, int clientHeight, DWORD style, DWORD exStyle,
                  UINT dpi, bool menu = false);

// The shared rules give UTF-16 as char16_t; the wide calls take the same units
// as wchar_t (16 bits on Windows).
static_assert(sizeof(wchar_t) == sizeof(char16_t));
inline const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// The work area (the screen less the taskbar) of the monitor that shows most of
// window, or of the nearest one; the primary monitor's for no window.
RECT WorkAreaOf(HWND window);
