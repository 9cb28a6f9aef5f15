// Memo1 of the Win32 main window in this process under wine, where the
// operator meets it: what it paints, the edits of the keys, the mouse, the
// wheel and the scroll bar, the clipboard and Find over the edited text.
#include "win32/Main.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "ModalDriver.h"
#include "win32/Application.h"
#include "win32/Settings.h"
#include "window/DisplayText.h"
#include "window/FindText.h"

using namespace std::chrono_literals;

namespace {

constexpr int Margin = 2;  // the control's, between its edge and the text

// The WM_COMMAND EN_CHANGE the window gets from Memo1.
struct TChanges {
    static inline int Count = 0;
    static inline WNDPROC Old = nullptr;
    static LRESULT CALLBACK Proc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) ++Count;
        return ::CallWindowProcW(Old, window, msg, wParam, lParam);
    }
};

// The client area of a window as painted now, in COLORREFs.
struct TShot {
    int Width = 0, Height = 0;
    std::vector<COLORREF> Pixels;
    COLORREF At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
    // The pixels of the band of rows y .. y + height.
    std::vector<COLORREF> Band(int y, int height) const {
        return {Pixels.begin() + static_cast<std::ptrdiff_t>(y) * Width,
                Pixels.begin() + static_cast<std::ptrdiff_t>(y + height) * Width};
    }
};

TShot Shoot(HWND window) {
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    RECT client{};
    ::GetClientRect(window, &client);
    TShot shot{client.right, client.bottom, {}};
    HDC dc = ::GetDC(window);
    HDC memory = ::CreateCompatibleDC(dc);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), shot.Width, -shot.Height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, shot.Width, shot.Height, dc, 0, 0, SRCCOPY);
    ::GdiFlush();
    const auto* pixels = static_cast<const DWORD*>(bits);
    for (int i = 0; bits && i < shot.Width * shot.Height; ++i)
        shot.Pixels.push_back(RGB((pixels[i] >> 16) & 0xFF, (pixels[i] >> 8) & 0xFF, pixels[i] & 0xFF));
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(window, dc);
    return shot;
}

TStringList Lines(std::size_t count) {
    TStringList lines;
    for (std::size_t i = 0; i < count; ++i) lines.Add("\xd7\xe5\xea \xb9 " + std::to_string(i));  // Чек № i
    return lines;
}

std::wstring WideOf(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }


// The mouse moved to a point of the screen, as a user moves it, with the
// button flags of MOUSEINPUT: queued as input of the system's.
void MouseInput(POINT at, DWORD flags) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    // Normalized: 65,536 a screen's width or height, rounded up onto the pixel.
    const int width = ::GetSystemMetrics(SM_CXSCREEN), height = ::GetSystemMetrics(SM_CYSCREEN);
    in.mi.dx = (at.x * 65536 + width - 1) / width;
    in.mi.dy = (at.y * 65536 + height - 1) / height;
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | flags;
    EXPECT_EQ(::SendInput(1, &in, sizeof in), 1u);
}

// Ends a drag whose end the system never saw (input lost): a failure, not a
// test hung in the scroll bar's own message loop.
struct TDragGuard {
    static inline DWORD Start = 0;
    static inline bool Stuck = false;
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        if (::GetTickCount() - Start > 10000 && ::GetCapture()) {
            Stuck = true;
            ::ReleaseCapture();
        }
    }
};

class MainWindowMemo : public ::testing::Test {
protected:
    void SetUp() override {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, SettingsKey);
        form.Show(SW_SHOWNORMAL);
        TApplication::SetMainForm(form.Handle);
        TChanges::Count = 0;
        TChanges::Old = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(form.Handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TChanges::Proc)));
        // The cell of the memo's font: one column a character, one row a line.
        HDC dc = ::GetDC(form.Memo1);
        const HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(form.Memo1, WM_GETFONT, 0, 0)));
        TEXTMETRICW metrics{};
        ::GetTextMetricsW(dc, &metrics);
        ::SelectObject(dc, old);
        ::ReleaseDC(form.Memo1, dc);
        cellWidth = metrics.tmAveCharWidth;
        rowHeight = metrics.tmHeight;
        ASSERT_GT(cellWidth, 0);
        ASSERT_GT(rowHeight, 0);
    }
    void TearDown() override {
        if (form.Handle) ::SetWindowLongPtrW(form.Handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TChanges::Old));
    }
    std::wstring Memo() const {
        std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(form.Memo1)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(::GetWindowTextW(form.Memo1, text.data(), static_cast<int>(text.size()))));
        return text;
    }
    std::pair<DWORD, DWORD> Selection() const {
        DWORD from = 0, to = 0;
        ::SendMessageW(form.Memo1, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        return {from, to};
    }
    LRESULT Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::SendMessageW(form.Memo1, msg, wParam, lParam);
    }
    void Char(wchar_t c) const { Send(WM_CHAR, c, 1); }
    // A key while the modifiers are held: the thread's key state says so.
    void Key(WORD key, bool ctrl = false, bool shift = false) const {
        BYTE state[256] = {};
        ::GetKeyboardState(state);
        state[VK_CONTROL] = ctrl ? 0x80 : 0;
        state[VK_SHIFT] = shift ? 0x80 : 0;
        ::SetKeyboardState(state);
        Send(WM_KEYDOWN, key, 1);
        state[VK_CONTROL] = state[VK_SHIFT] = 0;
        ::SetKeyboardState(state);
    }
    int VisibleRows() const {
        RECT client{};
        ::GetClientRect(form.Memo1, &client);
        return client.bottom / rowHeight;
    }
    // The middle of the left half of a cell in view: a click there is before it.
    LPARAM Cell(int row, int column) const {
        return MAKELPARAM(Margin + column * cellWidth + 1, row * rowHeight + rowHeight / 2);
    }
    // The Find dialog's text, then its Find Next, served until done.
    void FindNext(const std::wstring& what, const std::function<bool()>& done) {
        HWND find = ::FindWindowW(L"#32770", L"Find");
        if (!find) {
            ::SendMessageW(form.Handle, WM_COMMAND, CommandId(TWindowCommand::Find), 0);
            ASSERT_TRUE(ProcessUntil([&] { return (find = ::FindWindowW(L"#32770", L"Find")) != nullptr; }, 10s));
        }
        TBoxCloser::Find = find;
        ::SetDlgItemTextW(find, 0x480, what.c_str());  // edt1
        ::SendMessageW(find, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(find, IDOK)));
        EXPECT_TRUE(ProcessUntil(done, 10s)) << "Find of " << std::string(what.begin(), what.end());
    }

    TApplication application{::GetModuleHandleW(nullptr)};
    TfmMain form;
    int cellWidth = 0, rowHeight = 0;
};

}  // namespace

TEST_F(MainWindowMemo, PaintsTheSelectionInHighlightCellsBackgroundPastTheTextAndScrollsItsPixels) {
    TStringList lines;
    for (const char* line : {"alpha beta", "gamma delta", "epsilon"}) lines.Add(line);
    form.FillMemo(lines);
    ::SetFocus(form.btnReadEKL);  // no caret drawn over the cells
    const COLORREF window = ::GetSysColor(COLOR_WINDOW), highlight = ::GetSysColor(COLOR_HIGHLIGHT),
                   face = ::GetSysColor(COLOR_3DFACE);
    ASSERT_NE(window, highlight);
    ASSERT_NE(window, face);
    // "beta" and "gamma" selected: the cells of row 0 from column 6 and of row 1 up to 5.
    Send(EM_SETSEL, 6, 17);
    TShot shot = Shoot(form.Memo1);
    ASSERT_EQ(shot.Pixels.size(), static_cast<std::size_t>(shot.Width) * shot.Height) << "no pixels read";
    const auto highlighted = [&](const TShot& s, int row, int column) {
        for (int y = row * rowHeight; y < (row + 1) * rowHeight; ++y)
            for (int x = Margin + column * cellWidth; x < Margin + (column + 1) * cellWidth; ++x)
                if (s.At(x, y) == highlight) return true;
        return false;
    };
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 14; ++column) {
            const bool selected = (row == 0 && column >= 6 && column < 10) || (row == 1 && column < 5);
            EXPECT_EQ(highlighted(shot, row, column), selected) << "row " << row << ", column " << column;
        }
    // Text drawn: a cell of "alpha" holds more than the background.
    const auto plain = [&](const TShot& s, int y, int height, COLORREF back) {
        const std::vector<COLORREF> band = s.Band(y, height);
        return std::all_of(band.begin(), band.end(), [&](COLORREF c) { return c == back; });
    };
    EXPECT_FALSE(plain(shot, 0, rowHeight, window));
    // The empty line after the last break and below: background only, edge to edge.
    EXPECT_TRUE(plain(shot, 3 * rowHeight, shot.Height - 3 * rowHeight, window));
    // Read-only: the dialog's face, under the text too.
    Send(EM_SETREADONLY, TRUE);
    shot = Shoot(form.Memo1);
    EXPECT_TRUE(plain(shot, 3 * rowHeight, shot.Height - 3 * rowHeight, face));
    EXPECT_EQ(shot.At(0, 2 * rowHeight), face);
    Send(EM_SETREADONLY, FALSE);
    // Scrolled by a row: the top row shows what the second showed.
    const TStringList many = Lines(100);
    form.FillMemo(many);
    const TShot before = Shoot(form.Memo1);
    EXPECT_EQ(Send(EM_LINESCROLL, 0, 1), TRUE);
    EXPECT_EQ(Send(EM_GETFIRSTVISIBLELINE), 1);
    const TShot after = Shoot(form.Memo1);
    EXPECT_NE(before.Band(0, rowHeight), before.Band(rowHeight, rowHeight));  // the lines differ
    EXPECT_EQ(after.Band(0, rowHeight), before.Band(rowHeight, rowHeight));
    EXPECT_EQ(after.Band(rowHeight, rowHeight), before.Band(2 * rowHeight, rowHeight));
}

TEST_F(MainWindowMemo, TheOperatorsEditsOfALongJournalShowInItsTextEachSaysChangedOnceAndFindSeesThem) {
    const TStringList lines = Lines(400000);
    form.FillMemo(lines);
    const std::wstring whole = WideOf(JournalText(lines, {.Line = u"\r\n"}));
    const std::size_t line = whole.find(L"\r\n\u0427\u0435\u043a \u2116 200000\r\n") + 2;
    const std::size_t at = line + 6;  // before the number
    Send(EM_SETSEL, at, at);
    // Typed keys: in the text, one EN_CHANGE each; Ctrl+Z takes them back in one
    // step, again puts them back.
    for (const wchar_t c : std::wstring(L"zebra ")) Char(c);
    std::wstring typed = whole;
    typed.insert(at, L"zebra ");
    EXPECT_EQ(Memo(), typed);
    EXPECT_EQ(TChanges::Count, 6);
    EXPECT_EQ(Selection(), std::make_pair(DWORD(at + 6), DWORD(at + 6)));
    Char(0x1A);
    EXPECT_EQ(Memo(), whole);
    Char(0x1A);
    EXPECT_EQ(Memo(), typed);
    EXPECT_EQ(TChanges::Count, 8);
    // Return splits the line, Backspace at the new line's start joins it back.
    Char(L'\r');
    EXPECT_EQ(Send(EM_GETLINECOUNT), 400002);
    std::wstring split = typed;
    split.insert(at + 6, L"\r\n");
    EXPECT_EQ(Memo(), split);
    EXPECT_EQ(Selection(), std::make_pair(DWORD(at + 8), DWORD(at + 8)));
    Char(0x08);
    EXPECT_EQ(Send(EM_GETLINECOUNT), 400001);
    EXPECT_EQ(Memo(), typed);
    EXPECT_EQ(TChanges::Count, 10);
    // Find: the typed word, in either case.
    TBoxCloser::Boxes.clear();
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &TBoxCloser::Tick);
    Send(EM_SETSEL, 0, 0);
    FindNext(L"ZEBRA", [&] { return Selection().first != 0; });
    EXPECT_EQ(Selection(), std::make_pair(DWORD(at), DWORD(at + 5)));
    // A line deleted (Shift+Down from its start, Delete) is found no more.
    const std::wstring gone = L"\u2116 300000";
    const std::size_t goneLine = typed.find(L"\r\n\u0427\u0435\u043a " + gone + L"\r\n") + 2;
    FindNext(gone, [&] { return Selection().first == goneLine + 4; });
    Send(EM_SETSEL, goneLine, goneLine);
    Key(VK_DOWN, false, true);
    EXPECT_EQ(Selection(), std::make_pair(DWORD(goneLine), DWORD(goneLine + 14)));
    Key(VK_DELETE);
    EXPECT_EQ(Send(EM_GETLINECOUNT), 400000);
    EXPECT_EQ(TChanges::Count, 11);
    std::wstring deleted = typed;
    deleted.erase(goneLine, 14);
    EXPECT_EQ(Memo(), deleted);
    FindNext(gone, [&] { return !TBoxCloser::Boxes.empty(); });
    ::KillTimer(nullptr, timer);
    ASSERT_EQ(TBoxCloser::Boxes.size(), 1u);
    EXPECT_EQ(TBoxCloser::Boxes[0], WideOf(NotFoundText(std::u16string(gone.begin(), gone.end()))));
    ::SendMessageW(TBoxCloser::Find, WM_CLOSE, 0, 0);
}

TEST_F(MainWindowMemo, ReadOnlyRefusesEveryEditOfTheKeysAndTheClipboard) {
    wchar_t temp[MAX_PATH] = L"";
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring file = std::wstring(temp) + L"readekl-memo-" + std::to_wstring(::GetCurrentProcessId()) + L".txt";
    const HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(handle, "first line\r\nsecond\r\n", 20, &written, nullptr);
    ::CloseHandle(handle);
    // Something to paste.
    ASSERT_TRUE(::OpenClipboard(form.Handle));
    ::EmptyClipboard();
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, 4 * sizeof(wchar_t));
    std::wcscpy(static_cast<wchar_t*>(::GlobalLock(memory)), L"abc");
    ::GlobalUnlock(memory);
    ASSERT_NE(::SetClipboardData(CF_UNICODETEXT, memory), nullptr);
    ::CloseClipboard();
    const struct {
        const char* how;
        std::function<void()> make;
    } cases[] = {
        {"EM_SETREADONLY", [&] {
             ::SetWindowTextW(form.Memo1, L"first line\r\nsecond\r\n");
             Send(EM_SETSEL, 3, 3);
             Char(L'k');  // an edit to undo
             Send(EM_SETREADONLY, TRUE);
         }},
        {"Open export", [&] { form.OpenExport(std::string(file.begin(), file.end())); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        c.make();
        ASSERT_NE(::GetWindowLongW(form.Memo1, GWL_STYLE) & ES_READONLY, 0);
        const std::wstring text = Memo();
        Send(EM_SETSEL, 2, 8);
        TChanges::Count = 0;
        for (const wchar_t key : {L'q', L'\r', L'\b', L'\x16', L'\x18', L'\x1A'}) Char(key);
        Key(VK_DELETE);
        Key(VK_DELETE, false, true);
        Key(VK_INSERT, false, true);
        for (const UINT msg : {WM_PASTE, WM_CUT, WM_CLEAR, EM_UNDO, WM_UNDO}) Send(msg);
        EXPECT_EQ(Memo(), text);
        EXPECT_EQ(TChanges::Count, 0);
        EXPECT_EQ(Selection(), std::make_pair(DWORD(2), DWORD(8)));
        Send(EM_SETREADONLY, FALSE);
    }
    ::DeleteFileW(file.c_str());
}

TEST_F(MainWindowMemo, AClickPlacesTheCaretShiftExtendsADoubleClickTakesAWordATripleTheLine) {
    ::SetWindowTextW(form.Memo1, L"alpha beta\r\ngamma delta\r\nepsilon zeta\r\neta");  // lines at 0, 12, 25, 39
    const auto press = [&](UINT msg, LPARAM at, WPARAM keys = 0) { Send(msg, keys | (msg == WM_LBUTTONUP ? 0 : MK_LBUTTON), at); };
    press(WM_LBUTTONDOWN, Cell(1, 2));
    press(WM_LBUTTONUP, Cell(1, 2));
    EXPECT_EQ(Selection(), std::make_pair(DWORD(14), DWORD(14)));
    EXPECT_EQ(::GetFocus(), form.Memo1);
    POINT caret{};
    ASSERT_TRUE(::GetCaretPos(&caret));
    EXPECT_EQ(caret.x, Margin + 2 * cellWidth);
    EXPECT_EQ(caret.y, rowHeight);
    const struct {
        int row, column;
        WPARAM keys;
        DWORD from, to;
    } singleClicks[] = {
        {2, 4, MK_SHIFT, 14, 29},  // Shift: from the caret
        {0, 30, 0, 10, 10},        // past a line's end: its end
        {10, 1, 0, 40, 40},        // below the text: its last line
        {0, 2, MK_SHIFT, 2, 40},
    };
    for (const auto& c : singleClicks) {
        press(WM_LBUTTONDOWN, Cell(c.row, c.column), c.keys);
        press(WM_LBUTTONUP, Cell(c.row, c.column), c.keys);
        EXPECT_EQ(Selection(), std::make_pair(c.from, c.to)) << c.row << ", " << c.column;
    }
    // A drag from a place to another selects between them.
    press(WM_LBUTTONDOWN, Cell(0, 1));
    Send(WM_MOUSEMOVE, MK_LBUTTON, Cell(2, 3));
    press(WM_LBUTTONUP, Cell(2, 3));
    EXPECT_EQ(Selection(), std::make_pair(DWORD(1), DWORD(28)));
    EXPECT_EQ(::GetCapture(), nullptr);
    // Clicks as the system posts them (each with its time), served by
    // GetMessage: a double click on "delta", then a press at once, or after
    // the double-click time.
    const auto clicks = [&](std::initializer_list<UINT> messages, DWORD pause) {
        for (const UINT msg : messages) {
            if (msg == 0) {
                ::Sleep(pause);
                continue;
            }
            ::PostMessageW(form.Memo1, msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, Cell(1, 8));
        }
        ::PostMessageW(form.Memo1, WM_APP, 0, 0);
        MSG msg{};
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
            ::DispatchMessageW(&msg);
            if (msg.message == WM_APP && msg.hwnd == form.Memo1) break;
        }
    };
    clicks({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}, 0);
    EXPECT_EQ(Selection(), std::make_pair(DWORD(18), DWORD(23)));
    // The third press within the double-click time of the second: the line with its CR LF.
    bool tried = false;
    for (int attempt = 0; attempt < 5 && !tried; ++attempt) {
        const DWORD start = ::GetTickCount();
        clicks({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_LBUTTONDOWN}, 0);
        // Posted within the double-click time of each other only when this
        // thread was not held up between the posts.
        if (::GetTickCount() - start >= ::GetDoubleClickTime()) continue;
        tried = true;
        EXPECT_EQ(Selection(), std::make_pair(DWORD(12), DWORD(25)));
        ::PostMessageW(form.Memo1, WM_LBUTTONUP, 0, Cell(1, 8));
    }
    EXPECT_TRUE(tried);
    // Later than that: a click.
    clicks({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, 0, WM_LBUTTONDOWN, WM_LBUTTONUP},
           ::GetDoubleClickTime() + 100);
    EXPECT_EQ(Selection(), std::make_pair(DWORD(20), DWORD(20)));
}

TEST_F(MainWindowMemo, TheWheelScrollsTheSystemsLinesPerNotchAndTheThumbReachesRowsPast65535) {
    const TStringList lines = Lines(400000);
    form.FillMemo(lines);
    UINT perNotch = 0;
    ASSERT_TRUE(::SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &perNotch, 0));
    ASSERT_GT(perNotch, 0u);
    ASSERT_NE(perNotch, WHEEL_PAGESCROLL);
    const int n = static_cast<int>(perNotch);
    const struct {
        short delta;
        int top;
    } notches[] = {{-WHEEL_DELTA, n}, {-WHEEL_DELTA, 2 * n}, {WHEEL_DELTA, n},
                   // Half a notch: the whole rows of it, the rest kept for the next.
                   {-WHEEL_DELTA / 2, n + n / 2}, {-WHEEL_DELTA / 2, 2 * n}, {WHEEL_DELTA * 4, 0}};
    for (const auto& notch : notches) {
        Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(notch.delta)), 0);
        EXPECT_EQ(Send(EM_GETFIRSTVISIBLELINE), notch.top) << notch.delta;
    }
    // The thumb dragged with the mouse, as the system reports a drag: to the
    // track's middle, then past its end (over the arrow below it).
    SCROLLBARINFO bar{};
    bar.cbSize = sizeof bar;
    ASSERT_TRUE(::GetScrollBarInfo(form.Memo1, OBJID_VSCROLL, &bar));
    const int x = (bar.rcScrollBar.left + bar.rcScrollBar.right) / 2;
    const int thumb = bar.rcScrollBar.top + (bar.xyThumbTop + bar.xyThumbBottom) / 2;
    ASSERT_EQ(::WindowFromPoint({x, thumb}), form.Memo1) << "the scroll bar is not on the screen";
    const int rows = static_cast<int>(Send(EM_GETLINECOUNT)), lastTop = rows - VisibleRows();
    const auto drag = [&](int fromY, int toY) {
        MouseInput({x, fromY}, 0);
        MouseInput({x, fromY}, MOUSEEVENTF_LEFTDOWN);
        MouseInput({x, (fromY + toY) / 2}, 0);
        MouseInput({x, toY}, 0);
        MouseInput({x, toY}, MOUSEEVENTF_LEFTUP);
    };
    TDragGuard::Start = ::GetTickCount();
    TDragGuard::Stuck = false;
    const UINT_PTR guard = ::SetTimer(nullptr, 0, 100, &TDragGuard::Tick);
    drag(thumb, (bar.rcScrollBar.top + bar.rcScrollBar.bottom) / 2);  // the track's middle, between its arrows
    ProcessUntil([&] { return Send(EM_GETFIRSTVISIBLELINE) > 65535 && ::GetCapture() == nullptr; }, 10s);
    const auto middle = Send(EM_GETFIRSTVISIBLELINE);
    EXPECT_GT(middle, lastTop / 2 - lastTop / 20);
    EXPECT_LT(middle, lastTop / 2 + lastTop / 20);
    ::GetScrollBarInfo(form.Memo1, OBJID_VSCROLL, &bar);
    drag(bar.rcScrollBar.top + (bar.xyThumbTop + bar.xyThumbBottom) / 2, bar.rcScrollBar.bottom - 2);  // over the lower arrow
    ProcessUntil([&] { return Send(EM_GETFIRSTVISIBLELINE) == lastTop && ::GetCapture() == nullptr; }, 10s);
    ::KillTimer(nullptr, guard);
    EXPECT_FALSE(TDragGuard::Stuck);
    EXPECT_EQ(Send(EM_GETFIRSTVISIBLELINE), lastTop);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_POS;
    ::GetScrollInfo(form.Memo1, SB_VERT, &info);
    EXPECT_EQ(info.nPos, lastTop);
}

TEST_F(MainWindowMemo, ADragPastTheTopGoesOnScrollingWhileTheButtonIsHeld) {
    const TStringList lines = Lines(1000);
    form.FillMemo(lines);
    Send(EM_LINESCROLL, 0, 100);
    POINT from{Margin + 3 * cellWidth + 1, 2 * rowHeight + rowHeight / 2}, above{from.x, -2 * rowHeight};
    ::ClientToScreen(form.Memo1, &from);
    ::ClientToScreen(form.Memo1, &above);
    ASSERT_EQ(::WindowFromPoint(from), form.Memo1) << "the text area is not on the screen";
    TDragGuard::Start = ::GetTickCount();
    TDragGuard::Stuck = false;
    const UINT_PTR guard = ::SetTimer(nullptr, 0, 100, &TDragGuard::Tick);
    MouseInput(from, 0);
    MouseInput(from, MOUSEEVENTF_LEFTDOWN);
    ASSERT_TRUE(ProcessUntil([&] { return ::GetCapture() == form.Memo1; }, 10s));
    EXPECT_EQ(Selection(), std::make_pair(DWORD(Send(EM_LINEINDEX, 102) + 3), DWORD(Send(EM_LINEINDEX, 102) + 3)));
    MouseInput(above, 0);
    EXPECT_TRUE(ProcessUntil([&] { return Send(EM_GETFIRSTVISIBLELINE) <= 95; }, 10s));
    MouseInput(above, MOUSEEVENTF_LEFTUP);
    EXPECT_TRUE(ProcessUntil([&] { return ::GetCapture() == nullptr; }, 10s));
    ::KillTimer(nullptr, guard);
    EXPECT_FALSE(TDragGuard::Stuck);
    // Selected from the press up to the row the view scrolled to, which the
    // release leaves where it is.
    const auto top = Send(EM_GETFIRSTVISIBLELINE);
    const auto [start, end] = Selection();
    EXPECT_EQ(end, static_cast<DWORD>(Send(EM_LINEINDEX, 102) + 3));
    EXPECT_EQ(Send(EM_LINEFROMCHAR, start), top);
    ProcessUntil([] { return false; }, 300ms);
    EXPECT_EQ(Send(EM_GETFIRSTVISIBLELINE), top);
}

TEST_F(MainWindowMemo, ALineWiderThanTheTextAreaWrapsIntoRowsThatClicksKeysAndTheCaretFollow) {
    RECT client{};
    ::GetClientRect(form.Memo1, &client);
    const int columns = (client.right - 2 * Margin) / cellWidth;
    ASSERT_GT(columns, 10);
    std::wstring line;
    for (int i = 0; i < 2 * columns + 5; ++i) line += static_cast<wchar_t>(L'a' + i % 26);  // no space to break at
    ::SetWindowTextW(form.Memo1, (line + L"\r\nnext").c_str());
    EXPECT_EQ(Send(EM_GETLINECOUNT), 4);  // three rows of the line, then "next"
    EXPECT_EQ(Send(EM_LINEINDEX, 1), columns);
    EXPECT_EQ(Send(EM_LINEINDEX, 3), 2 * columns + 7);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, Cell(1, 3));
    Send(WM_LBUTTONUP, 0, Cell(1, 3));
    EXPECT_EQ(Selection(), std::make_pair(DWORD(columns + 3), DWORD(columns + 3)));
    // End: the caret at the row's end, shown there and not at the next row's start.
    Key(VK_END);
    EXPECT_EQ(Selection(), std::make_pair(DWORD(2 * columns), DWORD(2 * columns)));
    POINT caret{};
    ASSERT_TRUE(::GetCaretPos(&caret));
    EXPECT_EQ(caret.x, Margin + columns * cellWidth);
    EXPECT_EQ(caret.y, rowHeight);
    Key(VK_HOME);
    EXPECT_EQ(Selection(), std::make_pair(DWORD(columns), DWORD(columns)));
    Char(L'Z');
    std::wstring typed = line;
    typed.insert(columns, L"Z");
    EXPECT_EQ(Memo(), typed + L"\r\nnext");
    EXPECT_EQ(Send(EM_LINEINDEX, 3), 2 * columns + 8);
}

TEST_F(MainWindowMemo, KeysMoveTheCaretKeepingItsColumnPageAndExtendTheSelection) {
    ::SetWindowTextW(form.Memo1, L"0123456789abcdef\r\nxy\r\n0123456789");  // lines at 0, 18, 22; its end 32
    const struct {
        WORD key;
        bool ctrl, shift;
        DWORD from, to;
    } steps[] = {
        {VK_END, true, false, 32, 32}, {VK_UP, false, false, 20, 20},  // over the short line: its end
        {VK_UP, false, false, 10, 10},  {VK_DOWN, false, false, 20, 20}, {VK_DOWN, false, false, 32, 32},
        {VK_UP, false, true, 20, 32},   {VK_UP, false, true, 10, 32},    {VK_HOME, false, false, 0, 0},
        {VK_DOWN, false, true, 0, 18},  {VK_DOWN, false, true, 0, 22},   {VK_END, true, false, 32, 32},
        {VK_HOME, true, true, 0, 32},
    };
    ::SetFocus(form.Memo1);
    for (const auto& s : steps) {
        Key(s.key, s.ctrl, s.shift);
        EXPECT_EQ(Selection(), std::make_pair(s.from, s.to)) << s.key << (s.ctrl ? " ctrl" : "") << (s.shift ? " shift" : "");
    }
    // The caret shows where it is: the end of the last line.
    Key(VK_END, true);
    POINT caret{};
    ASSERT_TRUE(::GetCaretPos(&caret));
    EXPECT_EQ(caret.x, Margin + 10 * cellWidth);
    EXPECT_EQ(caret.y, 2 * rowHeight);
    // PageDown: the caret and the view a view's rows on; Shift+PageDown extends.
    const TStringList lines = Lines(1000);
    form.FillMemo(lines);
    const int page = VisibleRows();
    ASSERT_GT(page, 2);
    Key(VK_NEXT);
    EXPECT_EQ(Selection().first, static_cast<DWORD>(Send(EM_LINEINDEX, page)));
    EXPECT_EQ(Send(EM_GETFIRSTVISIBLELINE), page);
    Key(VK_NEXT, false, true);
    EXPECT_EQ(Selection(), std::make_pair(DWORD(Send(EM_LINEINDEX, page)), DWORD(Send(EM_LINEINDEX, 2 * page))));
    EXPECT_EQ(Send(EM_GETFIRSTVISIBLELINE), 2 * page);
    Key(VK_PRIOR);
    EXPECT_EQ(Selection().first, static_cast<DWORD>(Send(EM_LINEINDEX, page)));
    EXPECT_EQ(Send(EM_GETFIRSTVISIBLELINE), page);
}

TEST_F(MainWindowMemo, CopyPutsTheSelectionWithItsBreaksOnTheClipboardAndPasteTypesOneWithCrLf) {
    ::SetWindowTextW(form.Memo1, L"one two\r\nthree");
    Send(EM_SETSEL, 4, 12);
    Send(WM_COPY);
    ASSERT_TRUE(::OpenClipboard(form.Handle));
    const HANDLE copied = ::GetClipboardData(CF_UNICODETEXT);
    const auto* units = copied ? static_cast<const wchar_t*>(::GlobalLock(copied)) : nullptr;
    EXPECT_EQ(std::wstring(units ? units : L"(none)"), L"two\r\nthr");
    if (units) ::GlobalUnlock(copied);
    // And a text of two lines to paste.
    ::EmptyClipboard();
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, 5 * sizeof(wchar_t));
    std::wcscpy(static_cast<wchar_t*>(::GlobalLock(memory)), L"A\r\nB");
    ::GlobalUnlock(memory);
    ASSERT_NE(::SetClipboardData(CF_UNICODETEXT, memory), nullptr);
    ::CloseClipboard();
    TChanges::Count = 0;
    Send(EM_SETSEL, 4, 4);
    Send(WM_PASTE);
    EXPECT_EQ(Memo(), L"one A\r\nBtwo\r\nthree");
    EXPECT_EQ(Selection(), std::make_pair(DWORD(8), DWORD(8)));
    EXPECT_EQ(Send(EM_GETLINECOUNT), 3);
    EXPECT_EQ(TChanges::Count, 1);
    // Ctrl+Z: the paste undone in one step.
    Char(0x1A);
    EXPECT_EQ(Memo(), L"one two\r\nthree");
    EXPECT_EQ(TChanges::Count, 2);
}
