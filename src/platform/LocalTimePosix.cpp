// Local time on Linux: localtime_r, which reads TZ and /etc/localtime.
#include <time.h>

#include "platform/LocalTime.h"

TLocalTime LocalTimeOf(std::chrono::system_clock::time_point moment) {
    const time_t seconds = std::chrono::system_clock::to_time_t(moment);
    struct tm local{};
    ::localtime_r(&seconds, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
            local.tm_min,         local.tm_sec,     static_cast<int>(local.tm_gmtoff / 60)};
}
