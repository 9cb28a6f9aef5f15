#pragma once
// The application object of the Win32 front end: the program's instance and
// icon, the main form, the synchronise wake, and the message loops, the
// program's own and the modal ones of its dialogs. Every loop hands a message
// to the dialog keys of its top-level window first (Tab, Enter, Esc and the
// arrows move and press as in a dialog), and after a wake it serves the input
// and painting that wait (see TSynchronizeWake). Main thread only.

#include <windows.h>

#include <memory>

#include "win32/SynchronizeWake.h"

class TApplication {
public:
    // One at a time, before any form; ends with the program.
    explicit TApplication(HINSTANCE instance);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    static HINSTANCE Instance();
    // The program's icon from its resources (large or small), or null.
    static HICON ProgramIcon(bool small);
    static HWND MainForm();
    static void SetMainForm(HWND form);
    // The main form's keyboard shortcuts: every loop translates a key of the
    // enabled main form by them (TranslateAcceleratorW) before anything else.
    // Not owned; null for none.
    static void SetAccelerators(HACCEL accelerators);

    // Runs the message loop until WM_QUIT; its exit code.
    int Run();

private:
    std::unique_ptr<TSynchronizeWake> FWake;
};

// Registers the window class of a form, once: the program's icon, the arrow
// cursor and the button face as background; each window sets its own procedure
// when it is created. Raises EWindow when the system refuses.
void RegisterFormClass(const wchar_t* className);

// Gives window the program's icon, large and small, as its own: the title bar,
// the task bar and Alt+Tab show it, and anyone may ask the window for it.
void SetProgramIcon(HWND window);

// Serves messages until ended() holds; true then. A WM_QUIT ends it too, with
// false, and is posted again for the loop outside.
template <class Ended>
bool RunModalLoop(Ended ended);

// One message as every loop of the program handles it.
void HandleMessage(MSG& msg);

template <class Ended>
bool RunModalLoop(Ended ended) {
    MSG msg;
    while (!ended()) {
        if (::GetMessageW(&msg, nullptr, 0, 0) <= 0) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        HandleMessage(msg);
    }
    return true;
}
