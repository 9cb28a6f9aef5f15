#include <windows.h>

#include "platform/SystemErrorText.h"
#include "platform/WideText.h"

namespace {

// The system's text in language, or 0 characters when it has none there.
DWORD Describe(std::uint32_t code, DWORD language, wchar_t (&buffer)[1024]) {
    return ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                            language, buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
}

}  // namespace

std::string SystemErrorText(std::uint32_t code) {
    wchar_t buffer[1024] = {};
    DWORD size = Describe(code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), buffer);
    // 0: the system's own search, from the neutral language to the user's.
    if (size == 0) size = Describe(code, 0, buffer);
    while (size > 0 && (buffer[size - 1] == L'\r' || buffer[size - 1] == L'\n' || buffer[size - 1] == L' ')) --size;
    return Utf8FromWide(std::wstring_view(buffer, size));
}
