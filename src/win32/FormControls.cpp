#include "win32/FormControls.h"

#include "platform/CodePage.h"
#include "platform/SocketApi.h"
#include "win32/DpiScale.h"

TFont FormFont(const wchar_t* family, int pixelHeight, bool bold, BYTE charset, BYTE pitchAndFamily) {
    HFONT font = ::CreateFontW(-pixelHeight, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, charset,
                               OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, pitchAndFamily, family);
    if (!font) RaiseLastWindowError("Font creation");
    return TFont(font);
}

HWND CreateControl(HWND parent, const wchar_t* className, const std::u16string& text, DWORD style,
                   DWORD exStyle, const TBounds& bounds, int id, HFONT font) {
    HWND control = ::CreateWindowExW(exStyle, className, Wide(text), WS_CHILD | WS_VISIBLE | style, bounds.Left,
                                     bounds.Top, bounds.Width, bounds.Height, parent,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                     reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(parent, GWLP_HINSTANCE)), nullptr);
    if (!control) RaiseLastWindowError("Window creation");
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

void MoveControl(HWND control, const TBounds& bounds) {
    ::MoveWindow(control, bounds.Left, bounds.Top, bounds.Width, bounds.Height, TRUE);
}

bool PressFocusedButton(HWND form) {
    HWND focus = ::GetFocus();
    if (!focus || !::IsChild(form, focus)) return false;
    if (!(::SendMessageW(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) return false;
    ::SendMessageW(focus, BM_CLICK, 0, 0);
    return true;
}

void RaiseLastWindowError(const char* what) {
    const DWORD code = ::GetLastError();  // before anything else can change it
    throw EWindow(std::string(what) + " error: " + std::to_string(code) + "\r\n" + Utf8ToCp1251(SocketApi::ErrorText(code)));
}

SIZE WindowSizeForClient(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, UINT dpi, bool menu) {
    RECT rect{0, 0, clientWidth, clientHeight};
    AdjustWindowRectAtDpi(rect, style, exStyle, dpi, menu);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

RECT WorkAreaOf(HWND window) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    const HMONITOR monitor = ::MonitorFromWindow(window, window ? MONITOR_DEFAULTTONEAREST : MONITOR_DEFAULTTOPRIMARY);
    if (monitor && ::GetMonitorInfoW(monitor, &info)) return info.rcWork;
    RECT area{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

void ResizeForDpi(HWND window, const RECT* suggested, int clientWidth, int clientHeight, DWORD style, DWORD exStyle,
                  UINT dpi, bool menu) {
    if (suggested) {
        ::SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                       suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    const SIZE size = WindowSizeForClient(clientWidth, clientHeight, style, exStyle, dpi, menu);
    ::SetWindowPos(window, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
