#include "win32/FindDialog.h"

#include <dlgs.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "win32/FormControls.h"

namespace {

// A dialog template in memory (DLGTEMPLATE, then each DLGITEMTEMPLATE on a
// DWORD boundary, strings as WORD-aligned UTF-16).
class TTemplate {
public:
    TTemplate(DWORD style, short cx, short cy, std::u16string_view title, WORD pointSize, std::u16string_view font,
              WORD items) {
        Dword(style);
        Dword(0);  // extended style
        Word(items);
        Word(0), Word(0), Word(static_cast<WORD>(cx)), Word(static_cast<WORD>(cy));
        Word(0), Word(0);  // no menu, the dialog class
        Text(title);
        Word(pointSize);
        Text(font);
    }
    void Item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD control, std::u16string_view text) {
        while (FWords.size() % 2) FWords.push_back(0);  // DWORD alignment
        Dword(style | WS_CHILD | WS_VISIBLE);
        Dword(0);
        Word(static_cast<WORD>(x)), Word(static_cast<WORD>(y)), Word(static_cast<WORD>(cx)), Word(static_cast<WORD>(cy));
        Word(id);
        Word(0xFFFF), Word(control);  // a predefined class by its atom
        Text(text);
        Word(0);  // no creation data
    }
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(FWords.data()); }

private:
    void Word(WORD w) { FWords.push_back(w); }
    void Dword(DWORD d) { Word(LOWORD(d)), Word(HIWORD(d)); }
    void Text(std::u16string_view text) {
        FWords.insert(FWords.end(), text.begin(), text.end());
        Word(0);
    }
    std::vector<WORD> FWords;  // vector's storage is aligned for a DWORD
};

// The predefined classes' atoms.
constexpr WORD Button = 0x0080, Edit = 0x0081, Static = 0x0082;

}  // namespace

TFindDialog::~TFindDialog() {
    if (FHandle) ::DestroyWindow(FHandle);
}

void TFindDialog::Show(HWND owner, int findNext, int findPrevious) {
    if (FHandle) {
        ::SetActiveWindow(FHandle);
        return;
    }
    FOwner = owner;
    FFindNext = findNext;
    FFindPrevious = findPrevious;
    // The layout of the system's Find dialog, in dialog units.
    TTemplate dialog(DS_MODALFRAME | DS_SETFONT | DS_3DLOOK | WS_POPUP | WS_CAPTION | WS_SYSMENU, 236, 62, u"Find", 8,
                     u"MS Shell Dlg", 7);
    dialog.Item(SS_LEFT, 4, 8, 42, 8, 0xFFFF, Static, u"Fi&nd what:");
    dialog.Item(ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, 47, 7, 128, 12, edt1, Edit, u"");
    dialog.Item(BS_GROUPBOX, 107, 26, 68, 28, grp1, Button, u"Direction");
    dialog.Item(BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 111, 38, 25, 12, rad1, Button, u"&Up");
    dialog.Item(BS_AUTORADIOBUTTON, 138, 38, 35, 12, rad2, Button, u"&Down");
    dialog.Item(BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 182, 5, 50, 14, IDOK, Button, u"&Find Next");
    dialog.Item(BS_PUSHBUTTON | WS_TABSTOP, 182, 23, 50, 14, IDCANCEL, Button, u"Cancel");
    FHandle = ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), dialog.Get(), owner, &DialogProc,
                                          reinterpret_cast<LPARAM>(this));
    if (!FHandle) RaiseLastWindowError("The Find dialog");
    ::ShowWindow(FHandle, SW_SHOW);
}

INT_PTR CALLBACK TFindDialog::DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        auto* self = reinterpret_cast<TFindDialog*>(lParam);
        ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        ::SetDlgItemTextW(dialog, edt1, reinterpret_cast<const wchar_t*>(self->What.c_str()));
        ::CheckRadioButton(dialog, rad1, rad2, rad2);
        ::SendDlgItemMessageW(dialog, edt1, EM_SETSEL, 0, -1);
        return TRUE;  // the focus to the first control, the text box
    }
    auto* self = reinterpret_cast<TFindDialog*>(::GetWindowLongPtrW(dialog, DWLP_USER));
    if (!self) return FALSE;
    switch (msg) {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            const int length = ::GetWindowTextLengthW(::GetDlgItem(dialog, edt1));
            std::u16string what(static_cast<std::size_t>(length) + 1, u'\0');
            what.resize(static_cast<std::size_t>(
                ::GetDlgItemTextW(dialog, edt1, reinterpret_cast<wchar_t*>(what.data()), length + 1)));
            if (what.empty()) return TRUE;
            self->What = std::move(what);
            const bool down = ::IsDlgButtonChecked(dialog, rad2) == BST_CHECKED;
            ::PostMessageW(self->FOwner, WM_COMMAND, down ? self->FFindNext : self->FFindPrevious, 0);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            ::DestroyWindow(dialog);
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        ::DestroyWindow(dialog);
        return TRUE;
    case WM_NCDESTROY:
        self->FHandle = nullptr;
        return FALSE;
    }
    return FALSE;
}
