#include "win32/EcrComm.h"

#include <algorithm>

#include "win32/Application.h"
#include "window/DisplayText.h"

namespace {

constexpr wchar_t ClassName[] = L"TfmEcrComm";
// The stored form: a fixed client area of 360 x 92, Panel1 the bottom 37
// pixels of it; the system menu with its close box, no other border icons.
constexpr DWORD FormStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD FormExStyle = 0;
constexpr int ClientWidth = 360, ClientHeight = 92;
constexpr TBounds Panel1Bounds{0, 55, 360, 37};
constexpr TBounds btnCancelBounds{Panel1Bounds.Left + 278, Panel1Bounds.Top + 7, 75, 25};
constexpr TBounds eStatBounds{9, 28, 343, 22};
constexpr TBounds Label1Bounds{9, 8, 48, 16};
constexpr UINT_PTR PaintTimer = 1, WaitTimer = 2;
// The size of the stock Cancel glyph.
constexpr int GlyphSize = 16;

// Where the dialog goes: centred over the main form when it is shown, else on
// the screen; inside the work area either way.
POINT CentredPosition(HWND dialog) {
    RECT own{}, over{};
    ::GetWindowRect(dialog, &own);
    HWND main = TApplication::MainForm();
    over = WorkAreaOf(main ? main : dialog);
    const RECT area = over;
    if (main && ::IsWindowVisible(main) && !::IsIconic(main)) ::GetWindowRect(main, &over);
    const int width = own.right - own.left, height = own.bottom - own.top;
    POINT at{over.left + (over.right - over.left - width) / 2, over.top + (over.bottom - over.top - height) / 2};
    at.x = std::max<LONG>(area.left, std::min<LONG>(at.x, area.right - width));
    at.y = std::max<LONG>(area.top, std::min<LONG>(at.y, area.bottom - height));
    return at;
}

}  // namespace

TfmEcrComm::TfmEcrComm() {
    RegisterFormClass(ClassName);
    // Drawn at the DPI of the main form, over which it is shown.
    FScale = DpiOf(TApplication::MainForm());
    FStatusBrush = ::GetSysColorBrush(COLOR_WINDOW);
    const SIZE size = WindowSizeForClient(ClientWidth, ClientHeight, FormStyle, FormExStyle);
    Handle = ::CreateWindowExW(FormExStyle, ClassName, L"fmEcrComm", FormStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                               size.cx, size.cy, TApplication::MainForm(), nullptr, TApplication::Instance(), nullptr);
    if (!Handle) RaiseLastWindowError("Window creation");
    ::SetWindowLongPtrW(Handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SetWindowLongPtrW(Handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));
    SetProgramIcon(Handle);
    // Created in the tab order: Panel1 with btnCancel, then eStat; placed and
    // given their fonts by Rescale.
    btnCancel = CreateControl(Handle, L"BUTTON", u"Cancel", WS_TABSTOP | BS_PUSHBUTTON, 0, btnCancelBounds, IDCANCEL,
                              nullptr);
    eStat = CreateControl(Handle, L"EDIT", u"", WS_TABSTOP | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL, 0,
                          eStatBounds, 0, nullptr);
    Label1 = CreateControl(Handle, L"STATIC", u"Status:", SS_LEFT | SS_NOPREFIX, 0, Label1Bounds, 0, nullptr);
    lblWait = CreateControl(Handle, L"STATIC", u"", SS_RIGHT | SS_NOPREFIX, 0, WaitBounds, 0, nullptr);
    Rescale(FScale, nullptr);
}

void TfmEcrComm::Rescale(TDpiScale scale, const RECT* suggested) {
    FScale = scale;
    // The controls take the new fonts before the old ones are freed.
    const TFont oldFont = std::move(FFont), oldBoldFont = std::move(FBoldFont);
    FFont = FormFont(L"MS Sans Serif", FScale(11), false, DEFAULT_CHARSET, VARIABLE_PITCH | FF_SWISS);
    FBoldFont = FormFont(L"MS Sans Serif", FScale(13), true, DEFAULT_CHARSET, VARIABLE_PITCH | FF_SWISS);
    for (HWND control : {Handle, btnCancel, lblWait})
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(FFont.get()), TRUE);
    for (HWND control : {eStat, Label1})
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(FBoldFont.get()), TRUE);
    if (auto glyph = static_cast<HICON>(::LoadImageW(nullptr, MAKEINTRESOURCEW(32513), IMAGE_ICON, FScale(GlyphSize),
                                                      FScale(GlyphSize), LR_SHARED)))  // the system's stop sign
        ::SendMessageW(btnCancel, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(glyph));
    MoveControl(btnCancel, FScale(btnCancelBounds));
    MoveControl(eStat, FScale(eStatBounds));
    MoveControl(Label1, FScale(Label1Bounds));
    MoveControl(lblWait, FScale(WaitBounds));
    ResizeForDpi(Handle, suggested, FScale(ClientWidth), FScale(ClientHeight), FormStyle, FormExStyle, FScale.Dpi);
}

TfmEcrComm::~TfmEcrComm() {
    if (Handle) {
        ::SetWindowLongPtrW(Handle, GWLP_USERDATA, 0);
        ::DestroyWindow(Handle);
    }
}

TfmEcrComm* TfmEcrComm::FromHandle(HWND window) {
    return reinterpret_cast<TfmEcrComm*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

void TfmEcrComm::SetCaption(const std::string& caption) { ::SetWindowTextW(Handle, Wide(WideDisplayText(caption))); }

void TfmEcrComm::FormShow(TfmEcrComm*) { Runner.Start(Thread); }

void TfmEcrComm::FormCloseQuery(TfmEcrComm*) { Runner.Close(Thread); }

void TfmEcrComm::PostDone() { ::PostMessageW(Handle, WM_ECRDONE, 0, 0); }

void TfmEcrComm::StartTimer(std::chrono::milliseconds wait) {
    ::SetTimer(Handle, PaintTimer, std::max<UINT>(static_cast<UINT>(wait.count()), USER_TIMER_MINIMUM), nullptr);
}

void TfmEcrComm::StartWaitTimer(std::chrono::milliseconds wait) {
    ::SetTimer(Handle, WaitTimer, std::max<UINT>(static_cast<UINT>(wait.count()), USER_TIMER_MINIMUM), nullptr);
}

void TfmEcrComm::PaintWait(const std::string& text) {
    ::SetWindowTextW(lblWait, Wide(WideDisplayText(text)));
    ::UpdateWindow(lblWait);
}

void TfmEcrComm::PaintStatus(const std::string& text) {
    ::SetWindowTextW(eStat, Wide(WideDisplayText(text)));
    // Painted at once: WM_PAINT comes only when no posted message waits, and a
    // worker that reports a status per request keeps posting.
    ::UpdateWindow(eStat);
}

void TfmEcrComm::WMEcrDone(MSG&) { Close(); }

int TfmEcrComm::ShowModal() {
    HWND owner = TApplication::MainForm();
    const POINT at = CentredPosition(Handle);
    ::SetWindowPos(Handle, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    const bool disableOwner = owner && ::IsWindowEnabled(owner);
    if (disableOwner) ::EnableWindow(owner, FALSE);
    ::ShowWindow(Handle, SW_SHOW);
    ::SetFocus(btnCancel);  // the first control in the tab order
    FModalResult = mrNone;
    FormShow(this);
    RunModalLoop([this] { return ModalEnded(); });
    // The owner first, so that it, not another program, becomes active.
    if (disableOwner) ::EnableWindow(owner, TRUE);
    ::ShowWindow(Handle, SW_HIDE);
    return mrCancel;
}

bool TfmEcrComm::ModalEnded() {
    if (FModalResult == mrNone) return false;
    FormCloseQuery(this);
    return true;
}

LRESULT CALLBACK TfmEcrComm::WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    TfmEcrComm* form = FromHandle(window);
    if (!form) return ::DefWindowProcW(window, msg, wParam, lParam);
    return form->HandleMessage(msg, wParam, lParam);
}

LRESULT TfmEcrComm::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_ECRDONE: {
        MSG message{Handle, msg, wParam, lParam, 0, {}};
        WMEcrDone(message);
        return 0;
    }
    case WM_COMMAND:
        // Cancel's modal result, from the button or Esc.
        if (LOWORD(wParam) == IDCANCEL) FModalResult = mrCancel;
        else if (LOWORD(wParam) == IDOK) PressFocusedButton(Handle);
        return 0;
    case WM_CLOSE:  // the close box, Alt+F4, the system menu: Close, not destroy
        Close();
        return 0;
    case WM_TIMER:
        if (wParam != PaintTimer && wParam != WaitTimer) break;
        ::KillTimer(Handle, wParam);  // a system timer repeats; the runner's fire once
        if (wParam == PaintTimer) Runner.TimerFired();
        else Runner.WaitTimerFired();
        return 0;
    case WM_DPICHANGED:
        // Moved to a monitor of another DPI: Windows suggests the new bounds.
        Rescale(DpiFromMessage(wParam), reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_CTLCOLORSTATIC:
        // eStat is read-only but keeps the window colour of an edit.
        if (reinterpret_cast<HWND>(lParam) != eStat) break;
        ::SetTextColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_WINDOWTEXT));
        ::SetBkColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(FStatusBrush);
    }
    return ::DefWindowProcW(Handle, msg, wParam, lParam);
}

void RunEcrThread(TEcrBaseThread& Thread, const std::string& Caption) {
    TfmEcrComm dialog;
    dialog.SetCaption(Caption);
    dialog.Thread = &Thread;
    dialog.ShowModal();  // a WM_QUIT ends it without a close query
    dialog.Runner.Finish(Thread);
}

void RunEcrThreadClass(TEcrThreadClass ThreadClass, const std::string& Caption) {
    const std::unique_ptr<TEcrBaseThread> thread = ThreadClass();
    RunEcrThread(*thread, Caption);
}
