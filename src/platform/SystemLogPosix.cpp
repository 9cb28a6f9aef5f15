// The journal on Linux: JOURNAL_STREAM against fstat of stderr.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/SystemLog.h"

bool StderrIsJournal() {
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (!stream) return false;
    struct stat st{};
    if (::fstat(2, &st) != 0) return false;
    // A child of the service inherits the variable with another stderr: the
    // numbers must be stderr's own.
    return std::string(stream) == std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
                                      std::to_string(static_cast<unsigned long long>(st.st_ino));
}

bool ReportToSystemLog(bool, std::string_view) noexcept { return true; }
