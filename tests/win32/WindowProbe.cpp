// window_probe.exe: looks at the windows of another program from the outside,
// as the window tests need: what a window or control shows (WM_GETTEXT, as
// UTF-8 on stdout), where a control is, which control has the focus, and how
// soon the window's thread answers. It never presses anything: the tests give
// their input through the X server, as a person would.
//
//   window_probe text WINDOW [CONTROL]     the text
//   window_probe length WINDOW [CONTROL]   the text's length in UTF-16 units
//   window_probe bounds WINDOW [CONTROL]   left top width height of the control
//                                          in the window's client area, or the
//                                          window's client size
//   window_probe focus WINDOW              the focused control: CLASS TEXT
//   window_probe fill WINDOW CONTROL LENGTH SECONDS
//                                          waits until the control's text has
//                                          LENGTH units, asking the window's
//                                          thread every 20 ms meanwhile; prints
//                                          "filled MS answer-at-most MS"
//   window_probe gone WINDOW SECONDS     waits until no window of that class is
//                                          shown; prints when, in milliseconds
//                                          since 1970 (the clock the tests share)
//   window_probe version FILE              the file version of a program
// WINDOW is a window class (the first visible top-level window of it); CONTROL
// is CLASS:N (the N-th child of that class, from 0) or #ID (the control id).
// Exit status 0, 1 when the window or control is missing or a wait ran out, 2
// for a bad command line.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/WideText.h"

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& text, int status = 1) {
    std::fprintf(stderr, "window_probe: %s\n", text.c_str());
    std::exit(status);
}

void Write(const std::string& text) {
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

HWND TopWindow(const std::wstring& windowClass) {
    struct Search {
        const std::wstring* Class;
        HWND Found = nullptr;
    } search{&windowClass};
    ::EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto* s = reinterpret_cast<Search*>(context);
            wchar_t name[256];
            if (::IsWindowVisible(window) && ::GetClassNameW(window, name, 256) && *s->Class == name) {
                s->Found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

HWND Control(HWND window, const std::string& selector) {
    if (selector.empty()) return window;
    if (selector[0] == '#') return ::GetDlgItem(window, std::atoi(selector.c_str() + 1));
    const auto colon = selector.find(':');
    if (colon == std::string::npos) Fail("CONTROL is CLASS:N or #ID", 2);
    struct Search {
        std::wstring Class;
        int Left;
        HWND Found = nullptr;
    } search{WideFromUtf8(selector.substr(0, colon)), std::atoi(selector.c_str() + colon + 1)};
    ::EnumChildWindows(
        window,
        [](HWND child, LPARAM context) -> BOOL {
            auto* s = reinterpret_cast<Search*>(context);
            wchar_t name[256];
            if (::GetClassNameW(child, name, 256) && _wcsicmp(s->Class.c_str(), name) == 0 && s->Left-- == 0) {
                s->Found = child;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

std::wstring Text(HWND window) {
    const LRESULT length = ::SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1);
    const LRESULT got = ::SendMessageW(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    return std::wstring(buffer.data(), static_cast<std::size_t>(got));
}

std::string ClassOf(HWND window) {
    wchar_t name[256] = L"";
    ::GetClassNameW(window, name, 256);
    return Utf8FromWide(name);
}

// How long the window's thread takes to answer a message, at most bound.
std::chrono::milliseconds Answer(HWND window, std::chrono::milliseconds bound) {
    const auto start = Clock::now();
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, static_cast<UINT>(bound.count()), &result);
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

long long MillisecondsSince1970() {
    FILETIME now{};
    ::GetSystemTimePreciseAsFileTime(&now);
    const unsigned long long ticks = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return static_cast<long long>(ticks / 10000 - 11644473600000ULL);  // 100 ns ticks since 1601
}

std::string FileVersion(const std::wstring& file) {
    DWORD ignored = 0;
    std::vector<char> data(::GetFileVersionInfoSizeW(file.c_str(), &ignored));
    if (data.empty() || !::GetFileVersionInfoW(file.c_str(), 0, static_cast<DWORD>(data.size()), data.data()))
        Fail("no version resource");
    VS_FIXEDFILEINFO* info = nullptr;
    UINT size = 0;
    if (!::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &size) || !info) Fail("no version");
    return std::to_string(HIWORD(info->dwFileVersionMS)) + "." + std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(info->dwFileVersionLS));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) Fail("usage: window_probe text|length|bounds|scroll|selline|focus|fill|gone|version WINDOW [...]", 2);
    const std::string command = argv[1];
    if (command == "version") {
        Write(FileVersion(WideFromUtf8(argv[2])) + "\n");
        return 0;
    }
    if (command == "gone") {
        if (argc != 4) Fail("usage: window_probe gone WINDOW SECONDS", 2);
        const auto until = Clock::now() + std::chrono::seconds(std::atoi(argv[3]));
        while (TopWindow(WideFromUtf8(argv[2]))) {
            if (Clock::now() > until) Fail(std::string("a window of class ") + argv[2] + " is still shown");
            ::Sleep(1);
        }
        Write(std::to_string(MillisecondsSince1970()) + "\n");
        return 0;
    }
    HWND window = TopWindow(WideFromUtf8(argv[2]));
    if (!window) Fail(std::string("no window of class ") + argv[2]);
    HWND control = Control(window, argc > 3 ? argv[3] : "");
    if (!control) Fail(std::string("no control ") + argv[3]);

    if (command == "text") {
        Write(Utf8FromWide(Text(control)));
    } else if (command == "length") {
        Write(std::to_string(::SendMessageW(control, WM_GETTEXTLENGTH, 0, 0)) + "\n");
    } else if (command == "bounds") {
        RECT rect{};
        if (control == window) {
            ::GetClientRect(window, &rect);
        } else {
            ::GetWindowRect(control, &rect);
            ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
        }
        Write(std::to_string(rect.left) + " " + std::to_string(rect.top) + " " + std::to_string(rect.right - rect.left) +
              " " + std::to_string(rect.bottom - rect.top) + "\n");
    } else if (command == "scroll") {
        // Whether the control has a vertical scroll bar, and how many lines its
        // text has against how many the view shows.
        const auto style = static_cast<DWORD>(::GetWindowLongW(control, GWL_STYLE));
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE;
        const bool known = ::GetScrollInfo(control, SB_VERT, &info) != 0;
        Write(std::string("vscroll ") + ((style & WS_VSCROLL) ? "1" : "0") + " lines " +
              std::to_string(::SendMessageW(control, EM_GETLINECOUNT, 0, 0)) +
              (known ? " max " + std::to_string(info.nMax) + " page " + std::to_string(info.nPage) : "") + "\n");
    } else if (command == "selline") {
        // The line of an edit's selection and its first visible line.
        Write(std::to_string(::SendMessageW(control, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0)) + " " +
              std::to_string(::SendMessageW(control, EM_GETFIRSTVISIBLELINE, 0, 0)) + "\n");
    } else if (command == "focus") {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info) || !info.hwndFocus)
            Fail("no focus");
        Write(ClassOf(info.hwndFocus) + " " + Utf8FromWide(Text(info.hwndFocus)) + "\n");
    } else if (command == "fill") {
        if (argc != 6) Fail("usage: window_probe fill WINDOW CONTROL LENGTH SECONDS", 2);
        const LRESULT wanted = std::atoll(argv[4]);
        const auto start = Clock::now();
        const auto until = start + std::chrono::seconds(std::atoi(argv[5]));
        std::chrono::milliseconds slowest{0};
        // Looked up again each time: the window may put another text area in
        // the place of the one it showed (a read fills a hidden one).
        for (; ::SendMessageW(control, WM_GETTEXTLENGTH, 0, 0) != wanted; control = Control(window, argv[3])) {
            if (Clock::now() > until) Fail("the text did not reach its length");
            slowest = std::max(slowest, Answer(window, std::chrono::seconds(60)));
            ::Sleep(20);
        }
        const auto filled = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        Write("filled " + std::to_string(filled.count()) + " answer-at-most " + std::to_string(slowest.count()) + "\n");
    } else {
        Fail("unknown command " + command, 2);
    }
    return 0;
}
