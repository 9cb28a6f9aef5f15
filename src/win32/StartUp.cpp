#include "win32/StartUp.h"

#include <windows.h>

#include <cstdio>

#include "platform/WideText.h"
#include "win32/ErrorBox.h"
#include "win32/FormControls.h"

namespace {

constexpr const char* Help =
    "Usage: readekl [--help | --version]\n"
    "Reads the EKL (electronic journal) of ECR 1 from the ECR Server at 127.0.0.1,\n"
    "port 4999, into a window (\"Read EKL\"), or clears it (\"Clear EKL\", after a\n"
    "question). It takes no other options and reads no settings; ekl.exe does the\n"
    "same jobs from a console.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when the window is closed; 1 when it cannot be made.\n";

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
            Answer(Help);
            return 0;
        }
        if (arg == "--version") {
            Answer("readekl " READEKL_VERSION "\n");
            return 0;
        }
    }
    return std::nullopt;
}
