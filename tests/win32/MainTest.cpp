// The Win32 main window in this process under wine: its text area's text and
// the fill that puts a long journal in while the window goes on serving.
#include "win32/Main.h"

#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FakeEcrServer.h"
#include "ModalDriver.h"
#include "platform/WideText.h"
#include "win32/Application.h"
#include "win32/ErrorBox.h"
#include "win32/Settings.h"
#include "window/DisplayText.h"

using namespace std::chrono_literals;

namespace {

// What the window remembered of an earlier test: nothing.
void ForgetSettings() { ::RegDeleteTreeW(HKEY_CURRENT_USER, SettingsKey); }

// The window's end asks the program to end: not a test's.
void DropQuit() {
    MSG quit;
    while (::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ForgetSettings();
        form.Show(SW_SHOWNORMAL);
        TApplication::SetMainForm(form.Handle);
    }
    std::wstring Memo() const {
        std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(form.Memo1)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(::GetWindowTextW(form.Memo1, text.data(), static_cast<int>(text.size()))));
        return text;
    }
    static std::wstring Wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

    TApplication application{::GetModuleHandleW(nullptr)};
    TfmMain form;
};

// The text an edit control would hold for lines: each decoded and followed by
// CR LF, a NUL shown as U+FFFD.
std::u16string MemoText(const TStringList& lines) {
    std::u16string text = JournalText(lines, {.Line = u"\r\n"});
    std::replace(text.begin(), text.end(), u'\0', u'\ufffd');
    return text;
}

TStringList Lines(std::size_t count) {
    TStringList lines;
    for (std::size_t i = 0; i < count; ++i) lines.Add("\xd7\xe5\xea \xb9 " + std::to_string(i));  // Чек № i
    return lines;
}

}  // namespace

TEST_F(MainWindow, Memo1HoldsTheLinesDecodedEachFollowedByCrLfWithNulShownAsReplacement) {
    TStringList lines;
    for (const std::string& line : {std::string("\xd7\xc5\xca"), std::string(), std::string("nul\0byte", 8),
                                    std::string("undefined \x98"), std::string("cr\rlf\n")})
        lines.Add(line);
    form.FillMemo(lines);
    EXPECT_EQ(Memo(), L"\u0427\u0415\u041a\r\n\r\nnul\ufffdbyte\r\nundefined \u0098\r\ncr\u2190lf\u2193\r\n");
    const TStringList none;
    form.FillMemo(none);
    EXPECT_EQ(Memo(), L"");
}

TEST_F(MainWindow, ALongJournalShowsWholeAtOnceFromTheTopAndANewOneReplacesIt) {
    const TStringList lines = Lines(400000);
    ::SetWindowTextW(form.Memo1, L"typed by the operator");
    ::SendMessageW(form.Memo1, EM_SETSEL, 5, 5);
    form.FillMemo(lines);
    EXPECT_EQ(Memo(), Wide(MemoText(lines)));
    EXPECT_EQ(::SendMessageW(form.Memo1, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    DWORD from = 1, to = 1;
    ::SendMessageW(form.Memo1, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, 0u);
    // Every line a row of its own (none is wider than the text area), and the
    // empty one after the last break.
    EXPECT_EQ(::SendMessageW(form.Memo1, EM_GETLINECOUNT, 0, 0), 400001);
    const TStringList few = Lines(3);
    form.FillMemo(few);
    EXPECT_EQ(Memo(), Wide(MemoText(few)));
}

namespace {

// Every child control of window of the class kind ("Button", "Static"), in
// the order of creation, however many it has.
std::vector<HWND> ChildrenOf(HWND window, const wchar_t* kind) {
    std::vector<HWND> found;
    for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[16] = {};
        ::GetClassNameW(child, name, 16);
        if (std::wstring(name) == kind) found.push_back(child);
    }
    return found;
}

// The window made as small as it lets itself be: no two of its buttons
// overlap, nor leave it.
void ExpectButtonsApartAtTheMinimumSize(HWND window) {
    MINMAXINFO limits{};
    ::SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    ASSERT_GT(limits.ptMinTrackSize.x, 0);
    ::SetWindowPos(window, nullptr, 0, 0, limits.ptMinTrackSize.x, limits.ptMinTrackSize.y,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{};
    ::GetClientRect(window, &client);
    std::vector<RECT> buttons;
    for (HWND button : ChildrenOf(window, L"Button")) {
        RECT r{};
        ::GetWindowRect(button, &r);
        ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
        buttons.push_back(r);
    }
    ASSERT_GE(buttons.size(), 2u);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_GE(buttons[i].left, 0) << i;
        EXPECT_LE(buttons[i].right, client.right) << i;
        for (std::size_t j = i + 1; j < buttons.size(); ++j) {
            RECT both{};
            EXPECT_FALSE(::IntersectRect(&both, &buttons[i], &buttons[j])) << i << " and " << j;
        }
    }
}

}  // namespace

TEST_F(MainWindow, AtItsMinimumSizeNoTwoButtonsOverlapNorLeaveTheWindow) { ExpectButtonsApartAtTheMinimumSize(form.Handle); }

TEST_F(MainWindow, EveryButtonIsInThePanelsListWhichIsTheTabOrderBeforeTheMemo) {
    // PanelButtons() lays the buttons out, rescales their font and makes the
    // minimum size: a button left out of it would keep a freed font.
    std::vector<HWND> order;
    for (const auto& [button, place] : form.PanelButtons()) order.push_back(button);
    const std::vector<HWND> buttons = ChildrenOf(form.Handle, L"Button");
    EXPECT_EQ(buttons, order);  // created in the list's order
    order.push_back(form.Memo1);
    order.push_back(order.front());
    // What Tab moves to, as the message loop's IsDialogMessageW takes it.
    for (std::size_t i = 1; i < order.size(); ++i)
        EXPECT_EQ(::GetNextDlgTabItem(form.Handle, order[i - 1], FALSE), order[i]) << i;
}

namespace {

// A control's place in its window's client area.
RECT BoundsIn(HWND window, HWND control) {
    RECT r{};
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

LONG FontHeight(HWND control) {
    LOGFONTW font{};
    ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
    return font.lfHeight;
}

// What Windows sends a window moved to a monitor of dpi: the new DPI and the
// bounds it suggests, here the window's own place at the stored client size
// scaled (the frame as this system draws it).
void MoveToMonitorOf(HWND window, UINT dpi) {
    RECT suggested{0, 0, ::MulDiv(415, dpi, 96), ::MulDiv(341, dpi, 96)};
    ::AdjustWindowRectEx(&suggested, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, TRUE, 0);  // with its menu bar
    ::SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

}  // namespace

TEST_F(MainWindow, OnAMonitorOfAnotherDpiScalesItsLayoutAndFonts) {
    // Every stored pixel count times DPI / 96, rounded; and back at 96 DPI
    // exactly as stored.
    const struct {
        UINT dpi;
        RECT read, clear;
        LONG font, memoFont;
    } cases[] = {
        {144, {500, 467, 613, 505}, {9, 467, 122, 505}, -17, -20},
        {96, {333, 311, 408, 336}, {6, 311, 81, 336}, -11, -13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        MoveToMonitorOf(form.Handle, c.dpi);
        RECT client{};
        ::GetClientRect(form.Handle, &client);
        EXPECT_EQ(client.right, ::MulDiv(415, c.dpi, 96));
        EXPECT_EQ(client.bottom, ::MulDiv(341, c.dpi, 96));
        const RECT read = BoundsIn(form.Handle, form.btnReadEKL), clear = BoundsIn(form.Handle, form.btnClearEKL);
        EXPECT_TRUE(::EqualRect(&read, &c.read)) << read.left << " " << read.top << " " << read.right << " " << read.bottom;
        EXPECT_TRUE(::EqualRect(&clear, &c.clear)) << clear.left << " " << clear.top << " " << clear.right << " " << clear.bottom;
        const RECT memo = BoundsIn(form.Handle, form.Memo1);
        EXPECT_EQ(memo.bottom, client.bottom - ::MulDiv(36, c.dpi, 96));
        // Every button in the status's font of this DPI (one left out would
        // keep the font freed by the change), the memo in its own.
        const auto formFont = ::SendMessageW(form.lblStatus, WM_GETFONT, 0, 0);
        EXPECT_EQ(FontHeight(form.lblStatus), c.font);
        for (HWND button : ChildrenOf(form.Handle, L"Button")) {
            EXPECT_EQ(::SendMessageW(button, WM_GETFONT, 0, 0), formFont) << ::GetDlgCtrlID(button);
            EXPECT_EQ(FontHeight(button), c.font) << ::GetDlgCtrlID(button);
        }
        EXPECT_EQ(FontHeight(form.Memo1), c.memoFont);
        ExpectButtonsApartAtTheMinimumSize(form.Handle);
        // And no wider than they need: the buttons of either edge the scaled
        // margin apart, or a little more in this test process, which is not
        // DPI aware: its windows keep the 96-DPI frame, while the form asks
        // for the frame of its DPI.
        int leftEnd = 0, rightStart = INT_MAX;
        for (const auto& [button, place] : form.PanelButtons()) {
            const RECT r = BoundsIn(form.Handle, button);
            if (place.Anchor == TPanelButton::akLeft) leftEnd = std::max<int>(leftEnd, r.right);
            else rightStart = std::min<int>(rightStart, r.left);
        }
        EXPECT_GE(rightStart - leftEnd, ::MulDiv(6, c.dpi, 96));
        EXPECT_LE(rightStart - leftEnd, ::MulDiv(6, c.dpi, 96) + 4);
        ::SetWindowPos(form.Handle, nullptr, 0, 0, 1000, 800, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

namespace {

// What the clear after the question showed: a progress dialog or a failure box
// (closed at once, so a clear that should not run cannot hang the test).
struct TAfterQuestion {
    static inline bool Answered = false;
    static inline int Shown = 0;
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        if (!Answered) return;
        for (const wchar_t* windowClass : {L"TfmEcrComm", L"#32770"})
            if (HWND window = ::FindWindowW(windowClass, nullptr); window && ::IsWindowVisible(window)) {
                ++Shown;
                ::PostMessageW(window, WM_CLOSE, 0, 0);
            }
    }
};

}  // namespace

TEST_F(MainWindow, ClosingTheWindowDuringTheClearQuestionClearsNothingOnALaterYes) {
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 5, &TAfterQuestion::Tick);
    ModalWatch question(L"#32770", [&](HWND box) {
        // The operator closes the window (the box ignores it), then answers Yes.
        ::PostMessageW(form.Handle, WM_CLOSE, 0, 0);
        ::PostMessageW(::GetDlgItem(box, IDYES), BM_CLICK, 0, 0);
        TAfterQuestion::Answered = true;
    }, 10s);
    ::SendMessageW(form.Handle, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(form.btnClearEKL), BN_CLICKED),
                   reinterpret_cast<LPARAM>(form.btnClearEKL));
    ProcessUntil([] { return false; }, 200ms);
    ::KillTimer(nullptr, timer);
    EXPECT_TRUE(TAfterQuestion::Answered);
    EXPECT_EQ(TAfterQuestion::Shown, 0);
    EXPECT_EQ(form.Handle, nullptr);  // closed after the question
    DropQuit();
}

TEST_F(MainWindow, SessionEndWaitsWhileAJobTalksToTheRegister) {
    // The window's read goes to the default endpoint, 127.0.0.1:4999.
    std::unique_ptr<FakeEcrServer> server;
    try {
        server = std::make_unique<FakeEcrServer>(4999);
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "port 4999 is in use";
    }
    server->Stall();
    server->Run();
    EXPECT_EQ(::SendMessageW(form.Handle, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    LRESULT duringJob = -1;
    ModalWatch dialog(L"TfmEcrComm", [&](HWND window) {
        duringJob = ::SendMessageW(form.Handle, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
        ::PostMessageW(window, WM_CLOSE, 0, 0);  // cancelled by the operator
    }, 10s);
    ::SendMessageW(form.Handle, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(form.btnReadEKL), BN_CLICKED),
                   reinterpret_cast<LPARAM>(form.btnReadEKL));
    EXPECT_EQ(duringJob, FALSE);
    EXPECT_EQ(::SendMessageW(form.Handle, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
}

namespace {

// Samples the window while a read runs and fills: the status may say the read
// is done only while the text area holds every line.
struct TDoneSampler {
    static inline TfmMain* Form = nullptr;
    static inline std::wstring Done;
    static inline int Whole = 0, Early = 0, Showing = 0;
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        const std::wstring status = TextOf(Form->lblStatus);
        if (status.rfind(L"Showing ", 0) == 0) ++Showing;
        if (status == Done && ::GetWindowTextLengthW(Form->Memo1) != Whole) ++Early;
    }
};

}  // namespace

TEST_F(MainWindow, AReadOfManyLinesSaysItIsDoneOnlyWithEveryLineShownAndCtrlEndReachesTheLast) {
    std::unique_ptr<FakeEcrServer> server;
    try {
        server = std::make_unique<FakeEcrServer>(4999);
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "port 4999 is in use";
    }
    const TStringList lines = Lines(40000);  // some 600,000 characters: many slices
    server->Reply(0);
    const std::vector<std::string> items = lines.Items();
    for (std::size_t i = 0; i < items.size(); i += 4) {
        std::string reply = "35;" + std::to_string(i / 4 + 1) + ";";
        for (std::size_t j = i; j < i + 4; ++j) reply += items[j] + ";";
        server->Reply(0, reply);
    }
    server->Reply(0, "35;" + std::to_string(lines.Count() / 4 + 1) + ";00;");
    server->Run();
    ::SetWindowTextW(form.Memo1, L"the last read's text");
    const std::wstring whole = Wide(MemoText(lines));
    TDoneSampler::Form = &form;
    TDoneSampler::Done = L"40,000 lines read";
    TDoneSampler::Whole = static_cast<int>(whole.size());
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 5, &TDoneSampler::Tick);
    ::SendMessageW(form.Handle, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(form.btnReadEKL), BN_CLICKED),
                   reinterpret_cast<LPARAM>(form.btnReadEKL));
    TDoneSampler::Tick(nullptr, 0, 0, 0);
    ::KillTimer(nullptr, timer);
    EXPECT_EQ(TDoneSampler::Early, 0) << "the status said done before the text was there";
    EXPECT_EQ(TextOf(form.lblStatus), L"40,000 lines read");
    EXPECT_EQ(Memo(), whole);
    // Shown from the top, the caret at the start.
    DWORD from = 0, to = 0;
    ::SendMessageW(form.Memo1, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, 0u);
    EXPECT_EQ(::SendMessageW(form.Memo1, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    // Ctrl+End: the caret at the text's end, its last line in view.
    ::SetFocus(form.Memo1);
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    ::SetKeyboardState(keys);
    ::SendMessageW(form.Memo1, WM_KEYDOWN, VK_END, 0);
    keys[VK_CONTROL] = 0;
    ::SetKeyboardState(keys);
    ::SendMessageW(form.Memo1, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, whole.size());
    const auto lastLine = ::SendMessageW(form.Memo1, EM_LINEFROMCHAR, whole.size() - 3, 0);
    const auto firstVisible = ::SendMessageW(form.Memo1, EM_GETFIRSTVISIBLELINE, 0, 0);
    EXPECT_LE(firstVisible, lastLine);
    EXPECT_GT(firstVisible, lastLine - 40);
}

namespace {

// Answers this thread's dialogs as they show: the file dialogs titled
// "Archive EKL" and "Open export" take File and OK, the print dialog is
// cancelled; any other dialog (a message box) has its text recorded and is
// answered No (Yes when Yes is set), or OK when it has no No.
struct TDialogScript {
    static inline std::wstring File;
    static inline std::vector<std::wstring> Boxes;
    static inline std::wstring Button, Folder;  // the save dialog's OK button and the folder it opened in
    static inline HWND Last = nullptr;
    static inline bool Yes = false;
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        HWND dialog = ::FindWindowW(L"#32770", nullptr);
        if (!dialog || dialog == Last || !::IsWindowVisible(dialog) || !::IsWindowEnabled(dialog)) return;
        Last = dialog;
        if (TextOf(dialog) == L"Print") {
            Boxes.push_back(L"(the print dialog)");
            ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDCANCEL)));
            return;
        }
        if (TextOf(dialog) == L"Archive EKL" || TextOf(dialog) == L"Open export") {
            if (TextOf(dialog) == L"Archive EKL") {
                Button = TextOf(::GetDlgItem(dialog, IDOK));
                wchar_t folder[MAX_PATH] = L"";
                ::SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder));
                Folder = folder;
            }
            // The file name box: cmb13 in the Explorer-style dialog, edt1 in the old one.
            for (const int box : {0x47c, 0x480}) ::SetDlgItemTextW(dialog, box, File.c_str());
            ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDOK)));
            return;
        }
        wchar_t text[1024] = L"";
        ::GetDlgItemTextW(dialog, 0xFFFF, text, 1024);
        Boxes.push_back(text);
        const int answer = Yes && ::GetDlgItem(dialog, IDYES) ? IDYES : ::GetDlgItem(dialog, IDNO) ? IDNO : IDOK;
        ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dialog, answer)));
    }
};

}  // namespace

TEST_F(MainWindow, ArchiveNamesACyrillicFileInItsOwnCharactersAndRefusesAFullOneBeforeItAsks) {
    wchar_t temp[MAX_PATH] = L"";
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"readekl-archive-" + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(folder.c_str(), nullptr);
    TDialogScript::File = folder + L"\\\u0436\u0443\u0440\u043d\u0430\u043b.txt";  // журнал.txt
    TDialogScript::Boxes.clear();
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &TDialogScript::Tick);
    // An empty file: the question names it, and No asks nothing of the server.
    ::SendMessageW(form.Handle, WM_COMMAND, CommandId(TWindowCommand::ArchiveEKL), 0);
    ASSERT_EQ(TDialogScript::Boxes.size(), 1u);
    EXPECT_EQ(TDialogScript::Boxes[0], L"Export the EKL of ECR 1 into " + TDialogScript::File + L" and clear it?");
    // The dialog's button says what it starts; it opened in the documents.
    EXPECT_EQ(TDialogScript::Button, L"Archive");
    wchar_t documents[MAX_PATH] = L"";
    ::SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents);
    EXPECT_EQ(TDialogScript::Folder, documents);
    // One with an earlier export: refused, and no question before.
    const HANDLE file = ::CreateFileW(TDialogScript::File.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(file, "yesterday\r\n", 11, &written, nullptr);
    ::CloseHandle(file);
    TDialogScript::Boxes.clear();
    ::SendMessageW(form.Handle, WM_COMMAND, CommandId(TWindowCommand::ArchiveEKL), 0);
    ::KillTimer(nullptr, timer);
    // The second dialog opened in the folder the first one chose.
    EXPECT_EQ(TDialogScript::Folder, folder);
    ASSERT_EQ(TDialogScript::Boxes.size(), 1u);
    EXPECT_EQ(TDialogScript::Boxes[0].rfind(L"Nothing was cleared: refusing to archive into " + TDialogScript::File, 0), 0u)
        << std::string(TDialogScript::Boxes[0].begin(), TDialogScript::Boxes[0].end());
    EXPECT_EQ(TextOf(form.lblStatus), L"Archive failed \u2014 nothing cleared");
    ::DeleteFileW(TDialogScript::File.c_str());
    ::RemoveDirectoryW(folder.c_str());
}

namespace {


}  // namespace

TEST_F(MainWindow, FindSearchesTheLinesReadAndGoesRoundPastTheEnd) {
    const TStringList lines = Lines(40000);  // Чек № 0 .. 39999
    form.FillMemo(lines);
    // The system's Find dialog, in its wide form: a Cyrillic text in either case.
    ::SendMessageW(form.Handle, WM_COMMAND, CommandId(TWindowCommand::Find), 0);
    HWND find = nullptr;
    ASSERT_TRUE(ProcessUntil([&] { return (find = ::FindWindowW(L"#32770", L"Find")) != nullptr; }, 10s));
    TBoxCloser::Find = find;
    TBoxCloser::Boxes.clear();
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &TBoxCloser::Tick);
    const std::wstring what = L"\u0427\u0415\u041a \u2116 39999";  // ЧЕК № 39999
    ::SetDlgItemTextW(find, 0x480, what.c_str());  // edt1, the text to find
    ::SendMessageW(find, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(find, IDOK)));
    ProcessUntil([] { return false; }, 200ms);
    const std::wstring memo = Wide(MemoText(lines));
    const std::size_t place = memo.find(L"\u0427\u0435\u043a \u2116 39999");
    DWORD from = 0, to = 0;
    ::SendMessageW(form.Memo1, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, place);
    EXPECT_EQ(to, place + what.size());
    // In view.
    const auto row = ::SendMessageW(form.Memo1, EM_LINEFROMCHAR, place, 0);
    const auto top = ::SendMessageW(form.Memo1, EM_GETFIRSTVISIBLELINE, 0, 0);
    EXPECT_LE(top, row);
    EXPECT_GT(top, row - 40);
    // F3: no later place, so round from the top, which the strip says.
    ::SendMessageW(form.Handle, WM_COMMAND, CommandId(TWindowCommand::FindNext), 0);
    ::SendMessageW(form.Memo1, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, place);
    EXPECT_EQ(TextOf(form.lblStatus), L"Find: passed the end, went on from the top");
    ::KillTimer(nullptr, timer);
    for (const std::wstring& box : TBoxCloser::Boxes) ADD_FAILURE() << "a box: " << std::string(box.begin(), box.end());
    ::SendMessageW(find, WM_CLOSE, 0, 0);
}

namespace {

// Every dialog and box of this thread as it shows: its title, its text (a
// box's) and its OK button's, then closed with IDCANCEL, so a command that
// shows one cannot hang the test.
struct TShownDialogs {
    struct TShown {
        std::wstring Title, Text, Button;
    };
    static inline std::vector<TShown> Shown;
    static inline std::vector<HWND> Seen;
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        for (HWND dialog = ::FindWindowExW(nullptr, nullptr, L"#32770", nullptr); dialog;
             dialog = ::FindWindowExW(nullptr, dialog, L"#32770", nullptr)) {
            if (!::IsWindowVisible(dialog) || std::find(Seen.begin(), Seen.end(), dialog) != Seen.end()) continue;
            Seen.push_back(dialog);
            wchar_t text[1024] = L"";
            ::GetDlgItemTextW(dialog, 0xFFFF, text, 1024);
            Shown.push_back({TextOf(dialog), text, TextOf(::GetDlgItem(dialog, IDOK))});
            ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDCANCEL)));
        }
    }
    // What shows while run() runs, or after it (a modeless dialog): until
    // something has shown, and a moment more for anything after it.
    template <class F>
    static std::vector<TShown> During(F&& run) {
        Shown.clear();
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 10, &Tick);
        run();
        ProcessUntil([] { return !Shown.empty(); }, std::chrono::seconds(10));
        ProcessUntil([] { return false; }, std::chrono::milliseconds(100));
        ::KillTimer(nullptr, timer);
        return Shown;
    }
};

// A menu entry's text as the menu shows it.
std::wstring EntryText(HMENU menu, UINT position) {
    wchar_t text[256] = L"";
    ::GetMenuStringW(menu, position, text, 256, MF_BYPOSITION);
    return text;
}

// A key as the program's message loop gets it while the modifiers are held:
// the thread's key state says so, and the loop translates it by the main
// form's accelerators.
void PressKey(HWND focus, WORD key, bool ctrl, bool shift) {
    BYTE state[256] = {};
    ::GetKeyboardState(state);
    state[VK_CONTROL] = ctrl ? 0x80 : 0;
    state[VK_SHIFT] = shift ? 0x80 : 0;
    ::SetKeyboardState(state);
    MSG msg{focus, WM_KEYDOWN, key, 1, ::GetMessageTime(), {}};
    HandleMessage(msg);
    state[VK_CONTROL] = state[VK_SHIFT] = 0;
    ::SetKeyboardState(state);
}

}  // namespace

TEST_F(MainWindow, MenuBarHoldsEveryCommandOnceWithItsShortcutAndGreysWhatIsNotBuiltYet) {
    const struct {
        const wchar_t* title;
        std::vector<std::wstring> entries;  // "" a separator
    } expected[] = {
        {L"&File",
         {L"&Open export\u2026\tCtrl+O", L"&Save EKL as\u2026\tCtrl+S", L"A&rchive EKL\u2026\tCtrl+Shift+S",
          L"&Print\u2026\tCtrl+P", L"", L"&Quit\tCtrl+Q"}},
        {L"&Edit",
         {L"&Copy\tCtrl+C", L"Select &All\tCtrl+A", L"", L"&Find\u2026\tCtrl+F", L"Find &Next\tF3",
          L"Find &Previous\tShift+F3"}},
        {L"&Help", {L"&Keyboard shortcuts", L"&About readekl"}},
    };
    HMENU bar = ::GetMenu(form.Handle);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(::GetMenuItemCount(bar), 3);
    std::vector<UINT> ids;
    for (UINT i = 0; i < 3; ++i) {
        EXPECT_EQ(EntryText(bar, i), expected[i].title);
        HMENU menu = ::GetSubMenu(bar, static_cast<int>(i));
        std::vector<std::wstring> entries;
        for (int j = 0; j < ::GetMenuItemCount(menu); ++j) {
            entries.push_back(EntryText(menu, static_cast<UINT>(j)));
            if (const UINT id = ::GetMenuItemID(menu, j); id != 0) ids.push_back(id);
        }
        EXPECT_EQ(entries, expected[i].entries) << i;
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());  // each command once
    EXPECT_EQ(ids.size(), 12u);
    for (const TWindowCommand command : {TWindowCommand::OpenExport, TWindowCommand::SaveEKLAs, TWindowCommand::Print})
        EXPECT_FALSE(::GetMenuState(bar, static_cast<UINT>(CommandId(command)), MF_BYCOMMAND) & MF_GRAYED);
    // The menu bar lies above the client area, which keeps the stored size.
    RECT client{};
    ::GetClientRect(form.Handle, &client);
    EXPECT_EQ(client.right, 415);
    EXPECT_EQ(client.bottom, 341);
}

TEST_F(MainWindow, EachShortcutAndEachMenuEntryRunsItsCommand) {
    TApplication::SetAccelerators(form.Accelerators());
    const struct {
        TWindowCommand command;
        WORD key;
        bool ctrl, shift;
        std::wstring title, text, button;  // of what shows
    } cases[] = {
        {TWindowCommand::SaveEKLAs, 'S', true, false, Wide(ApplicationTitle()),
         L"Nothing read yet: Save writes the lines of the last read.", L""},
        {TWindowCommand::ArchiveEKL, 'S', true, true, L"Archive EKL", L"", L"Archive"},
        {TWindowCommand::Find, 'F', true, false, L"Find", L"Fi&nd what:", L"&Find Next"},
        {TWindowCommand::FindNext, VK_F3, false, false, L"Find", L"Fi&nd what:", L"&Find Next"},  // no text yet: Find asks
        {TWindowCommand::FindPrevious, VK_F3, false, true, L"Find", L"Fi&nd what:", L"&Find Next"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CommandId(c.command));
        for (const bool fromKey : {true, false}) {
            SCOPED_TRACE(fromKey ? "key" : "menu entry");
            const auto shown = TShownDialogs::During([&] {
                if (fromKey) PressKey(form.btnReadEKL, c.key, c.ctrl, c.shift);
                else ::SendMessageW(form.Handle, WM_COMMAND, MAKEWPARAM(CommandId(c.command), 0), 0);
            });
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].Title, c.title);
            EXPECT_EQ(shown[0].Text, c.text);
            if (!c.button.empty()) EXPECT_EQ(shown[0].Button, c.button);
        }
    }
    // Copy and Select All act on the text area, from a button too.
    ::SetWindowTextW(form.Memo1, L"first\r\nsecond");
    PressKey(form.btnReadEKL, 'A', true, false);
    DWORD from = 0, to = 0;
    ::SendMessageW(form.Memo1, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, 13u);
    ::SendMessageW(form.Memo1, EM_SETSEL, 0, 5);
    PressKey(form.btnReadEKL, 'C', true, false);
    ASSERT_TRUE(::OpenClipboard(nullptr));
    const auto* copied = static_cast<const wchar_t*>(::GlobalLock(::GetClipboardData(CF_UNICODETEXT)));
    EXPECT_EQ(std::wstring(copied ? copied : L""), L"first");
    if (copied) ::GlobalUnlock(::GetClipboardData(CF_UNICODETEXT));
    ::CloseClipboard();
    // Help: the shortcuts and the version.
    const auto help = TShownDialogs::During([&] {
        for (const TWindowCommand command : {TWindowCommand::KeyboardShortcuts, TWindowCommand::About})
            ::SendMessageW(form.Handle, WM_COMMAND, MAKEWPARAM(CommandId(command), 0), 0);
    });
    ASSERT_EQ(help.size(), 2u);
    EXPECT_NE(help[0].Text.find(L"Ctrl+Shift+S\tArchive EKL\u2026\r\n"), std::wstring::npos);
    const std::string version = "readekl " READEKL_VERSION;
    EXPECT_EQ(help[1].Text.rfind(std::wstring(version.begin(), version.end()), 0), 0u);
    // Quit (Ctrl+Q) closes the window.
    PressKey(form.btnReadEKL, 'Q', true, false);
    ProcessUntil([&] { return form.Handle == nullptr; }, std::chrono::seconds(5));
    EXPECT_EQ(form.Handle, nullptr);
    DropQuit();
    TApplication::SetAccelerators(nullptr);
}

TEST_F(MainWindow, AResizeRepaintsTheWholeWindow) {
    // Nothing left to paint, then wider: the panel's strip is drawn anew
    // everywhere, not only in the part the resize uncovered.
    ::RedrawWindow(form.Handle, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    ::ValidateRect(form.Handle, nullptr);
    RECT before{};
    ::GetClientRect(form.Handle, &before);
    RECT r{};
    ::GetWindowRect(form.Handle, &r);
    ::SetWindowPos(form.Handle, nullptr, 0, 0, r.right - r.left + 100, r.bottom - r.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT update{};
    ASSERT_TRUE(::GetUpdateRect(form.Handle, &update, FALSE));
    EXPECT_EQ(update.left, 0);
    EXPECT_LT(update.left, before.right);  // the old part too
}

TEST_F(MainWindow, OpensWhereItWasClosedLastAndNeverOffTheScreen) {
    const RECT area = WorkAreaOf(nullptr);
    // The operator moves and sizes it, then closes it.
    const RECT closedAt{area.left + 40, area.top + 50, area.left + 40 + 520, area.top + 50 + 430};
    ::SetWindowPos(form.Handle, nullptr, closedAt.left, closedAt.top, 520, 430, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageW(form.Handle, WM_CLOSE, 0, 0);
    ASSERT_EQ(form.Handle, nullptr);
    DropQuit();
    {
        TfmMain next;
        next.Show(SW_SHOWNORMAL);
        RECT r{};
        ::GetWindowRect(next.Handle, &r);
        EXPECT_TRUE(::EqualRect(&r, &closedAt)) << r.left << " " << r.top << " " << r.right << " " << r.bottom;
        // Closed where no screen is now (a monitor since unplugged).
        ::SetWindowPos(next.Handle, nullptr, area.right + 3000, area.bottom + 3000, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ::SendMessageW(next.Handle, WM_CLOSE, 0, 0);
        DropQuit();
    }
    TfmMain last;
    last.Show(SW_SHOWNORMAL);
    RECT r{}, both{};
    ::GetWindowRect(last.Handle, &r);
    EXPECT_TRUE(::IntersectRect(&both, &r, &area)) << r.left << " " << r.top;
    EXPECT_EQ(r.right - r.left, 520);
}

namespace {

// A file of bytes, made anew.
void WriteBytes(const std::wstring& path, const std::string& bytes) {
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
}

std::string Narrow(const std::wstring& text) { return Utf8FromWide(text); }

}  // namespace

TEST_F(MainWindow, OpenShowsAnExportReadOnlyInEitherCodePageAndClearStillActsOnTheRegister) {
    std::unique_ptr<FakeEcrServer> server;
    try {
        server = std::make_unique<FakeEcrServer>(4999);
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "port 4999 is in use";
    }
    server->Reply(0).Reply(0);  // the clear
    server->Run();
    wchar_t temp[MAX_PATH] = L"";
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"readekl-open-" + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(folder.c_str(), nullptr);
    // Чек № 1 / итого as ekl.exe read -o writes it (UTF-8, CR LF), and as --raw does.
    const std::wstring utf8 = folder + L"\\\u0436\u0443\u0440\u043d\u0430\u043b.txt", raw = folder + L"\\raw.txt";
    WriteBytes(utf8, "\xd0\xa7\xd0\xb5\xd0\xba \xe2\x84\x96 1\r\n\xd0\xb8\xd1\x82\xd0\xbe\xd0\xb3\xd0\xbe\r\n");
    WriteBytes(raw, "\xd7\xe5\xea \xb9 2\r\n\xe8\xf2\xee\xe3\xee\r\n");
    const struct {
        std::wstring file, name, text;
    } cases[] = {
        {utf8, L"\u0436\u0443\u0440\u043d\u0430\u043b.txt", L"\u0427\u0435\u043a \u2116 1\r\n\u0438\u0442\u043e\u0433\u043e\r\n"},
        {raw, L"raw.txt", L"\u0427\u0435\u043a \u2116 2\r\n\u0438\u0442\u043e\u0433\u043e\r\n"},
    };
    TDialogScript::Boxes.clear();
    TDialogScript::Last = nullptr;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &TDialogScript::Tick);
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        TDialogScript::File = c.file;
        ::SendMessageW(form.Handle, WM_COMMAND, CommandId(TWindowCommand::OpenExport), 0);
        EXPECT_EQ(Memo(), c.text);
        EXPECT_NE(::GetWindowLongW(form.Memo1, GWL_STYLE) & ES_READONLY, 0);
        EXPECT_EQ(TextOf(form.Handle), c.name + L" (read-only) \u2014 Read EKL \u2014 ECR 1");
        EXPECT_EQ(Wide(form.State().Status()), L"2 lines opened from " + c.file);
    }
    EXPECT_TRUE(TDialogScript::Boxes.empty()) << Narrow(TDialogScript::Boxes.empty() ? L"" : TDialogScript::Boxes[0]);
    // Find works on it, either case, Cyrillic too.
    ::SendMessageW(form.Handle, WM_COMMAND, CommandId(TWindowCommand::Find), 0);
    HWND find = nullptr;
    ASSERT_TRUE(ProcessUntil([&] { return (find = ::FindWindowW(L"#32770", L"Find")) != nullptr; }, 10s));
    TDialogScript::Last = find;  // left to this test
    ::SetDlgItemTextW(find, 0x480, L"\u0418\u0422\u041e\u0413\u041e");  // ИТОГО
    ::SendMessageW(find, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(find, IDOK)));
    DWORD from = 0, to = 0;
    ProcessUntil([&] {
        ::SendMessageW(form.Memo1, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        return to != from;
    }, 5s);
    EXPECT_EQ(from, cases[1].text.find(L"\u0438\u0442\u043e\u0433\u043e"));
    EXPECT_EQ(to, from + 5);
    ::SendMessageW(find, WM_CLOSE, 0, 0);
    // Clear clears the register, not the file, and says which it is first.
    TDialogScript::Boxes.clear();
    TDialogScript::Yes = true;
    ::SendMessageW(form.Handle, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(form.btnClearEKL), BN_CLICKED),
                   reinterpret_cast<LPARAM>(form.btnClearEKL));
    TDialogScript::Yes = false;
    ASSERT_FALSE(TDialogScript::Boxes.empty());
    EXPECT_EQ(TDialogScript::Boxes[0], L"The text area shows the file " + raw + L", not the EKL of ECR 1. Clear the EKL of ECR 1?");
    ASSERT_TRUE(server->WaitIdle());
    EXPECT_EQ(server->Received(), std::string("\x05\x05\x01\x00\x01\x00\x05\x05\x0b\x00\x01\x00", 12));
    EXPECT_EQ(TextOf(form.lblStatus), L"EKL cleared");
    EXPECT_EQ(Memo(), cases[1].text);
    // Not there, or no export: a box, the text area as it was.
    const std::wstring binary = folder + L"\\binary.bin";
    WriteBytes(binary, std::string("MZ\x90\0\x03\0", 6));
    const std::pair<std::wstring, std::wstring> refused[] = {
        {binary, binary + L" is not an EKL export: it holds a NUL byte, as binary files do."},
        {folder + L"\\missing.txt", L"cannot read " + folder + L"\\missing.txt: "},
        {L"NUL", L"cannot read NUL: not a regular file."},
    };
    for (const auto& [file, message] : refused) {
        SCOPED_TRACE(Narrow(file));
        TDialogScript::Boxes.clear();
        form.OpenExport(Narrow(file));
        ASSERT_EQ(TDialogScript::Boxes.size(), 1u);
        EXPECT_EQ(TDialogScript::Boxes[0].substr(0, message.size()), message) << Narrow(TDialogScript::Boxes[0]);
        EXPECT_EQ(Memo(), cases[1].text);
        EXPECT_EQ(TextOf(form.lblStatus), L"Open failed \u2014 text area unchanged");
    }
    ::KillTimer(nullptr, timer);
    for (const auto& c : cases) ::DeleteFileW(c.file.c_str());
    ::DeleteFileW(binary.c_str());
    ::RemoveDirectoryW(folder.c_str());
}

TEST_F(MainWindow, PrintAsksForAPrinterAndAFailedPrintoutSaysWhichCallFailed) {
    TDialogScript::Boxes.clear();
    TDialogScript::Last = nullptr;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &TDialogScript::Tick);
    ::SendMessageW(form.Handle, WM_COMMAND, CommandId(TWindowCommand::Print), 0);
    ASSERT_EQ(TDialogScript::Boxes.size(), 1u);
    EXPECT_EQ(TDialogScript::Boxes[0], Wide(std::u16string(NothingToPrint)));
    wchar_t temp[MAX_PATH] = L"";
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring file = std::wstring(temp) + L"readekl-print-" + std::to_wstring(::GetCurrentProcessId()) + L".txt";
    std::string journal;
    for (int i = 0; i < 150; ++i) journal += "line " + std::to_string(i) + "\r\n";
    WriteBytes(file, journal);
    form.OpenExport(Narrow(file));
    const std::wstring opened = Wide(form.State().Status());
    // Wine has no printer here (no print system behind it): its print dialog
    // shows all the same (cancelled here: nothing printed), where Windows
    // would fail it with PDERR_NODEFAULTPRN and the box says so.
    TDialogScript::Boxes.clear();
    ::SendMessageW(form.Handle, WM_COMMAND, CommandId(TWindowCommand::Print), 0);
    ::KillTimer(nullptr, timer);
    ASSERT_EQ(TDialogScript::Boxes.size(), 1u);
    EXPECT_TRUE(TDialogScript::Boxes[0] == L"(the print dialog)" ||
                TDialogScript::Boxes[0] == L"No printer is installed: Print needs one (a printer that writes a file will do).")
        << Narrow(TDialogScript::Boxes[0]);
    EXPECT_EQ(Wide(form.State().Status()), opened);
    // A DC that is no printer's: StartDocW fails, the failure names it, and
    // the status says nothing was printed.
    const HDC screen = ::CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(screen, nullptr);
    try {
        form.Print(screen);
        ADD_FAILURE() << "printed on the screen's DC";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Printing failed: StartDocW failed", 0), 0u) << e.what();
    }
    ::DeleteDC(screen);
    EXPECT_EQ(TextOf(form.lblStatus), L"Print failed");
    ::DeleteFileW(file.c_str());
}
