#include "win32/Application.h"

#include <commctrl.h>

#include "win32/FormControls.h"
#include "win32/ProgramResources.h"

namespace {

HINSTANCE programInstance = nullptr;
HWND mainForm = nullptr;
HACCEL mainAccelerators = nullptr;

// Bounds the input and paint messages served after one wake: a window whose
// paint handler leaves its update region would otherwise hold the loop here.
constexpr int MostAfterWake = 64;

void Dispatch(MSG& msg) {
    // A shortcut of the main form, only while it takes input (not under a modal dialog).
    if (mainAccelerators && mainForm && msg.hwnd && ::GetAncestor(msg.hwnd, GA_ROOT) == mainForm &&
        ::IsWindowEnabled(mainForm) && ::TranslateAcceleratorW(mainForm, mainAccelerators, &msg))
        return;
    if (HWND top = msg.hwnd ? ::GetAncestor(msg.hwnd, GA_ROOT) : nullptr; top && ::IsDialogMessageW(top, &msg))
        return;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
}

// The queue's input, paint and timer messages that a run of wakes would keep
// waiting: Win32 hands those out only when no posted message waits.
void ServeWaitingInputAndPaint() {
    MSG msg;
    for (int i = 0; i < MostAfterWake && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_INPUT | PM_QS_PAINT); ++i)
        Dispatch(msg);
    for (int i = 0; i < MostAfterWake && ::PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE); ++i)
        Dispatch(msg);
}

}  // namespace

void HandleMessage(MSG& msg) {
    Dispatch(msg);
    if (TSynchronizeWake::IsWake(msg)) ServeWaitingInputAndPaint();
}

TApplication::TApplication(HINSTANCE instance) {
    programInstance = instance;
    // The controls of the common controls' version 6, which the manifest asks
    // for: buttons and edits in the look of the system.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    FWake = std::make_unique<TSynchronizeWake>(instance);
}

TApplication::~TApplication() {
    FWake.reset();
    mainForm = nullptr;
    programInstance = nullptr;
}

HINSTANCE TApplication::Instance() { return programInstance; }

HICON TApplication::ProgramIcon(bool small) {
    const int size = ::GetSystemMetrics(small ? SM_CXSMICON : SM_CXICON);
    return static_cast<HICON>(::LoadImageW(programInstance, MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON, size, size,
                                           LR_DEFAULTCOLOR | LR_SHARED));
}

void RegisterFormClass(const wchar_t* className) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    // Repainted whole after a resize: the panel's controls follow the edges, and
    // what the old size showed must not stay behind.
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = DefWindowProcW;  // replaced per window at creation
    windowClass.hInstance = TApplication::Instance();
    windowClass.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.hIcon = TApplication::ProgramIcon(false);
    windowClass.hIconSm = TApplication::ProgramIcon(true);
    windowClass.lpszClassName = className;
    if (!::RegisterClassExW(&windowClass) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        RaiseLastWindowError("Window class registration");
}

void SetProgramIcon(HWND window) {
    ::SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(TApplication::ProgramIcon(false)));
    ::SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(TApplication::ProgramIcon(true)));
}

HWND TApplication::MainForm() { return mainForm; }
void TApplication::SetMainForm(HWND form) { mainForm = form; }
void TApplication::SetAccelerators(HACCEL accelerators) { mainAccelerators = accelerators; }

int TApplication::Run() {
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) HandleMessage(msg);
    return static_cast<int>(msg.wParam);
}
