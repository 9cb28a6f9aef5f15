#include "win32/StartUp.h"

#include <windows.h>

#include <cstdio>

#include "platform/WideText.h"
#include "win32/ErrorBox.h"
#include "win32/FormControls.h"
#include "window/ReadeklCommandLine.h"

namespace {

// Writes text where the person who asked sees it: the standard output, or for
// a refusal the standard error.
void Answer(const std::string& text, bool refusal = false) {
    HANDLE out = ::GetStdHandle(refusal ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    std::FILE* stream = refusal ? stderr : stdout;
    bool written = false;
    if (out && out != INVALID_HANDLE_VALUE) {
        written = std::fputs(text.c_str(), stream) >= 0 && std::fflush(stream) == 0;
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
        ::MessageBoxW(nullptr, WideFromUtf8(text).c_str(), Wide(ApplicationTitle()),
                      (refusal ? MB_ICONERROR : MB_ICONINFORMATION) | MB_OK);
}

}  // namespace

std::optional<int> StartUp(const std::vector<std::string>& arguments, TReadeklArguments* parsed) {
    TReadeklArguments given;
    try {
        given = ParseReadeklArguments(arguments);
    } catch (const EReadeklUsage& e) {
        Answer("readekl: " + e.Message() + "\n" + std::string(ReadeklUsageLine), true);
        return 2;
    }
    if (given.Help) {
        Answer(ReadeklHelp("ekl.exe does the\nsame jobs from a console.", "1 when it cannot be made"));
        return 0;
    }
    if (given.Version) {
        Answer("readekl " READEKL_VERSION "\n");
        return 0;
    }
    if (parsed) *parsed = given;
    return std::nullopt;
}
