#include "cli/EklDatedName.h"

#include "cli/EklOutputFile.h"
#include "jobs/JournalFileName.h"
#include "platform/NewFiles.h"

std::string EklClaimDatedFile(const std::string& folder, std::uint8_t ecr, const TLocalTime& time) {
    const bool ends = folder.ends_with('/') || folder.ends_with('\\');
    for (unsigned n = 1; n <= MaxDatedNames; ++n) {
        const std::string path = folder + (ends ? "" : "/") + DatedJournalFileName(ecr, time, n);
        try {
            if (CreateNewFile(path)) return path;
        } catch (const EFileError& e) {
            throw EEklOutput(e.Message());
        }
    }
    throw EEklOutput("cannot make a new file in " + folder + ": the " + std::to_string(MaxDatedNames) +
                     " names of this second are taken");
}
