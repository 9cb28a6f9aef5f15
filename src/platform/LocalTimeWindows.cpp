// Local time on Windows: the UTC moment as a FILETIME, turned into the local
// time of the system's time zone (with its daylight saving rule for that date)
// by SystemTimeToTzSpecificLocalTime; the offset is the difference of the two.
#include <windows.h>

#include <cstdint>

#include "platform/LocalTime.h"

namespace {

// 100 ns intervals between 1601-01-01 (FILETIME's start) and 1970-01-01.
constexpr std::int64_t UnixEpochIn100ns = 116444736000000000LL;

std::int64_t Ticks(const FILETIME& time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

}  // namespace

TLocalTime LocalTimeOf(std::chrono::system_clock::time_point moment) {
    const std::int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(moment.time_since_epoch()).count();
    const std::uint64_t ticks = static_cast<std::uint64_t>(seconds * 10000000LL + UnixEpochIn100ns);
    FILETIME utcFile{static_cast<DWORD>(ticks & 0xffffffffu), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME utc{}, local{};
    FILETIME localFile{};
    if (!::FileTimeToSystemTime(&utcFile, &utc) || !::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) ||
        !::SystemTimeToFileTime(&local, &localFile))
        local = utc, localFile = utcFile;  // no time zone to be had: UTC, said so by its offset 0
    const auto offset = static_cast<int>((Ticks(localFile) - Ticks(utcFile)) / (60 * 10000000LL));
    return {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond, offset};
}
