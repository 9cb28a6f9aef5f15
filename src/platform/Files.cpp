#include "platform/Files.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

EFileError::EFileError(const std::string& what, std::string systemText)
    : Exception(what + ": " + systemText), FSystemText(std::move(systemText)) {}

std::string TempFileName(std::uint64_t seed) {
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t x = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                      (seed << 32) ^ ++counter;
    // splitmix64: one round spreads the bits.
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    x ^= x >> 31;
    std::string name = ".ekl-";
    for (int i = 0; i < 6; ++i, x /= 62) name += Letters[x % 62];
    return name;
}

std::string LockName(std::string_view fileName) {
    // FNV-1a, 64 bits.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : fileName) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    static constexpr char Hex[] = "0123456789abcdef";
    std::string name = "ekl-lock-";
    for (int shift = 60; shift >= 0; shift -= 4) name += Hex[(hash >> shift) & 15];
    return name;
}

bool ReadsBackAs(const TReplacedFile::TPieces& text, const std::function<std::size_t(char*, std::size_t)>& read) {
    char buffer[16384];
    bool same = true;
    text([&](std::string_view piece) {
        // The pieces still come after a difference; they are only not read.
        while (same && !piece.empty()) {
            const std::size_t got = read(buffer, std::min(piece.size(), sizeof buffer));
            same = got != 0 && std::memcmp(buffer, piece.data(), got) == 0;
            piece.remove_prefix(got);
        }
    });
    return same && read(buffer, 1) == 0;
}

std::string ReadOnlyRefusal(const std::string& path) {
    return "refusing to replace " + path +
           ": it is read-only, as an archive leaves its export, whose sales may be in no journal any more; "
           "choose another name";
}
