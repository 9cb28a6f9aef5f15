// ekl-bench-edit-fill.exe: what each way of handing a long text to a multi-line
// edit control costs, for `make bench-windows`. The control has the main
// window's styles (word wrap, a vertical scroll bar, editable) and font, in a
// shown window; the text is LINES journal lines ("Чек № N  сумма ..."), each
// ended by CR LF. Each way starts from an empty control and ends when the
// control holds the whole text (GetWindowTextLengthW) and has painted:
//
//   settext      WM_SETREDRAW off, one WM_SETTEXT of the whole text, redraw on
//   sethandle    the text in a LocalAlloc'd buffer given with EM_SETHANDLE
//   replacesel   EM_REPLACESEL at the end in pieces of 128 Ki characters,
//                redraw off around each
//   settext-nowrap, settext-ascii, settext-hidden: settext on a control
//                without word wrap (ES_AUTOHSCROLL), on Latin text of the same
//                length, on a control not shown
//
//   ekl-bench-edit-fill.exe LINES [WAY...]   prints "WAY SECONDS" per way
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::wstring JournalText(long lines, bool latin) {
    std::wstring text;
    wchar_t line[96];
    for (long i = 1; i <= lines; ++i) {
        const int n = latin ? std::swprintf(line, 96, L"Chk N %ld  summa %ld.%02ld rub.\r\n", i, i % 977, i % 100)
                            : std::swprintf(line, 96, L"\u0427\u0435\u043a \u2116 %ld  \u0441\u0443\u043c\u043c\u0430 "
                                                      L"%ld.%02ld \u0440\u0443\u0431.\r\n",
                                            i, i % 977, i % 100);
        text.append(line, static_cast<std::size_t>(n));
    }
    return text;
}

void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

double Run(const std::string& way, long lines) {
    const bool nowrap = way == "settext-nowrap", hidden = way == "settext-hidden";
    const std::wstring text = JournalText(lines, way == "settext-ascii");
    HWND form = ::CreateWindowExW(0, L"STATIC", L"edit fill", WS_OVERLAPPEDWINDOW, 0, 0, 415, 341, nullptr, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
    DWORD style = WS_CHILD | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | ES_NOHIDESEL;
    if (nowrap) style |= ES_AUTOHSCROLL | WS_HSCROLL;
    if (!hidden) style |= WS_VISIBLE;
    HWND edit = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", style, 0, 0, 415, 305, form, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
    HFONT font = ::CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, L"Courier New");
    ::SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ::SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
    ::ShowWindow(form, SW_SHOWNORMAL);
    ::UpdateWindow(form);
    Pump();

    const auto start = std::chrono::steady_clock::now();
    if (way == "sethandle") {
        const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        HLOCAL buffer = ::LocalAlloc(LMEM_MOVEABLE, bytes);
        if (!buffer) std::exit(3);
        std::memcpy(::LocalLock(buffer), text.c_str(), bytes);
        ::LocalUnlock(buffer);
        HLOCAL old = reinterpret_cast<HLOCAL>(::SendMessageW(edit, EM_GETHANDLE, 0, 0));
        ::SendMessageW(edit, EM_SETHANDLE, reinterpret_cast<WPARAM>(buffer), 0);
        if (old) ::LocalFree(old);
    } else if (way == "replacesel") {
        constexpr std::size_t Piece = 128 * 1024;
        std::wstring rest = text;
        for (std::size_t at = 0; at < rest.size();) {
            std::size_t end = std::min(rest.size(), at + Piece);
            if (end < rest.size()) end = std::min(rest.size(), rest.find(L'\n', end - 1) + 1);
            const wchar_t after = rest[end];
            rest[end] = L'\0';
            ::SendMessageW(edit, WM_SETREDRAW, FALSE, 0);
            const int length = ::GetWindowTextLengthW(edit);
            ::SendMessageW(edit, EM_SETSEL, length, length);
            ::SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(rest.c_str() + at));
            ::SendMessageW(edit, WM_SETREDRAW, TRUE, 0);
            rest[end] = after;
            at = end;
        }
    } else {
        ::SendMessageW(edit, WM_SETREDRAW, FALSE, 0);
        ::SetWindowTextW(edit, text.c_str());
        ::SendMessageW(edit, WM_SETREDRAW, TRUE, 0);
    }
    ::InvalidateRect(edit, nullptr, TRUE);
    ::UpdateWindow(form);
    Pump();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (::GetWindowTextLengthW(edit) != static_cast<int>(text.size())) {
        std::fprintf(stderr, "%s: the control holds %d of %zu characters\n", way.c_str(), ::GetWindowTextLengthW(edit),
                     text.size());
        std::exit(2);
    }
    ::DestroyWindow(form);
    ::DeleteObject(font);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: ekl-bench-edit-fill.exe LINES [WAY...]\n");
        return 2;
    }
    const long lines = std::strtol(argv[1], nullptr, 10);
    for (int i = 2; i < argc; ++i) std::printf("%s %.3f\n", argv[i], Run(argv[i], lines));
    return 0;
}
