#include "win32/Main.h"

#include <cderr.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <iterator>
#include <vector>

#include "platform/WideText.h"
#include "win32/Application.h"
#include "win32/EcrComm.h"
#include "win32/ErrorBox.h"
#include "win32/JournalPrint.h"
#include "win32/Settings.h"
#include "window/DisplayText.h"
#include "window/FindText.h"
#include "window/HandleExceptions.h"
#include "window/MainForm.h"
#include "window/WindowTexts.h"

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

// Posted to itself when a resize was held at the minimum size: the size is
// set once more, so that a window system that asked for less (wine's X
// window, resized by the X server) is given the size the window kept.
constexpr UINT WM_KEEPMINIMUM = WM_APP + 1;

// A command's entry: its caption, and its shortcut's text after a tab.
std::wstring EntryText(const TWindowCommandInfo& row) {
    std::u16string text(row.Caption);
    if (!row.Keys.Empty()) text += u"\t" + ShortcutText(row.Keys);
    return std::wstring(text.begin(), text.end());
}

// The memo's context menu: the edit's own commands, Copy and Select All being
// the window's, then the commands of window/WindowCommands marked for it,
// which go to the main window as their shortcuts do.
void MemoMenu(HWND memo, LPARAM at) {
    enum : UINT { Undo = 1, Cut, Paste, Delete };
    HMENU menu = ::CreatePopupMenu();
    if (!menu) return;
    DWORD from = 0, to = 0;
    ::SendMessageW(memo, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    const UINT selected = from != to ? MF_ENABLED : MF_GRAYED;
    const auto command = [&](TWindowCommand c, UINT state) {
        ::AppendMenuW(menu, MF_STRING | state, static_cast<UINT_PTR>(CommandId(c)), EntryText(CommandInfo(c)).c_str());
    };
    ::AppendMenuW(menu, ::SendMessageW(memo, EM_CANUNDO, 0, 0) ? MF_ENABLED : MF_GRAYED, Undo, L"&Undo");
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, selected, Cut, L"Cu&t");
    command(TWindowCommand::Copy, selected);
    ::AppendMenuW(menu, ::IsClipboardFormatAvailable(CF_UNICODETEXT) ? MF_ENABLED : MF_GRAYED, Paste, L"&Paste");
    ::AppendMenuW(menu, selected, Delete, L"&Delete");
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    command(TWindowCommand::SelectAll, MF_ENABLED);
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    for (const TWindowCommandInfo& row : WindowCommands)
        if (row.InContextMenu) command(row.Command, MF_ENABLED);
    POINT point{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
    if (at == -1) {  // from the keyboard (Shift+F10, the menu key): at the memo's corner
        point = {0, 0};
        ::ClientToScreen(memo, &point);
    }
    const auto chosen = static_cast<UINT>(
        ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x, point.y, 0, memo, nullptr));
    ::DestroyMenu(menu);
    switch (chosen) {
    case 0: break;  // nothing chosen
    case Undo: ::SendMessageW(memo, EM_UNDO, 0, 0); break;
    case Cut: ::SendMessageW(memo, WM_CUT, 0, 0); break;
    case Paste: ::SendMessageW(memo, WM_PASTE, 0, 0); break;
    case Delete: ::SendMessageW(memo, WM_CLEAR, 0, 0); break;
    default: ::PostMessageW(::GetParent(memo), WM_COMMAND, chosen, 0); break;  // a window's command
    }
}

// The user's documents folder, or empty when the system names none.
std::wstring DocumentsFolder() {
    wchar_t documents[MAX_PATH] = {};
    return SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents)) ? documents
                                                                                                       : L"";
}

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Where a file dialog starts: the folder used last while it is there, else
// the documents, never the folder a Start-menu shortcut starts in (Program
// Files, which a user cannot write).
std::wstring DialogFolder() {
    const std::wstring last = StoredFolder();
    return !last.empty() && IsFolder(last) ? last : DocumentsFolder();
}

// Remembers the folder of the file a dialog chose; offset: where its name starts.
void StoreDialogFolder(const std::wstring& file, std::size_t offset) {
    if (offset == 0 || offset > file.size()) return;
    std::wstring chosen = file.substr(0, offset);
    if (chosen.size() > 3 && (chosen.back() == L'\\' || chosen.back() == L'/')) chosen.pop_back();  // not of a root
    StoreFolder(chosen);
}

// The box for a print dialog that failed with CommDlgExtendedError's code.
std::u16string PrintDialogFailure(DWORD code) {
    const std::string hex = [&] {
        char text[16];
        std::snprintf(text, sizeof text, "0x%04lX", static_cast<unsigned long>(code));
        return std::string(text);
    }();
    if (code == PDERR_NODEFAULTPRN || code == PDERR_NODEVICES)
        return u"No printer is installed: Print needs one (a printer that writes a file will do).";
    return u"The print dialog failed (error " + std::u16string(hex.begin(), hex.end()) + u").";
}

}  // namespace

TfmMain::TfmMain(std::uint8_t ecr) : FState(ecr) {
    RegisterFormClass(ClassName);
    FScale = DpiOf(nullptr);  // the system's, until the window is on its monitor
    MakeFonts();
    const SIZE size =
        WindowSizeForClient(FScale(ClientWidth), FScale(ClientHeight), FormStyle, FormExStyle, FScale.Dpi, true);
    // The menu bar goes with the window (DestroyWindow destroys it), once given to it.
    HMENU menu = MakeMenuBar();
    if (!menu) RaiseLastWindowError("Menu creation");
    Handle = ::CreateWindowExW(FormExStyle, ClassName, Wide(MainTitle(ecr)), FormStyle, CW_USEDEFAULT, CW_USEDEFAULT, size.cx,
                               size.cy, nullptr, menu, TApplication::Instance(), nullptr);
    if (!Handle) {
        const DWORD error = ::GetLastError();
        ::DestroyMenu(menu);
        ::SetLastError(error);
        RaiseLastWindowError("Window creation");
    }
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
    // Word wrap, a vertical scroll bar, editable, Return breaks the line; the
    // selection stays shown while the Find dialog has the focus.
    const TBounds memo = FScale(TBounds{0, 0, ClientWidth, ClientHeight - Panel1Height});
    FMemo = std::make_unique<TMemo>(Handle, Memo1Id, WS_VISIBLE,
                                    RECT{memo.Left, memo.Top, memo.Left + memo.Width, memo.Top + memo.Height});
    Memo1 = FMemo->Handle();
    ::SendMessageW(Memo1, WM_SETFONT, reinterpret_cast<WPARAM>(FMemoFont.get()), FALSE);
    // Virtual keys: 'A' to 'Z' are the letters' own codes, VK_F1 on the function keys.
    std::vector<ACCEL> keys;
    for (const TWindowCommandInfo& row : WindowCommands) {
        if (row.Keys.Empty()) continue;
        keys.push_back({static_cast<BYTE>(FVIRTKEY | (row.Keys.Ctrl ? FCONTROL : 0) | (row.Keys.Shift ? FSHIFT : 0)),
                        static_cast<WORD>(row.Keys.Letter ? row.Keys.Letter : VK_F1 + row.Keys.Function - 1),
                        static_cast<WORD>(CommandId(row.Command))});
    }
    FAccelerators = ::CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size()));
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
    for (HWND control : {Handle, lblStatus}) ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(FFont.get()), TRUE);
    for (const auto& [button, place] : PanelButtons())
        ::SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(FFont.get()), TRUE);
    ::SendMessageW(Memo1, WM_SETFONT, reinterpret_cast<WPARAM>(FMemoFont.get()), TRUE);
    if (HDC dc = ::GetDC(Memo1)) {
        const HGDIOBJ old = ::SelectObject(dc, FMemoFont.get());
        TEXTMETRICW metrics{};
        ::GetTextMetricsW(dc, &metrics);
        FMemoLineHeight = metrics.tmHeight;
        ::SelectObject(dc, old);
        ::ReleaseDC(Memo1, dc);
    }
    ResizeForDpi(Handle, suggested, FScale(ClientWidth), FScale(ClientHeight), FormStyle, FormExStyle, FScale.Dpi, true);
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
    if (std::optional<WINDOWPLACEMENT> placement = StoredPlacement()) {
        // Maximised again if it was, unless asked otherwise.
        if (showCommand == SW_SHOWNORMAL && placement->showCmd == SW_SHOWMAXIMIZED) showCommand = SW_SHOWMAXIMIZED;
        placement->showCmd = static_cast<UINT>(showCommand);
        placement->flags = 0;
        // Windows moves a place off every screen back onto one; so does this,
        // where a system does not.
        const RECT& at = placement->rcNormalPosition;
        if (!::MonitorFromRect(&at, MONITOR_DEFAULTTONULL)) {
            const RECT area = WorkAreaOf(nullptr);
            const LONG width = at.right - at.left, height = at.bottom - at.top;
            placement->rcNormalPosition = {area.left, area.top, area.left + width, area.top + height};
        }
        if (::SetWindowPlacement(Handle, &*placement)) {
            ::SetFocus(btnReadEKL);
            ::UpdateWindow(Handle);
            return;
        }
    }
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

void TfmMain::btnReadEKLClick(HWND) {
    // Memo1 keeps what it shows while the job runs; a failed read leaves it so.
    ShowJobEnd(FState.Read(JobRunner()));
}

TRunUnderDialog TfmMain::JobRunner() {
    return [this](TEcrBaseThread& job, const std::string& caption) { RunJob([&] { RunEcrThread(job, caption); }); };
}

void TfmMain::ShowJobEnd(const TJobEnd& end) {
    if (end.Fill) FillMemo(FState.ShownLines());
    ShowShown();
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
    ShowJobEnd(FState.Clear([this](const std::u16string& question) { return Confirm(question) && !FCloseAfterClick; },
                            JobRunner()));
}

void TfmMain::ShowStatus() {
    if (!lblStatus) return;
    ::SetWindowTextW(lblStatus, Wide(FState.Status()));
}

bool Confirm(const std::u16string& question) {
    return ::MessageBoxW(TApplication::MainForm(), Wide(question), Wide(ApplicationTitle()),
                         MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2) == IDYES;
}

void TfmMain::FindClick() {
    FFind.Show(Handle, CommandId(TWindowCommand::FindNext), CommandId(TWindowCommand::FindPrevious));
}

void TfmMain::RunCommand(TWindowCommand command) {
    switch (command) {
    case TWindowCommand::OpenExport: return OpenExportClick();
    case TWindowCommand::SaveEKLAs: return SaveEKLAsClick();
    case TWindowCommand::ArchiveEKL: return ArchiveEKLClick();
    case TWindowCommand::Print: return PrintClick();
    case TWindowCommand::Quit: ::PostMessageW(Handle, WM_CLOSE, 0, 0); return;
    case TWindowCommand::Copy: ::SendMessageW(Memo1, WM_COPY, 0, 0); return;
    case TWindowCommand::SelectAll: ::SendMessageW(Memo1, EM_SETSEL, 0, -1); return;
    case TWindowCommand::Find: return FindClick();
    case TWindowCommand::FindNext: return FindNext(true);
    case TWindowCommand::FindPrevious: return FindNext(false);
    case TWindowCommand::KeyboardShortcuts: return ShowShortcuts();
    case TWindowCommand::About: return ShowAbout();
    }
}

void TfmMain::ShowShortcuts() {
    // A tab between the keys and the caption: the box's font is not monospaced.
    std::u16string list;
    for (const TWindowCommandInfo& row : WindowCommands)
        if (!row.Keys.Empty()) list += ShortcutText(row.Keys) + u"\t" + PlainCaption(row.Caption) + u"\r\n";
    ::MessageBoxW(Handle, Wide(list), Wide(ApplicationTitle()), MB_ICONINFORMATION | MB_OK);
}

void TfmMain::ShowAbout() {
    ::MessageBoxW(Handle, Wide(AboutText(READEKL_VERSION)), Wide(ApplicationTitle()), MB_ICONINFORMATION | MB_OK);
}

HMENU MakeMenuBar() {
    HMENU bar = ::CreateMenu();
    if (!bar) return nullptr;
    for (const TWindowMenu which : WindowMenus) {
        HMENU menu = ::CreatePopupMenu();
        for (const TWindowCommandInfo& row : WindowCommands) {
            if (row.Menu != which || !menu) continue;
            if (row.GroupStart && ::GetMenuItemCount(menu) > 0) ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(CommandId(row.Command)), EntryText(row).c_str());
        }
        const std::u16string title(MenuTitle(which));
        // Once appended, the drop-down menu goes with the bar.
        if (!menu || !::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(menu),
                                    reinterpret_cast<const wchar_t*>(title.c_str()))) {
            if (menu) ::DestroyMenu(menu);
            ::DestroyMenu(bar);
            return nullptr;
        }
    }
    return bar;
}

void TfmMain::FindNext(bool forward) {
    if (FFind.What.empty()) return FindClick();
    const std::u16string_view what = FFind.What;
    const auto found = FMemo->Find(what, forward);
    if (!found) {
        ::MessageBoxW(FFind.Handle() ? FFind.Handle() : Handle, Wide(NotFoundText(what)), Wide(ApplicationTitle()),
                      MB_ICONINFORMATION | MB_OK);
        return;
    }
    if (found->Wrapped) ::SetWindowTextW(lblStatus, Wide(std::u16string(WrappedText(forward))));
    else ShowStatus();
}

namespace {

// The Archive dialog's hook: its OK button says what it starts. A hook makes
// the system show the Explorer-style dialog of Windows 2000 and later rather
// than the newer one, and keeps it resizable only with OFN_ENABLESIZING.
UINT_PTR CALLBACK ArchiveButtonHook(HWND hook, UINT msg, WPARAM, LPARAM lParam) {
    if (msg == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == CDN_INITDONE)
        ::SendMessageW(::GetParent(hook), CDM_SETCONTROLTEXT, IDOK, reinterpret_cast<LPARAM>(L"Archive"));
    return 0;  // the dialog's own handling goes on
}

// What Save's, Archive's and Open's dialogs share: the owner, the filters
// (pairs of a name and a pattern, the list ended by an empty name), the title,
// a buffer for the longest path the wide calls take that holds the suggested
// name at first, and the folder the dialog starts in. Not copied: the fields
// point into it.
struct TFileDialog {
    std::wstring File = std::wstring(32768, L'\0');
    std::wstring Folder = DialogFolder();
    OPENFILENAMEW Fields{};

    TFileDialog(HWND owner, const wchar_t* filters, const wchar_t* title, std::wstring_view suggested = {}) {
        std::copy(suggested.begin(), suggested.end(), File.begin());
        Fields.lStructSize = sizeof Fields;
        Fields.hwndOwner = owner;
        Fields.lpstrFilter = filters;
        Fields.nFilterIndex = 1;
        Fields.lpstrFile = File.data();
        Fields.nMaxFile = static_cast<DWORD>(File.size());
        Fields.lpstrInitialDir = Folder.empty() ? nullptr : Folder.c_str();
        Fields.lpstrTitle = title;
    }
    TFileDialog(const TFileDialog&) = delete;
    TFileDialog& operator=(const TFileDialog&) = delete;

    // Once the dialog said OK: the file chosen, in UTF-8; its folder is
    // remembered for the next dialog (nFileOffset: where the name starts).
    std::string Chosen() {
        File.resize(std::wcslen(File.c_str()));
        StoreDialogFolder(File, Fields.nFileOffset);
        return Utf8FromWide(File);
    }
};

}  // namespace

std::optional<std::pair<std::string, TJournalEncoding>> TfmMain::AskFile(const wchar_t* title, bool replaces) {
    // Pairs of a name and a pattern, the list ended by an empty name.
    static constexpr wchar_t Filters[] =
        L"EKL in UTF-8 (*.txt)\0*.txt\0EKL in CP1251, as the register sends it (*.txt)\0*.txt\0";
    TFileDialog dialog(Handle, Filters, title, Wide(FState.SuggestedFileName()));
    dialog.Fields.lpstrDefExt = L"txt";
    dialog.Fields.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR |
                          (replaces ? OFN_OVERWRITEPROMPT : OFN_ENABLEHOOK | OFN_ENABLESIZING);
    if (!replaces) dialog.Fields.lpfnHook = &ArchiveButtonHook;
    if (!::GetSaveFileNameW(&dialog.Fields)) return std::nullopt;  // cancelled (or failed: nothing written either way)
    std::string chosen = dialog.Chosen();
    return std::pair{std::move(chosen),
                     dialog.Fields.nFilterIndex == 2 ? TJournalEncoding::Cp1251 : TJournalEncoding::Utf8};
}

void TfmMain::ArchiveEKLClick() {
    // No "replace it?": a file that holds anything is refused, an empty one taken.
    const auto file = AskFile(L"Archive EKL", false);
    if (!file) return;
    const auto& [path, encoding] = *file;
    // Memo1 shows the state's lines again however the archive ends (a failure
    // that leaves it raising too), unless the lines exported take their place.
    struct TShowAgain {
        TfmMain& Form;
        bool Released = false;
        void Now() {
            if (std::exchange(Released, false)) Form.FillMemo(Form.FState.ShownLines());
        }
        ~TShowAgain() { Now(); }
    } again{*this};
    const TRunUnderDialog underDialog = JobRunner();
    const TRunUnderDialog run = [&](TEcrBaseThread& job, const std::string& caption) {
        FMemo->ShowLines(nullptr);
        again.Released = true;
        underDialog(job, caption);
    };
    const TJobEnd end = FState.Archive(path, WideUtf8Text(path), encoding, "\r\n", Confirm, run);
    if (end.Fill) again.Released = false;  // ShowJobEnd shows what was exported
    again.Now();
    ShowJobEnd(end);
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
    // On a worker under the progress dialog: a long journal never freezes the window.
    const TJobBox box = FState.Save(path, WideUtf8Text(path), encoding, "\r\n", JobRunner());
    ShowStatus();
    ShowBox(box);
}

void TfmMain::ShowShown() {
    ::SetWindowTextW(Handle, Wide(FState.Title()));
    ::SendMessageW(Memo1, EM_SETREADONLY, FState.OpenedFile().empty() ? FALSE : TRUE, 0);
}

void TfmMain::OpenExportClick() {
    static constexpr wchar_t Filters[] = L"EKL exports (*.txt)\0*.txt\0All files (*.*)\0*.*\0";
    TFileDialog dialog(Handle, Filters, L"Open export");
    dialog.Fields.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!::GetOpenFileNameW(&dialog.Fields)) return;  // cancelled (or failed: nothing opened either way)
    OpenExport(dialog.Chosen());
}

void TfmMain::OpenExport(const std::string& path) {
    // A long export takes a moment to read; the fill then goes in slices.
    const HCURSOR before = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    const TJobEnd end = FState.Open(path, WideUtf8Text(path));
    ::SetCursor(before);
    ShowJobEnd(end);
}

void TfmMain::PrintClick() {
    if (!FState.HasShownLines()) {
        ::MessageBoxW(Handle, Wide(std::u16string(NothingToPrint)), Wide(ApplicationTitle()),
                      MB_ICONINFORMATION | MB_OK);
        return;
    }
    PRINTDLGW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = Handle;
    // The printer's DC back; no page range or selection to offer; copies left
    // to the driver (the dialog disables them where it has none); no printer
    // is said in the box below, not in one of the dialog's own besides.
    dialog.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION | PD_USEDEVMODECOPIESANDCOLLATE | PD_NOWARNING;
    const BOOL chosen = ::PrintDlgW(&dialog);
    const DWORD error = chosen ? 0 : ::CommDlgExtendedError();
    // The caller frees what the dialog hands back, whatever the answer.
    struct TDialogResults {
        PRINTDLGW& Dialog;
        ~TDialogResults() {
            if (Dialog.hDC) ::DeleteDC(Dialog.hDC);
            if (Dialog.hDevMode) ::GlobalFree(Dialog.hDevMode);
            if (Dialog.hDevNames) ::GlobalFree(Dialog.hDevNames);
        }
    } results{dialog};
    if (!chosen) {
        if (error == 0) return;  // cancelled
        ShowBox({TBoxKind::Error, PrintDialogFailure(error)});
        return;
    }
    if (!dialog.hDC) {
        ShowBox({TBoxKind::Error, PrintDialogFailure(PDERR_CREATEICFAILURE)});
        return;
    }
    Print(dialog.hDC);
}

void TfmMain::Print(HDC dc) {
    try {
        FState.Print([&](const TStringList& lines, const std::u16string& title) { return PrintJournal(dc, lines, title); });
    } catch (...) {
        ShowStatus();
        throw;  // the box says why
    }
    ShowStatus();
}

void TfmMain::FillMemo(const TStringList& lines) {
    FMemo->ShowLines(&lines);
    ShowStatus();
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
    std::vector<TPanelButton> places;
    for (const auto& [button, place] : PanelButtons()) places.push_back(FScale(place));
    return PanelStatusBounds(places, clientWidth, FScale(ClientWidth), FScale(MainForm::PanelMargin));
}

std::vector<std::pair<HWND, TPanelButton>> TfmMain::PanelButtons() const {
    return {{btnReadEKL, MainForm::btnReadEKL}, {btnClearEKL, MainForm::btnClearEKL}};
}

SIZE TfmMain::MinimumSize() const {
    // Never so small that the buttons overlap; the button panel and one line of text.
    std::vector<TPanelButton> stored;
    for (const auto& [button, place] : PanelButtons()) stored.push_back(FScale(place));
    // The margin between the two groups of buttons scaled too.
    const int width =
        PanelMinimumWidth(stored, FScale(ClientWidth)) - MainForm::PanelMargin + FScale(MainForm::PanelMargin);
    const int height = FScale(Panel1Height) + FMemoLineHeight + 2 * FScale(MemoBorder);
    return WindowSizeForClient(width, height, FormStyle, FormExStyle, FScale.Dpi, true);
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
        else if (const int id = LOWORD(wParam);
                 id >= CommandBaseId && id < CommandBaseId + static_cast<int>(std::size(WindowCommands)))
            // A menu entry, its shortcut or the memo's context menu.
            RunClick([this, command = static_cast<TWindowCommand>(id - CommandBaseId)] { RunCommand(command); });
        else if (LOWORD(wParam) == IDOK)
            PressFocusedButton(Handle);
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
    case WM_WINDOWPOSCHANGING: {
        // The minimum holds for every resize, not only the frame's own drag:
        // one made by SetWindowPos, or by the window manager under wine.
        auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        if (!(pos->flags & SWP_NOSIZE) && !::IsIconic(window) && !::IsZoomed(window)) {
            const SIZE minimum = MinimumSize();
            if (pos->cx < minimum.cx || pos->cy < minimum.cy) ::PostMessageW(window, WM_KEEPMINIMUM, 0, 0);
            pos->cx = std::max<int>(pos->cx, minimum.cx);
            pos->cy = std::max<int>(pos->cy, minimum.cy);
        }
        break;  // DefWindowProc's checks too
    }
    case WM_KEEPMINIMUM: {
        RECT r{};
        ::GetWindowRect(window, &r);
        ::SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        return 0;
    }
    case WM_CONTEXTMENU:
        // Memo1 passes its own up.
        if (reinterpret_cast<HWND>(wParam) != Memo1 || !Memo1) break;
        MemoMenu(Memo1, lParam);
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
    case WM_DESTROY: {
        // Closing the main window ends the program; its place is kept for the next start.
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        if (::GetWindowPlacement(window, &placement)) StorePlacement(placement);
        ::PostQuitMessage(0);
        return 0;
    }
    case WM_NCDESTROY:
        ::SetWindowLongPtrW(Handle, GWLP_USERDATA, 0);
        Handle = btnReadEKL = btnClearEKL = lblStatus = Memo1 = nullptr;
        return ::DefWindowProcW(window, msg, wParam, lParam);
    }
    return ::DefWindowProcW(window, msg, wParam, lParam);
}
