#include "win32/StartUp.h"

#include <windows.h>

#include <cstdio>

#include "platform/WideText.h"
#include "win32/ErrorBox.h"
#include "win32/FormControls.h"
#include "window/WindowRules.h"

namespace {

// Writes text where the person who asked sees it.
void Answer(const std::string& text) {
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    bool written = false;
    if (out && out != INVALID_HANDLE_VALUE) {
        written = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
    } else if (::AttachConsole(ATTACH_PARENT_PROCESS)) {
        const std::wstring wide = WideFromUtf8(text);
        DWORD count = 0;
        HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (console != INVALID_HANDLE_VALUE) {
            written = ::WriteConsoleW(console, wide.c_str(), static_cast<DWORD>(wide.size()), &count, nullptr) != 0;
            ::CloseHandle(console);
        }
        ::FreeConsole();
    }
    if (!written)
        ::MessageBoxW(nullptr, WideFromUtf8(text).c_str(), Wide(ApplicationTitle()), MB_ICONINFORMATION | MB_OK);
}

}  // namespace

std::optional<int> StartUp(const std::vector<std::string>& arguments) {
    for (const std::string& arg : arguments) {
        if (arg == "--help" || arg == "-h") {
            Answer(ReadeklHelp("ekl.exe does the\nsame jobs from a console.", "1 when it cannot be made."));
            return 0;
        }
        if (arg == "--version") {
            Answer("readekl " READEKL_VERSION "\n");
            return 0;
        }
    }
    return std::nullopt;
}
