#include "jobs/JournalFileName.h"

#include <cstdio>

std::string DatedJournalFileName(std::uint8_t ecr, const TLocalTime& t, unsigned n) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d-%02d%02d%02d", t.Year, t.Month, t.Day, t.Hour, t.Minute,
                  t.Second);
    std::string name("ekl-ecr");
    name.append(std::to_string(ecr)).append("-").append(stamp);
    if (n > 1) name.append("-").append(std::to_string(n));
    return name.append(".txt");
}
