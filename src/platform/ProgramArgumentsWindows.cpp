// The C runtime splits the wide command line by the same rules as the ANSI one
// it gave main; KERNEL32 alone has no splitter (that one lives in SHELL32).
#include <windows.h>

#include "platform/ProgramArguments.h"
#include "platform/WideText.h"

namespace {

struct StartupInfo {
    int NewMode;
};

}  // namespace

extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env, int globbing, StartupInfo* info);

std::vector<std::string> ProgramArguments(int, char**) {
    int count = 0;
    wchar_t** arguments = nullptr;
    wchar_t** environment = nullptr;
    StartupInfo info{0};
    std::vector<std::string> utf8;
    if (__wgetmainargs(&count, &arguments, &environment, 0, &info) != 0 || !arguments) return utf8;
    for (int i = 1; i < count; ++i) utf8.push_back(Utf8FromWide(arguments[i]));
    return utf8;
}
