#include "platform/WindowsNames.h"

#include <array>

namespace {

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool StartsWithPrefix(std::string_view path) {
    return path.size() >= 4 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/') &&
           (path[2] == '?' || path[2] == '.') && (path[3] == '\\' || path[3] == '/');
}

// COMn and LPTn take a digit or one of the superscripts 1, 2 and 3 (UTF-8).
bool IsPortName(std::string_view stem) {
    if (stem.size() < 4) return false;
    const std::string_view word = stem.substr(0, 3);
    if (!SameLetters(word, "com") && !SameLetters(word, "lpt")) return false;
    const std::string_view number = stem.substr(3);
    if (number.size() == 1) return number[0] >= '0' && number[0] <= '9';
    return number == "\xc2\xb9" || number == "\xc2\xb2" || number == "\xc2\xb3";
}

}  // namespace

TWindowsName WindowsNameKind(std::string_view path) {
    if (StartsWithPrefix(path)) return TWindowsName::File;
    const auto slash = path.find_last_of("\\/");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // "C:NUL" is NUL too: a drive's current folder.
    if (slash == std::string_view::npos && name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
    if (SameLetters(name, "nul")) return TWindowsName::Null;
    if (SameLetters(name, "con") || SameLetters(name, "conout$")) return TWindowsName::Console;
    // Windows drops trailing dots and spaces, then reads the part before the
    // first dot or colon, less its trailing spaces, as the device's word.
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
    std::string_view stem = name.substr(0, name.find_first_of(".:"));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    static constexpr std::array<std::string_view, 6> Words = {"con", "prn", "aux", "nul", "conin$", "conout$"};
    for (const std::string_view word : Words)
        if (SameLetters(stem, word)) return TWindowsName::Device;
    return IsPortName(stem) ? TWindowsName::Device : TWindowsName::File;
}

std::string ExtendedLengthPath(std::string_view fullPath) {
    if (fullPath.size() >= 3 && fullPath[1] == ':' && fullPath[2] == '\\')
        return "\\\\?\\" + std::string(fullPath);
    if (fullPath.size() >= 3 && fullPath[0] == '\\' && fullPath[1] == '\\' && fullPath[2] != '?' && fullPath[2] != '.')
        return "\\\\?\\UNC\\" + std::string(fullPath.substr(2));
    return std::string(fullPath);
}

std::size_t ConsoleChunkSize(const char16_t* text, std::size_t size) {
    if (size <= ConsoleChunkUnits) return size;
    std::size_t take = ConsoleChunkUnits;
    // A high surrogate last: its low half goes with it in the next call.
    if (text[take - 1] >= 0xD800 && text[take - 1] <= 0xDBFF) --take;
    return take;
}
