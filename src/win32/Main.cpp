#include "win32/Main.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <iterator>
#include <vector>

#include "platform/WideText.h"
#include "win32/Application.h"
#include "win32/EcrComm.h"
#include "win32/ErrorBox.h"
#include "window/DisplayText.h"
#include "window/FindText.h"
#include "window/MainForm.h"
#include "window/WindowRules.h"

TfmMain* fmMain = nullptr;

namespace {

constexpr wchar_t ClassName[] = L"TfmMain";
constexpr DWORD FormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD FormExStyle = 0;
// The stored form is window/MainForm's.
using MainForm::ClientWidth, MainForm::ClientHeight, MainForm::Panel1Height;
constexpr int MemoBorder = 2;  // the sunken edge, each side
// Control ids; 1 and 2 are the dialog keys' IDOK and IDCANCEL.
constexpr int btnReadEKLId = 100, btnClearEKLId = 101, Memo1Id = 102, lblStatusId = 103;
// The text area a read fills while it runs, hidden until the read ends.
constexpr int NextMemoId = 104;

constexpr UINT_PTR FillTimer = 1;
// While a read runs: its text so far goes into the hidden text area.
constexpr UINT_PTR ReadFillTimer = 2;
constexpr UINT ReadFillPeriod = 20;  // ms
// A slice of a fill: about 5,000 journal lines. Each slice costs the control a
// walk over all its lines besides, so smaller slices fill slower, and one piece
// freezes the window (the README has the figures). A fill stops after
// FillTurn, or sooner when a message waits.
constexpr std::size_t FillSliceUnits = 128 * 1024;
constexpr auto FillTurn = std::chrono::milliseconds(50);

// Tab and Esc are the form's keys, not the memo's: a multi-line edit asks for
// every key, would take Tab in and close its parent on Esc. Ctrl+Tab still
// types a tab; Return breaks the line (ES_WANTRETURN). Tabbing in keeps the
// memo's selection, as in the Qt window, instead of selecting the whole
// journal for the next key to replace.
// The memo's context menu: the edit's own commands, then "Save EKL as…" and
// "Archive EKL…", which go to the main window as their shortcuts do.
void MemoMenu(HWND memo, LPARAM at) {
    enum : UINT { Undo = 1, Cut, Copy, Paste, Delete, SelectAll, Save, Archive };
    HMENU menu = ::CreatePopupMenu();
    if (!menu) return;
    DWORD from = 0, to = 0;
    ::SendMessageW(memo, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    const UINT selected = from != to ? MF_ENABLED : MF_GRAYED;
    ::AppendMenuW(menu, ::SendMessageW(memo, EM_CANUNDO, 0, 0) ? MF_ENABLED : MF_GRAYED, Undo, L"&Undo");
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, selected, Cut, L"Cu&t");
    ::AppendMenuW(menu, selected, Copy, L"&Copy");
    ::AppendMenuW(menu, ::IsClipboardFormatAvailable(CF_UNICODETEXT) ? MF_ENABLED : MF_GRAYED, Paste, L"&Paste");
    ::AppendMenuW(menu, selected, Delete, L"&Delete");
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_ENABLED, SelectAll, L"Select &All");
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_ENABLED, Save, L"&Save EKL as\u2026\tCtrl+S");
    ::AppendMenuW(menu, MF_ENABLED, Archive, L"A&rchive EKL\u2026\tCtrl+Shift+S");
    POINT point{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
    if (at == -1) {  // from the keyboard (Shift+F10, the menu key): at the memo's corner
        point = {0, 0};
        ::ClientToScreen(memo, &point);
    }
    const auto chosen = static_cast<UINT>(
        ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x, point.y, 0, memo, nullptr));
    ::DestroyMenu(menu);
    switch (chosen) {
    case Undo: ::SendMessageW(memo, EM_UNDO, 0, 0); break;
    case Cut: ::SendMessageW(memo, WM_CUT, 0, 0); break;
    case Copy: ::SendMessageW(memo, WM_COPY, 0, 0); break;
    case Paste: ::SendMessageW(memo, WM_PASTE, 0, 0); break;
    case Delete: ::SendMessageW(memo, WM_CLEAR, 0, 0); break;
    case SelectAll: ::SendMessageW(memo, EM_SETSEL, 0, -1); break;
    case Save: ::PostMessageW(::GetParent(memo), WM_COMMAND, SaveEKLAsCommand, 0); break;
    case Archive: ::PostMessageW(::GetParent(memo), WM_COMMAND, ArchiveEKLCommand, 0); break;
    default: break;
    }
}

LRESULT CALLBACK MemoKeys(HWND memo, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    if (msg == WM_CONTEXTMENU) {
        MemoMenu(memo, lParam);
        return 0;
    }
    LRESULT result = ::DefSubclassProc(memo, msg, wParam, lParam);
    if (msg != WM_GETDLGCODE) return result;
    result &= ~DLGC_HASSETSEL;
    if (const auto* key = reinterpret_cast<const MSG*>(lParam); key && key->message == WM_KEYDOWN) {
        const bool navigation = (key->wParam == VK_TAB && ::GetKeyState(VK_CONTROL) >= 0) || key->wParam == VK_ESCAPE;
        if (navigation) result &= ~(DLGC_WANTALLKEYS | DLGC_WANTTAB);
    }
    return result;
}

}  // namespace

TfmMain::TfmMain(std::uint8_t ecr) : FState(ecr) {
    RegisterFormClass(ClassName);
    FScale = DpiOf(nullptr);  // the system's, until the window is on its monitor
    MakeFonts();
    const SIZE size =
        WindowSizeForClient(FScale(ClientWidth), FScale(ClientHeight), FormStyle, FormExStyle, FScale.Dpi);
    Handle = ::CreateWindowExW(FormExStyle, ClassName, Wide(MainTitle(ecr)), FormStyle, CW_USEDEFAULT, CW_USEDEFAULT, size.cx,
                               size.cy, nullptr, nullptr, TApplication::Instance(), nullptr);
    if (!Handle) RaiseLastWindowError("Window creation");
    ::SetWindowLongPtrW(Handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SetWindowLongPtrW(Handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));
    ::SendMessageW(Handle, WM_SETFONT, reinterpret_cast<WPARAM>(FFont.get()), FALSE);
    SetProgramIcon(Handle);
    // Created in the tab order: Panel1 with "Read EKL" and "Clear EKL", then Memo1.
    btnReadEKL = CreateControl(Handle, L"BUTTON", u"Read EKL", WS_TABSTOP | BS_PUSHBUTTON, 0,
                               FScale(MainForm::btnReadEKL.Bounds), btnReadEKLId, FFont.get());
    btnClearEKL = CreateControl(Handle, L"BUTTON", u"Clear EKL", WS_TABSTOP | BS_PUSHBUTTON, 0,
                                FScale(MainForm::btnClearEKL.Bounds), btnClearEKLId, FFont.get());
    // The status between them: one line, centred both ways, '&' shown as it
    // is, cut at its end with an ellipsis where the panel is narrow.
    lblStatus = CreateControl(Handle, L"STATIC", u"", SS_CENTER | SS_CENTERIMAGE | SS_NOPREFIX | SS_ENDELLIPSIS, 0,
                              StatusBounds(FScale(ClientWidth)), lblStatusId, FFont.get());
    Memo1 = MakeMemo(Memo1Id, true);
    ACCEL keys[] = {
        {FCONTROL | FVIRTKEY, 'S', SaveEKLAsCommand},
        {FCONTROL | FSHIFT | FVIRTKEY, 'S', ArchiveEKLCommand},
        {FCONTROL | FVIRTKEY, 'F', FindCommand},
        {FVIRTKEY, VK_F3, FindNextCommand},
        {FSHIFT | FVIRTKEY, VK_F3, FindPreviousCommand},
    };
    FAccelerators = ::CreateAcceleratorTableW(keys, static_cast<int>(std::size(keys)));
    // The monitor Windows put the window on may have a DPI of its own.
    if (const TDpiScale onMonitor = DpiOf(Handle); onMonitor.Dpi != FScale.Dpi) FScale = onMonitor;
    Rescale(FScale, nullptr);
}

void TfmMain::MakeFonts() {
    FFont = FormFont(L"MS Sans Serif", FScale(11), false, DEFAULT_CHARSET, VARIABLE_PITCH | FF_SWISS);
    FMemoFont = FormFont(L"Courier New", FScale(13), false, RUSSIAN_CHARSET, FIXED_PITCH | FF_MODERN);
}

void TfmMain::Rescale(TDpiScale scale, const RECT* suggested) {
    FScale = scale;
    // The controls take the new fonts before the old ones are freed.
    const TFont oldFont = std::move(FFont), oldMemoFont = std::move(FMemoFont);
    MakeFonts();
    for (HWND control : {Handle, btnReadEKL, btnClearEKL, lblStatus})
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(FFont.get()), TRUE);
    ::SendMessageW(Memo1, WM_SETFONT, reinterpret_cast<WPARAM>(FMemoFont.get()), TRUE);
    if (FNextMemo) ::SendMessageW(FNextMemo, WM_SETFONT, reinterpret_cast<WPARAM>(FMemoFont.get()), FALSE);
    if (HDC dc = ::GetDC(Memo1)) {
        const HGDIOBJ old = ::SelectObject(dc, FMemoFont.get());
        TEXTMETRICW metrics{};
        ::GetTextMetricsW(dc, &metrics);
        FMemoLineHeight = metrics.tmHeight;
        ::SelectObject(dc, old);
        ::ReleaseDC(Memo1, dc);
    }
    ResizeForDpi(Handle, suggested, FScale(ClientWidth), FScale(ClientHeight), FormStyle, FormExStyle, FScale.Dpi);
    RECT client{};
    ::GetClientRect(Handle, &client);
    Layout(client.right, client.bottom);
}

TfmMain::~TfmMain() {
    if (FAccelerators) ::DestroyAcceleratorTable(FAccelerators);
    if (!Handle) return;
    // Gone with its object: the program does not end by it.
    ::SetWindowLongPtrW(Handle, GWLP_USERDATA, 0);
    ::DestroyWindow(Handle);
}

void TfmMain::Show(int showCommand) {
    // Centred on the work area of the monitor Windows put it on.
    RECT own{};
    const RECT area = WorkAreaOf(Handle);
    ::GetWindowRect(Handle, &own);
    const int width = own.right - own.left, height = own.bottom - own.top;
    ::SetWindowPos(Handle, nullptr, area.left + std::max<int>(0, (area.right - area.left - width) / 2),
                   area.top + std::max<int>(0, (area.bottom - area.top - height) / 2), 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(Handle, showCommand);
    ::SetFocus(btnReadEKL);
    ::UpdateWindow(Handle);
}

HWND TfmMain::MakeMemo(int id, bool visible) {
    // Word wrap (no ES_AUTOHSCROLL), a vertical scroll bar, editable, Return
    // breaks the line. The selection stays shown while the Find dialog has the
    // focus.
    const DWORD style = WS_CHILD | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN |
                        ES_NOHIDESEL | (visible ? WS_VISIBLE : 0);
    RECT client{};
    ::GetClientRect(Handle, &client);
    const TBounds bounds =
        client.bottom > 0 ? MemoBounds(client.right, client.bottom)
                          : FScale(TBounds{0, 0, ClientWidth, ClientHeight - Panel1Height});
    HWND memo = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", style, bounds.Left, bounds.Top, bounds.Width,
                                  bounds.Height, Handle, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                  TApplication::Instance(), nullptr);
    if (!memo) RaiseLastWindowError("Window creation");
    ::SendMessageW(memo, WM_SETFONT, reinterpret_cast<WPARAM>(FMemoFont.get()), FALSE);
    // No limit but the system's: a journal of 400,000 lines is some 10 million characters.
    ::SendMessageW(memo, EM_SETLIMITTEXT, 0, 0);
    ::SetWindowSubclass(memo, &MemoKeys, 0, 0);
    return memo;
}

void TfmMain::btnReadEKLClick(HWND) {
    // The read's text goes into a hidden text area while the job runs (the
    // edit control takes a long text slowly: some 20 us a line under wine,
    // however it is handed over), which takes Memo1's place when the read ends
    // with lines; a failed read leaves Memo1 as it was.
    TReadFeed feed(u"\r\n");
    FFeed = &feed;
    FNextFill.clear();
    FNextFillAt = 0;
    FNextMemo = MakeMemo(NextMemoId, false);
    ::SetTimer(Handle, ReadFillTimer, ReadFillPeriod, nullptr);
    struct TEnds {
        TfmMain& Form;
        ~TEnds() { Form.EndReadFill(); }
    } ends{*this};
    TJobEnd end = FState.Read(JobRunner(), &feed);
    if (end.Fill) ShowReadFill();
    EndReadFill();  // before the box: nothing more to fill meanwhile
    end.Fill = false;
    ShowJobEnd(end);
}

void TfmMain::TakeReadText() {
    const std::size_t from = FNextFill.size();
    FFeed->Take(FNextFill);
    // A NUL would end the control's text: shown as U+FFFD, as MemoText does.
    std::replace(FNextFill.begin() + static_cast<std::ptrdiff_t>(from), FNextFill.end(), u'\0', u'\ufffd');
}

void TfmMain::ReadFillTick() {
    if (!FFeed || !FNextMemo) return;
    TakeReadText();
    // Whole slices only, one a tick: each append costs the control a walk over
    // its lines besides, and the dialog's input waits meanwhile.
    if (FNextFill.size() - FNextFillAt >= FillSliceUnits) AppendSlice(FNextMemo, FNextFill, FNextFillAt);
}

void TfmMain::ShowReadFill() {
    TakeReadText();
    EndFill();
    // The hidden text area takes Memo1's place in the tab order and the layout.
    HWND old = Memo1;
    const bool focused = ::GetFocus() == old;
    ::SetWindowLongPtrW(FNextMemo, GWLP_ID, Memo1Id);
    // From the top, the caret at the start, as a fill shows a text.
    ::SendMessageW(FNextMemo, EM_SETSEL, 0, 0);
    ::SendMessageW(FNextMemo, EM_LINESCROLL, 0, -::SendMessageW(FNextMemo, EM_GETFIRSTVISIBLELINE, 0, 0));
    RECT client{};
    ::GetClientRect(Handle, &client);
    const TBounds at = MemoBounds(client.right, client.bottom);
    ::SetWindowPos(FNextMemo, old, at.Left, at.Top, at.Width, at.Height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    Memo1 = FNextMemo;
    FNextMemo = nullptr;
    if (FFocus == old) FFocus = Memo1;
    if (focused) ::SetFocus(Memo1);
    ::DestroyWindow(old);
    FFill = std::move(FNextFill);
    FFillAt = FNextFillAt;
    FNextFill.clear();
    FFilling = true;
    FMemoEdited = false;
    // The rest, usually less than a slice: in at once, so the status says the
    // read is done with the text there; a longer one in slices.
    if (FillSlice()) return;
    if (FFill.size() - FFillAt <= FillSliceUnits && FillSlice()) return;
    ::SetTimer(Handle, FillTimer, USER_TIMER_MINIMUM, nullptr);
    ShowStatus();  // that the text is still being shown
}

void TfmMain::EndReadFill() {
    if (Handle) ::KillTimer(Handle, ReadFillTimer);
    if (FNextMemo) ::DestroyWindow(FNextMemo);
    FNextMemo = nullptr;
    FFeed = nullptr;
    FNextFill.clear();
    FNextFill.shrink_to_fit();
    FNextFillAt = 0;
}

TRunUnderDialog TfmMain::JobRunner() {
    return [this](TEcrBaseThread& job, const std::string& caption) { RunJob([&] { RunEcrThread(job, caption); }); };
}

void TfmMain::ShowJobEnd(const TJobEnd& end) {
    if (end.Fill) FillMemo(FState.ShownLines());
    ShowStatus();
    ShowBox(end.Box);
}

void TfmMain::ShowBox(const TJobBox& box) {
    if (box.Text.empty()) return;
    UINT icon = MB_ICONINFORMATION;
    switch (box.Kind) {
    case TBoxKind::Information: icon = MB_ICONINFORMATION; break;
    case TBoxKind::Warning: icon = MB_ICONWARNING; break;
    case TBoxKind::Error: icon = MB_ICONERROR; break;
    }
    ::MessageBoxW(Handle, Wide(box.Text), Wide(ApplicationTitle()), icon | MB_OK);
}

void TfmMain::btnClearEKLClick(HWND) {
    // The question's box ignores a close: asked to close meanwhile, the window
    // clears nothing, whatever the answer.
    if (!Confirm(FState.ClearQuestion()) || FCloseAfterClick) return;
    ShowJobEnd(FState.Clear(JobRunner()));
}

void TfmMain::ShowStatus() {
    if (!lblStatus) return;
    const std::u16string status =
        Filling() ? FState.ShowingStatus(FFill.empty() ? 1.0 : static_cast<double>(FFillAt) / FFill.size())
                  : FState.Status();
    ::SetWindowTextW(lblStatus, Wide(status));
}

bool Confirm(const std::u16string& question) {
    return ::MessageBoxW(TApplication::MainForm(), Wide(question), Wide(ApplicationTitle()),
                         MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2) == IDYES;
}

void TfmMain::FindClick() { FFind.Show(Handle, FindNextCommand, FindPreviousCommand); }

void TfmMain::FindNext(bool forward) {
    if (FFind.What.empty()) return FindClick();
    // The lines read, as the memo shows them once filled, even while the fill
    // is still under way; the memo's own text once the operator changed it.
    std::u16string typed;
    std::u16string_view text = FFill;
    if (FMemoEdited && !Filling()) {
        typed.resize(static_cast<std::size_t>(::GetWindowTextLengthW(Memo1)) + 1);
        typed.resize(static_cast<std::size_t>(
            ::GetWindowTextW(Memo1, reinterpret_cast<wchar_t*>(typed.data()), static_cast<int>(typed.size()))));
        text = typed;
    }
    DWORD from = 0, to = 0;
    ::SendMessageW(Memo1, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    const std::u16string_view what = FFind.What;
    const auto found = FindNextPlace(text, what, from, to, forward);
    if (!found) {
        ::MessageBoxW(FFind.Handle() ? FFind.Handle() : Handle, Wide(NotFoundText(what)), Wide(ApplicationTitle()),
                      MB_ICONINFORMATION | MB_OK);
        return;
    }
    // A place the fill has not reached yet: the rest goes in now.
    if (Filling() && found->At + what.size() > FFillAt)
        while (!FillSlice()) {
        }
    ::SendMessageW(Memo1, EM_SETSEL, found->At, found->At + what.size());
    ::SendMessageW(Memo1, EM_SCROLLCARET, 0, 0);
    if (found->Wrapped) ::SetWindowTextW(lblStatus, Wide(std::u16string(WrappedText(forward))));
    else ShowStatus();
}

std::optional<std::pair<std::string, TJournalEncoding>> TfmMain::AskFile(const wchar_t* title, bool replaces) {
    // Pairs of a name and a pattern, the list ended by an empty name.
    static constexpr wchar_t Filters[] =
        L"EKL in UTF-8 (*.txt)\0*.txt\0EKL in CP1251, as the register sends it (*.txt)\0*.txt\0";
    std::wstring file(32768, L'\0');  // the longest path the wide calls take
    const std::wstring suggested = Wide(FState.SuggestedFileName());
    std::copy(suggested.begin(), suggested.end(), file.begin());
    // The documents, never the folder a Start-menu shortcut starts in (Program
    // Files, which a user cannot write). From the second dialog on, Windows 7
    // and later start in the folder last chosen, since this one stays the same.
    wchar_t documents[MAX_PATH] = {};
    const bool known = SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents));
    OPENFILENAMEW dialog{};
    dialog.lpstrInitialDir = known ? documents : nullptr;
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = Handle;
    dialog.lpstrFilter = Filters;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrTitle = title;
    dialog.lpstrDefExt = L"txt";
    dialog.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR |
                   (replaces ? OFN_OVERWRITEPROMPT : 0);
    if (!::GetSaveFileNameW(&dialog)) return std::nullopt;  // cancelled (or failed: nothing written either way)
    file.resize(std::wcslen(file.c_str()));
    return std::pair{Utf8FromWide(file), dialog.nFilterIndex == 2 ? TJournalEncoding::Cp1251 : TJournalEncoding::Utf8};
}

void TfmMain::ArchiveEKLClick() {
    // No "replace it?": a file that holds anything is refused, an empty one taken.
    const auto file = AskFile(L"Archive EKL", false);
    if (!file) return;
    const auto& [path, encoding] = *file;
    ShowJobEnd(FState.Archive(path, WideUtf8Text(path), encoding, "\r\n", Confirm, JobRunner()));
}

void TfmMain::SaveEKLAsClick() {
    if (!FState.HasShownLines()) {
        ::MessageBoxW(Handle, L"Nothing read yet: Save writes the lines of the last read.", Wide(ApplicationTitle()),
                      MB_ICONINFORMATION | MB_OK);
        return;
    }
    if (const std::u16string question = FState.SaveQuestion(); !question.empty() && !Confirm(question)) return;
    const auto file = AskFile(L"Save EKL as", true);
    if (!file) return;
    const auto& [path, encoding] = *file;
    const TJobBox box = FState.Save(path, WideUtf8Text(path), encoding, "\r\n");
    ShowStatus();
    ShowBox(box);
}

void TfmMain::FillMemo(const TStringList& lines) {
    EndFill();
    FFill = MemoText(lines);
    FFillAt = 0;
    FFilling = true;
    FMemoEdited = false;
    if (!FillSlice()) {
        ::SetTimer(Handle, FillTimer, USER_TIMER_MINIMUM, nullptr);
        ShowStatus();  // that the text is still being shown
    }
}

bool TfmMain::FillSlice() {
    if (!AppendSlice(Memo1, FFill, FFillAt)) return false;
    EndFill();
    ShowStatus();  // the text is there: now the status may say so
    return true;
}

bool TfmMain::AppendSlice(HWND memo, std::u16string& text, std::size_t& at) {
    // The slice ends at a line's end, so each slice adds whole lines.
    std::size_t end = std::min(text.size(), at + FillSliceUnits);
    if (end < text.size()) end = std::min(text.size(), text.find(u'\n', end - 1) + 1);
    // The control takes a NUL-terminated string: the slice's end is made one
    // for the call.
    const char16_t after = text[end];
    text[end] = u'\0';
    const wchar_t* slice = reinterpret_cast<const wchar_t*>(text.data() + at);
    FInFill = true;
    if (at == 0) {
        ::SetWindowTextW(memo, slice);  // replaces the whole text
    } else if (!::IsWindowVisible(memo)) {
        // Hidden, nobody's view or selection to keep: only the append, since
        // every message that finds a place costs the control a walk over its
        // lines. The view goes back to the top when it is shown.
        const int length = ::GetWindowTextLengthW(memo);
        ::SendMessageW(memo, EM_SETSEL, length, length);
        ::SendMessageW(memo, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(slice));
    } else {
        // Appended behind whatever is there, the operator's view and selection
        // kept; repainted only while the new lines can be in view.
        const auto linesBefore = ::SendMessageW(memo, EM_GETLINECOUNT, 0, 0);
        const auto firstVisible = ::SendMessageW(memo, EM_GETFIRSTVISIBLELINE, 0, 0);
        RECT view{};
        ::GetClientRect(memo, &view);
        const bool inView = linesBefore <= firstVisible + view.bottom / std::max(1, FMemoLineHeight) + 1;
        DWORD selStart = 0, selEnd = 0;
        ::SendMessageW(memo, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart), reinterpret_cast<LPARAM>(&selEnd));
        ::SendMessageW(memo, WM_SETREDRAW, FALSE, 0);
        const int length = ::GetWindowTextLengthW(memo);
        ::SendMessageW(memo, EM_SETSEL, length, length);
        ::SendMessageW(memo, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(slice));
        ::SendMessageW(memo, EM_SETSEL, selStart, selEnd);
        ::SendMessageW(memo, EM_LINESCROLL, 0, firstVisible - ::SendMessageW(memo, EM_GETFIRSTVISIBLELINE, 0, 0));
        ::SendMessageW(memo, WM_SETREDRAW, TRUE, 0);
        if (inView) ::InvalidateRect(memo, nullptr, TRUE);
    }
    FInFill = false;
    text[end] = after;
    at = end;
    return at == text.size();
}

void TfmMain::EndFill() {
    // The text stays: Find searches it.
    ::KillTimer(Handle, FillTimer);
    FFilling = false;
}

template <class F>
void TfmMain::RunJob(F&& run) {
    // Logging off or shutting down while a request is under way would end the
    // program in the middle of it: Windows is told why to wait (Vista and later).
    struct TRunning {
        TfmMain& Form;
        explicit TRunning(TfmMain& form) : Form(form) {
            Form.FJobRunning = true;
            ::ShutdownBlockReasonCreate(Form.Handle, Wide(WideDisplayText(JobRunningReason(Form.FState.Ecr()))));
        }
        ~TRunning() {
            Form.FJobRunning = false;
            if (Form.Handle) ::ShutdownBlockReasonDestroy(Form.Handle);
        }
    } running(*this);
    run();
}

template <class F>
void TfmMain::RunClick(F&& handler) {
    FInClick = true;
    HandleExceptions(std::forward<F>(handler), ShowException);
    FInClick = false;
    if (FCloseAfterClick && Handle) ::DestroyWindow(Handle);
}

TBounds TfmMain::MemoBounds(int clientWidth, int clientHeight) const {
    return {0, 0, clientWidth, std::max(0, clientHeight - FScale(Panel1Height))};
}

void TfmMain::Layout(int clientWidth, int clientHeight) {
    const int panelTop = clientHeight - FScale(Panel1Height);
    MoveControl(Memo1, MemoBounds(clientWidth, clientHeight));
    // The same width, so that it wraps as Memo1 will.
    if (FNextMemo) MoveControl(FNextMemo, MemoBounds(clientWidth, clientHeight));
    for (const auto& [button, place] : PanelButtons()) {
        TBounds at = PlaceInPanel(FScale(place), clientWidth, FScale(ClientWidth));
        at.Top += panelTop;  // Panel1 is a part of the layout, not a window
        MoveControl(button, at);
    }
    TBounds status = StatusBounds(clientWidth);
    status.Top += panelTop;
    MoveControl(lblStatus, status);
}

TBounds TfmMain::StatusBounds(int clientWidth) const {
    return PanelStatusBounds(clientWidth, FScale(ClientWidth), FScale(MainForm::btnClearEKL),
                             FScale(MainForm::btnReadEKL), FScale(MainForm::PanelMargin));
}

std::array<std::pair<HWND, TPanelButton>, 2> TfmMain::PanelButtons() const {
    return {{{btnReadEKL, MainForm::btnReadEKL}, {btnClearEKL, MainForm::btnClearEKL}}};
}

SIZE TfmMain::MinimumSize() const {
    // Never so small that the buttons overlap; the button panel and one line of text.
    std::vector<TPanelButton> stored;
    for (const auto& [button, place] : PanelButtons()) stored.push_back(FScale(place));
    // The margin between the two groups of buttons scaled too.
    const int width =
        PanelMinimumWidth(stored, FScale(ClientWidth)) - MainForm::PanelMargin + FScale(MainForm::PanelMargin);
    const int height = FScale(Panel1Height) + FMemoLineHeight + 2 * FScale(MemoBorder);
    return WindowSizeForClient(width, height, FormStyle, FormExStyle, FScale.Dpi);
}

LRESULT CALLBACK TfmMain::WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* form = reinterpret_cast<TfmMain*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form) return ::DefWindowProcW(window, msg, wParam, lParam);
    return form->HandleMessage(window, msg, wParam, lParam);
}

LRESULT TfmMain::HandleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == btnReadEKLId)
            RunClick([this] { btnReadEKLClick(btnReadEKL); });
        else if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == btnClearEKLId)
            RunClick([this] { btnClearEKLClick(btnClearEKL); });
        else if (LOWORD(wParam) == SaveEKLAsCommand)
            RunClick([this] { SaveEKLAsClick(); });
        else if (LOWORD(wParam) == ArchiveEKLCommand)
            RunClick([this] { ArchiveEKLClick(); });
        else if (LOWORD(wParam) == FindCommand)
            RunClick([this] { FindClick(); });
        else if (LOWORD(wParam) == FindNextCommand || LOWORD(wParam) == FindPreviousCommand)
            RunClick([this, forward = LOWORD(wParam) == FindNextCommand] { FindNext(forward); });
        else if (LOWORD(wParam) == IDOK)
            PressFocusedButton(Handle);
        else if (LOWORD(wParam) == Memo1Id && HIWORD(wParam) == EN_CHANGE && !FInFill)
            FMemoEdited = true;  // the operator's own text: Find searches what the memo shows
        return 0;
    case WM_SIZE:
        Layout(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_DPICHANGED:
        // Moved to a monitor of another DPI, or the setting changed: Windows
        // suggests the window's new bounds.
        Rescale(DpiFromMessage(wParam), reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_GETMINMAXINFO: {
        const SIZE minimum = MinimumSize();
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize = POINT{minimum.cx, minimum.cy};
        return 0;
    }
    case WM_TIMER:
        if (wParam == ReadFillTimer) {
            ReadFillTick();
            return 0;
        }
        if (wParam != FillTimer) break;
        // The fill goes on while no other message waits, one turn at most.
        for (const auto until = std::chrono::steady_clock::now() + FillTurn;;) {
            if (FillSlice()) break;
            if (std::chrono::steady_clock::now() >= until ||
                HIWORD(::GetQueueStatus(QS_INPUT | QS_PAINT | QS_POSTMESSAGE | QS_SENDMESSAGE))) {
                ShowStatus();
                break;
            }
        }
        return 0;
    case WM_ACTIVATE:
        // The focus goes back to the control that had it.
        if (LOWORD(wParam) == WA_INACTIVE) {
            if (HWND focus = ::GetFocus(); focus && ::IsChild(Handle, focus)) FFocus = focus;
        } else if (!HIWORD(wParam)) {
            ::SetFocus(FFocus && ::IsWindow(FFocus) ? FFocus : btnReadEKL);
        }
        return 0;
    case WM_CLOSE:
        // Closing while a click runs (from outside: the window is disabled then)
        // cancels what the click shows and closes the window after it.
        if (FInClick) {
            FCloseAfterClick = true;
            if (HWND popup = ::GetWindow(Handle, GW_ENABLEDPOPUP)) ::PostMessageW(popup, WM_CLOSE, 0, 0);
            return 0;
        }
        break;
    case WM_QUERYENDSESSION:
        // A job's end is waited for: the operator cancels it, or Windows ends
        // the session only when the operator insists.
        return FJobRunning ? FALSE : TRUE;
    case WM_DESTROY:
        // Closing the main window ends the program.
        ::PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        ::SetWindowLongPtrW(Handle, GWLP_USERDATA, 0);
        Handle = btnReadEKL = btnClearEKL = lblStatus = Memo1 = FNextMemo = nullptr;
        return ::DefWindowProcW(window, msg, wParam, lParam);
    }
    return ::DefWindowProcW(window, msg, wParam, lParam);
}

std::u16string MemoText(const TStringList& lines) {
    std::u16string text = JournalText(lines, {.Line = u"\r\n"});
    std::replace(text.begin(), text.end(), u'\0', u'\ufffd');
    return text;
}
