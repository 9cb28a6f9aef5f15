// The Win32 main window in this process under wine: its text area's text and
// the fill that puts a long journal in while the window goes on serving.
#include "win32/Main.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FakeEcrServer.h"
#include "ModalDriver.h"
#include "win32/Application.h"

using namespace std::chrono_literals;

namespace {

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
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

TStringList Lines(std::size_t count) {
    TStringList lines;
    for (std::size_t i = 0; i < count; ++i) lines.Add("\xd7\xe5\xea \xb9 " + std::to_string(i));  // Чек № i
    return lines;
}

}  // namespace

TEST(MemoText, LinesDecodedEachFollowedByCrLfWithNulShownAsReplacement) {
    TStringList lines;
    for (const std::string& line : {std::string("\xd7\xc5\xca"), std::string(), std::string("nul\0byte", 8),
                                    std::string("undefined \x98")})
        lines.Add(line);
    EXPECT_EQ(MemoText(lines), u"\u0427\u0415\u041a\r\n\r\nnul\ufffdbyte\r\nundefined \u0098\r\n");
    EXPECT_EQ(MemoText(TStringList()), u"");
}

TEST_F(MainWindow, FillOfALongJournalEndsWithEveryLineAndTheWindowServesMeanwhile) {
    const TStringList lines = Lines(40000);  // some 600,000 characters: several slices
    ::SetWindowTextW(form.Memo1, L"typed by the operator");
    form.FillMemo(lines);
    EXPECT_TRUE(form.Filling());
    // The first slice is in at once, from the journal's first line.
    EXPECT_EQ(Memo().rfind(L"\u0427\u0435\u043a \u2116 0\r\n", 0), 0u);
    int servedWhileFilling = 0;
    ASSERT_TRUE(ProcessUntil([&] {
        servedWhileFilling += form.Filling();
        return !form.Filling();
    }, 120s));
    EXPECT_GT(servedWhileFilling, 1);
    EXPECT_EQ(Memo(), Wide(MemoText(lines)));
    // The view stays at the top.
    EXPECT_EQ(::SendMessageW(form.Memo1, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST_F(MainWindow, NewFillReplacesOneUnderWayAndAnEmptyOneEmptiesTheText) {
    form.FillMemo(Lines(40000));
    ASSERT_TRUE(form.Filling());
    const TStringList few = Lines(3);
    form.FillMemo(few);
    EXPECT_FALSE(form.Filling());
    EXPECT_EQ(Memo(), Wide(MemoText(few)));
    ProcessUntil([] { return false; }, 100ms);
    EXPECT_EQ(Memo(), Wide(MemoText(few)));
    form.FillMemo(TStringList());
    EXPECT_EQ(Memo(), L"");
}

TEST_F(MainWindow, AtItsMinimumSizeNoTwoButtonsOverlapNorLeaveTheWindow) {
    MINMAXINFO limits{};
    ::SendMessageW(form.Handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    ASSERT_GT(limits.ptMinTrackSize.x, 0);
    ::SetWindowPos(form.Handle, nullptr, 0, 0, limits.ptMinTrackSize.x, limits.ptMinTrackSize.y,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{};
    ::GetClientRect(form.Handle, &client);
    // Every button of the window, however many it has, in client coordinates.
    std::vector<RECT> buttons;
    for (HWND child = ::GetWindow(form.Handle, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t kind[16] = {};
        ::GetClassNameW(child, kind, 16);
        if (std::wstring(kind) != L"Button") continue;
        RECT r{};
        ::GetWindowRect(child, &r);
        ::MapWindowPoints(nullptr, form.Handle, reinterpret_cast<POINT*>(&r), 2);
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
    ::AdjustWindowRectEx(&suggested, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, FALSE, 0);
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
        EXPECT_EQ(FontHeight(form.btnReadEKL), c.font);
        EXPECT_EQ(FontHeight(form.btnClearEKL), c.font);
        EXPECT_EQ(FontHeight(form.Memo1), c.memoFont);
        // At its smallest, the two buttons apart by the scaled margins: 6 + 75 +
        // 6 + 75 + 7 stored pixels, or a little more in this test process,
        // which is not DPI aware: its windows keep the 96-DPI frame, while the
        // form asks for the frame of its DPI.
        MINMAXINFO limits{};
        ::SendMessageW(form.Handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
        ::SetWindowPos(form.Handle, nullptr, 0, 0, limits.ptMinTrackSize.x, limits.ptMinTrackSize.y,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        ::GetClientRect(form.Handle, &client);
        EXPECT_GE(client.right, ::MulDiv(169, c.dpi, 96));
        EXPECT_LE(client.right, ::MulDiv(169, c.dpi, 96) + 4);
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
    // The window's end asked the program to end: not this test's.
    MSG quit;
    while (::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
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
    ASSERT_TRUE(ProcessUntil([&] { return !form.Filling(); }, 120s));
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

// Answers this thread's dialogs as they show: the save dialog titled "Archive
// EKL" takes File and OK; any other dialog (a message box) has its text
// recorded and is answered No, or OK when it has no No.
struct TDialogScript {
    static inline std::wstring File;
    static inline std::vector<std::wstring> Boxes;
    static inline HWND Last = nullptr;
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        HWND dialog = ::FindWindowW(L"#32770", nullptr);
        if (!dialog || dialog == Last || !::IsWindowVisible(dialog) || !::IsWindowEnabled(dialog)) return;
        Last = dialog;
        if (TextOf(dialog) == L"Archive EKL") {
            // The file name box: cmb13 in the Explorer-style dialog, edt1 in the old one.
            for (const int box : {0x47c, 0x480}) ::SetDlgItemTextW(dialog, box, File.c_str());
            ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDOK)));
            return;
        }
        wchar_t text[1024] = L"";
        ::GetDlgItemTextW(dialog, 0xFFFF, text, 1024);
        Boxes.push_back(text);
        const int answer = ::GetDlgItem(dialog, IDNO) ? IDNO : IDOK;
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
    ::SendMessageW(form.Handle, WM_COMMAND, ArchiveEKLCommand, 0);
    ASSERT_EQ(TDialogScript::Boxes.size(), 1u);
    EXPECT_EQ(TDialogScript::Boxes[0], L"Export the EKL of ECR 1 into " + TDialogScript::File + L" and clear it?");
    // One with an earlier export: refused, and no question before.
    const HANDLE file = ::CreateFileW(TDialogScript::File.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(file, "yesterday\r\n", 11, &written, nullptr);
    ::CloseHandle(file);
    TDialogScript::Boxes.clear();
    ::SendMessageW(form.Handle, WM_COMMAND, ArchiveEKLCommand, 0);
    ::KillTimer(nullptr, timer);
    ASSERT_EQ(TDialogScript::Boxes.size(), 1u);
    EXPECT_EQ(TDialogScript::Boxes[0].rfind(L"Nothing was cleared: refusing to archive into " + TDialogScript::File, 0), 0u)
        << std::string(TDialogScript::Boxes[0].begin(), TDialogScript::Boxes[0].end());
    EXPECT_EQ(TextOf(form.lblStatus), L"Archive failed \u2014 nothing cleared");
    ::DeleteFileW(TDialogScript::File.c_str());
    ::RemoveDirectoryW(folder.c_str());
}

namespace {

// Closes any message box over the Find dialog (OK), recording its text, so a
// Find that fails cannot hang the test.
struct TBoxCloser {
    static inline HWND Find = nullptr;
    static inline std::vector<std::wstring> Boxes;
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        for (HWND box = ::FindWindowExW(nullptr, nullptr, L"#32770", nullptr); box;
             box = ::FindWindowExW(nullptr, box, L"#32770", nullptr)) {
            if (box == Find || !::IsWindowVisible(box)) continue;
            wchar_t text[512] = L"";
            ::GetDlgItemTextW(box, 0xFFFF, text, 512);
            Boxes.push_back(text);
            ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(box, IDOK)));
        }
    }
};

}  // namespace

TEST_F(MainWindow, FindSearchesTheLinesReadEvenWhileTheFillPutsThemInAndGoesRoundPastTheEnd) {
    const TStringList lines = Lines(40000);  // Чек № 0 .. 39999: several slices
    form.FillMemo(lines);
    ASSERT_TRUE(form.Filling());
    EXPECT_EQ(TextOf(form.lblStatus).rfind(L"Showing ", 0), 0u);
    // The system's Find dialog, in its wide form: a Cyrillic text in either case.
    ::SendMessageW(form.Handle, WM_COMMAND, FindCommand, 0);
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
    // Found past the part then shown: the rest is in, and the text is the journal's.
    EXPECT_FALSE(form.Filling());
    EXPECT_EQ(Memo(), memo);
    // F3: no later place, so round from the top, which the strip says.
    ::SendMessageW(form.Handle, WM_COMMAND, FindNextCommand, 0);
    ::SendMessageW(form.Memo1, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, place);
    EXPECT_EQ(TextOf(form.lblStatus), L"Find: passed the end, went on from the top");
    ::KillTimer(nullptr, timer);
    for (const std::wstring& box : TBoxCloser::Boxes) ADD_FAILURE() << "a box: " << std::string(box.begin(), box.end());
    ::SendMessageW(find, WM_CLOSE, 0, 0);
}
