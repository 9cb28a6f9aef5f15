// ekl end to end against the real ecr-server-sim on a free port.

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "EklChild.h"
#include "SimProcess.h"

using namespace std::chrono_literals;

namespace {

// A journal of five lines, stored in CP1251 so that --raw has known bytes: two
// Cyrillic lines, an empty one, then a second page.
const std::string JournalCp1251 = "\xcf\xf0\xee\xe4\xe0\xe6\xe0 1\r\nTotal 10.00\r\n\r\n\xc8\xf2\xee\xe3\xee\r\nx\r\n";
const std::string JournalUtf8 = Exported("Продажа 1\nTotal 10.00\n\nИтого\nx\n");

struct SimJournalFile {
    TempFolder Folder;
    std::string Path = Folder / "journal.txt";
    SimJournalFile() { WriteFileText(Path, JournalCp1251); }
};

std::vector<std::string> SimArgs(const SimJournalFile& journal, std::vector<std::string> more = {}) {
    std::vector<std::string> args{"--journal", journal.Path, "--journal-encoding", "cp1251"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

}  // namespace

TEST(EklOnSimulator, ReadsAndFailsAsTheServerAnswers) {
    struct Case {
        const char* name;
        std::vector<std::string> sim, ekl;
        int status;
        std::string out, err;  // err: how stderr begins
    } cases[] = {
        {"UTF-8", {}, {"read"}, 0, JournalUtf8, ""},
        {"raw is byte-exact", {}, {"read", "--raw"}, 0, JournalCp1251, ""},
        {"no end marker", {"--end", "code13"}, {"read", "--raw"}, 0, JournalCp1251 + "\r\n\r\n\r\n", ""},
        {"error code on request 2", {"--fail", "2:22"}, {"read"}, 1, "", "ekl: ECR Server error code: 22 "},
        {"SET refused", {"--deny-set"}, {"read"}, 1, "",
         "ekl: ECR Server error code: 2 COP_REQ error: the SET is taken, another client is connected to ECR 1\n"},
        {"connection dropped", {"--drop", "1"}, {"read"}, 3, "", "ekl: Error in connection with ECR Server: "},
        {"clear refused by its SET", {"--deny-set"}, {"clear", "--yes"}, 1, "", "ekl: ECR Server error code: 2 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimJournalFile journal;
        SimProcess sim(SimArgs(journal, c.sim));
        TempFolder folder;
        const EklResult r = EklChild(WithPort(c.ekl, sim), folder.Path()).Wait();
        EXPECT_EQ(r.Status, c.status);
        EXPECT_EQ(r.Out, c.out);
        EXPECT_EQ(r.Err.rfind(c.err, 0), 0u) << r.Err;
        if (c.err.empty()) {
            EXPECT_EQ(r.Err, "");
        }
    }
}

TEST(EklOnSimulator, NightlyExportReadsToAFileThenClears) {
    SimJournalFile journal;
    SimProcess sim(SimArgs(journal));
    TempFolder folder;
    WriteFileText(folder / "ekl.txt", "yesterday\n");

    // A failed read keeps yesterday's file and leaves no temporary file.
    SimProcess failing(SimArgs(journal, {"--fail", "2:22"}));
    EklResult r = EklChild(WithPort({"read", "-o", "ekl.txt"}, failing), folder.Path()).Wait();
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(ReadFileText(folder / "ekl.txt"), "yesterday\n");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"ekl.txt"});

    r = EklChild(WithPort({"read", "--timeout", "30", "-o", "ekl.txt"}, sim), folder.Path()).Wait();
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(ReadFileText(folder / "ekl.txt"), JournalUtf8);

    // Without a terminal the clear needs --yes, and asks nothing of the server.
    r = EklChild(WithPort({"clear"}, sim), folder.Path()).Wait();
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find("pass --yes"), std::string::npos) << r.Err;
    r = EklChild(WithPort({"read", "--raw"}, sim), folder.Path()).Wait();
    EXPECT_EQ(r.Out, JournalCp1251);

    r = EklChild(WithPort({"clear", "--yes"}, sim), folder.Path()).Wait();
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    r = EklChild(WithPort({"read"}, sim), folder.Path()).Wait();
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"ekl.txt"});
}

TEST(EklOnSimulator, EcrChoosesTheRegisterOfEveryCommand) {
    SimJournalFile journal;
    TempFolder folder;
    WriteFileText(folder / "ecr2.txt", "second\r\nregister\r\n");
    SimProcess sim({"--ecrs", "3", "--journal", journal.Path, "--journal-encoding", "cp1251", "--journal",
                    "2:" + folder / "ecr2.txt"});
    auto run = [&](std::vector<std::string> args) { return EklChild(WithPort(args, sim), folder.Path()).Wait(); };

    EklResult r = run({"read", "--ecr", "2"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, Exported("second\nregister\n"));
    r = run({"read", "--ecr", "4"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "ekl: ECR Server error code: 20 COP_REQ error: the ECR Server does not serve ECR 4\n");

    // The clear of ECR 2 leaves ECR 1 and ECR 3 as they were; so does an archive.
    r = run({"clear", "--yes", "--ecr=2"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(run({"read", "--ecr", "2"}).Out, "");
    EXPECT_EQ(run({"read"}).Out, JournalUtf8);
    r = run({"archive", "--yes", "--ecr", "3", "-o", "ecr3.txt"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(ReadFileText(folder / "ecr3.txt"), JournalUtf8);
    EXPECT_EQ(run({"read", "--ecr", "3"}).Out, "");
    EXPECT_EQ(run({"read", "--ecr", "1"}).Out, JournalUtf8);
}

TEST(EklOnSimulator, StalledReadEndsByTimeoutOrSignalWithoutAFile) {
    struct Case {
        const char* name;
        std::vector<std::string> ekl;
        int signal;  // 0: none, wait for the timeout
        int status;
        std::string err;
    } cases[] = {
        {"--timeout 1", {"--timeout", "1"}, 0, 4, "ekl: timed out after 1 s\n"},
        {"SIGINT", {}, SIGINT, 130, "ekl: cancelled\n"},
        {"SIGTERM", {"--timeout", "600"}, SIGTERM, 130, "ekl: cancelled\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimJournalFile journal;
        SimProcess sim(SimArgs(journal, {"--stall", "2", "--log"}));
        TempFolder folder;
        std::vector<std::string> args{"read", "-o", "ekl.txt"};
        args.insert(args.end(), c.ekl.begin(), c.ekl.end());
        EklChild child(WithPort(args, sim), folder.Path());
        const auto start = std::chrono::steady_clock::now();
        if (c.signal) {
            // Signal once ekl waits for the answer that never comes.
            ASSERT_TRUE(sim.WaitForStderr("35;2;", 10s)) << sim.Stderr();
            std::this_thread::sleep_for(20ms);
            child.Signal(c.signal);
        }
        const EklResult r = child.Wait(10s);
        if (c.signal) EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
        else EXPECT_GE(std::chrono::steady_clock::now() - start, 1s);
        EXPECT_EQ(r.Status, c.status);
        EXPECT_EQ(r.Err, c.err);
        EXPECT_TRUE(folder.Names().empty());
    }
}

TEST(EklOnSimulator, TraceShowsTheExactRequests) {
    SimJournalFile journal;
    SimProcess sim(SimArgs(journal));
    TempFolder folder;
    const EklResult r = EklChild(WithPort({"clear", "--yes", "--trace"}, sim), folder.Path()).Wait();
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err,
              "> [5] 05 01 00 01 00  |\\x05\\x01\\x00\\x01\\x00|\n"
              "< [5] 05 01 00 01 00  |\\x05\\x01\\x00\\x01\\x00|\n"
              "> [5] 05 0b 00 01 00  |\\x05\\x0b\\x00\\x01\\x00|\n"
              "< [5] 05 0b 00 01 00  |\\x05\\x0b\\x00\\x01\\x00|\n");

    const EklResult read = EklChild(WithPort({"read", "--trace"}, sim), folder.Path()).Wait();
    EXPECT_EQ(read.Status, 0);
    EXPECT_EQ(read.Err.find("> [5] 05 01 00 01 00  |\\x05\\x01\\x00\\x01\\x00|\n"), 0u) << read.Err;
    EXPECT_NE(read.Err.find("\n> [10] 05 04 00 01 00 33 35 3b 31 3b  |\\x05\\x04\\x00\\x01\\x0035;1;|\n"), std::string::npos) << read.Err;
}
