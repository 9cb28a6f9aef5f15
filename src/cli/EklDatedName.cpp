#include "cli/EklDatedName.h"

#include <cstdio>

#include "cli/EklOutputFile.h"
#include "platform/NewFiles.h"

std::string EklDatedFileName(std::uint8_t ecr, const TLocalTime& t, unsigned n) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d-%02d%02d%02d", t.Year, t.Month, t.Day, t.Hour, t.Minute,
                  t.Second);
    std::string name("ekl-ecr");
    name.append(std::to_string(ecr)).append("-").append(stamp);
    if (n > 1) name.append("-").append(std::to_string(n));
    return name.append(".txt");
}

std::string EklClaimDatedFile(const std::string& folder, std::uint8_t ecr, const TLocalTime& time) {
    const bool ends = folder.ends_with('/') || folder.ends_with('\\');
    for (unsigned n = 1; n <= MaxDatedNames; ++n) {
        const std::string path = folder + (ends ? "" : "/") + EklDatedFileName(ecr, time, n);
        try {
            if (CreateNewFile(path)) return path;
        } catch (const EFileError& e) {
            throw EEklOutput(e.Message());
        }
    }
    throw EEklOutput("cannot make a new file in " + folder + ": the " + std::to_string(MaxDatedNames) +
                     " names of this second are taken");
}
