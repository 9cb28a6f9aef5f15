#pragma once
// The Windows window's Find dialog: modeless, wide throughout (a template
// made in memory, CreateDialogIndirectParamW, the text read with
// GetDlgItemTextW), since a system whose own Find dialog goes through the ANSI
// code page loses Cyrillic on a Western system. Its controls are those of the
// system's Find dialog (edt1, rad1 Up, rad2 Down, IDOK "Find Next",
// IDCANCEL), in a dialog titled "Find". "Find Next" posts the owner
// the Find Next or Find Previous command it was given, as F3 and Shift+F3 do, once the text
// is in What.
//
// Owns its window while it is open. Main thread only.

#include <windows.h>

#include <string>

class TFindDialog {
public:
    TFindDialog() = default;
    ~TFindDialog();
    TFindDialog(const TFindDialog&) = delete;
    TFindDialog& operator=(const TFindDialog&) = delete;

    // Shows the dialog over owner with What in its text box, or activates it
    // when it is open already. The commands' ids: the owner's.
    void Show(HWND owner, int findNext, int findPrevious);
    // The dialog's window while it is open, else null.
    HWND Handle() const noexcept { return FHandle; }

    std::u16string What;  // the text of the last Find Next

private:
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

    HWND FHandle = nullptr;
    HWND FOwner = nullptr;
    int FFindNext = 0, FFindPrevious = 0;
};
