// Many nights of ekl archive against a simulator that misbehaves in a new way
// each night (sales during the archive, lost or failed replies, a failed or
// dropped clear, either end of the journal): no sale is ever in neither the
// register nor a night's file, but for the one window only the server could
// close (a sale made after the answer to the last request before the clear).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "EklScripts.h"

using namespace std::chrono_literals;

namespace {

std::set<std::string> LinesOf(const std::string& text) {
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.insert(line);
    return lines;
}

// What the simulator's log says of connection 1 (the archive): how often the
// journal grew, how often of that after the last data reply before the clear,
// and whether a clear came.
struct TArchiveLog {
    int Grew = 0, GrewBeforeClear = 0;
    bool Cleared = false;
};

TArchiveLog ArchiveLog(const std::string& log) {
    TArchiveLog seen;
    int sinceData = 0;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with("connection 1: ")) continue;
        if (line.find("journal grew") != std::string::npos) {
            ++seen.Grew;
            ++sinceData;
        } else if (line.find("reply") != std::string::npos && line.find(" CMD 4 ") != std::string::npos) {
            sinceData = 0;
        } else if (line.find("request") != std::string::npos && line.find(" CMD 11 ") != std::string::npos) {
            seen.Cleared = true;
            seen.GrewBeforeClear = sinceData;
        }
    }
    return seen;
}

}  // namespace

TEST(EklNights, NoSaleIsEverInNeitherTheRegisterNorAFile) {
    std::uint32_t seed = 20270103;
    const auto next = [&](std::uint32_t bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    TempFolder work;
    for (int night = 1; night <= 400; ++night) {
        SCOPED_TRACE("night " + std::to_string(night));
        const std::uint32_t lines = next(40);
        std::string journal;
        for (std::uint32_t i = 1; i <= lines; ++i)
            journal += "Night " + std::to_string(night) + " line " + std::to_string(i) + "\n";
        const std::string journalFile = work / ("journal-" + std::to_string(night) + ".txt");
        WriteFileText(journalFile, journal);
        const std::uint32_t pages = lines / 4 + 2;
        const std::uint32_t sale = 1 + next(6);
        // The night's faults are the archive's (connection 1); the read after it
        // sees the register as it is.
        std::vector<std::string> sim{"--journal", journalFile, "--log", "--fault-connection", "1"};
        if (next(2)) sim.insert(sim.end(), {"--end", "code13"});
        if (next(3)) sim.insert(sim.end(), {"--grow", std::to_string(1 + next(pages)) + ":" + std::to_string(sale)});
        const std::string page = std::to_string(1 + next(pages + 2));
        switch (next(8)) {
        case 0: sim.insert(sim.end(), {"--fail", page + ":22"}); break;
        case 1: sim.insert(sim.end(), {"--drop", page}); break;
        case 2: sim.insert(sim.end(), {"--short-reply", page}); break;
        case 3: sim.insert(sim.end(), {"--transient", "10:2"}); break;
        case 4: sim.insert(sim.end(), {"--fail", "clear:22"}); break;
        case 5: sim.insert(sim.end(), {"--drop", "clear"}); break;
        default: break;
        }
        std::string options;
        for (const auto& o : sim) options += o + " ";
        SCOPED_TRACE(options);
        SimProcess server(sim);
        const std::string file = "night-" + std::to_string(night) + ".txt";
        const EklResult r = EklChild(WithPort({"-q", "--timeout", "20", "archive", "--yes", "-o", file}, server),
                                     work.Path())
                                .Wait(30s);
        const EklResult after = EklChild(WithPort({"-q", "read"}, server), work.Path()).Wait(30s);
        ASSERT_EQ(after.Status, 0) << after.Err;
        ASSERT_TRUE(server.WaitForStderr("connection 2: closed", 10s)) << server.Stderr();
        const TArchiveLog log = ArchiveLog(server.Stderr());

        std::set<std::string> kept = LinesOf(after.Out);
        if (std::filesystem::exists(work / file))
            for (const auto& line : LinesOf(ReadFileText(work / file))) kept.insert(line);
        std::set<std::string> lost;
        for (const auto& line : LinesOf(journal))
            if (!kept.count(line)) lost.insert(line);
        // Sales the archive's connection made, the last ones those of the one window.
        const int made = log.Grew * static_cast<int>(sale);
        const int window = log.GrewBeforeClear * static_cast<int>(sale);
        for (int n = 1; n <= made - window; ++n)
            if (!kept.count("Added sale " + std::to_string(n))) lost.insert("Added sale " + std::to_string(n));
        EXPECT_TRUE(lost.empty()) << "lost: " << *lost.begin() << " (exit status " << r.Status << ": " << r.Err << ")";
        // Only an archive that says it exported has sent the clear.
        if (log.Cleared) {
            EXPECT_TRUE(r.Status == 0 || r.Status == 6) << r.Status << " " << r.Err;
        }
        if (r.Status == 0) {
            EXPECT_TRUE(log.Cleared);
        }
    }
}
