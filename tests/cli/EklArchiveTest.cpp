// ekl archive end to end: against the real ecr-server-sim, whose journal can grow
// and whose clear request can fail, and against a scripted server for a journal
// whose lines change under the reader. The cases that need what only Linux has
// are in EklPosixTest.cpp.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ClosedPort.h"
#include "EklScripts.h"
#include "platform/Sha256.h"

using namespace std::chrono_literals;

TEST(EklArchive, ExportsWhatReadWritesThenClears) {
    struct Case {
        const char* name;
        std::string journal;
        std::vector<std::string> sim, form;
    } cases[] = {
        {"UTF-8", Journal, {}, {}},
        {"raw", Journal, {}, {"--raw"}},
        {"no end marker: missing fields as empty lines", Journal, {"--end", "code13"}, {"--raw"}},
        {"empty journal", "", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Workbench bench(c.journal);
        SimProcess sim(bench.Sim(c.sim));
        std::vector<std::string> read{"read"};
        read.insert(read.end(), c.form.begin(), c.form.end());
        const EklResult before = bench.Ekl(read, sim);
        ASSERT_EQ(before.Status, 0);

        const EklResult r = bench.Ekl(Archive(c.form), sim);
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Err, "");
        EXPECT_EQ(bench.File(), before.Out);
        EXPECT_EQ(bench.Work.Names(), std::vector<std::string>{"ekl.txt"});
        EXPECT_EQ(bench.Ekl({"read"}, sim).Out, "");
    }
}

TEST(EklArchive, ReadsOnWhileTheJournalGrowsAndLosesNoLine) {
    std::string GrowingFile = Journal;  // the last placement's
    for (int i = 1; i <= 12; ++i) GrowingFile += "Added sale " + std::to_string(i) + "\n";
    // The simulator adds "Added sale N" after each reply to a page; what the file
    // and the journal afterwards hold together is everything it ever held.
    const std::string sales2 = "Added sale 1\nAdded sale 2\n";
    struct Case {
        const char* name;
        std::vector<std::string> sim;
        int status;
        std::string file, after, err;
    } cases[] = {
        {"a sale after the first page: the first read sees it", {"--grow", "1:1"}, 0,
         Journal + "Added sale 1\n", "", ""},
        {"sales after the end page, twice", {"--grow", "2:4"}, 0,
         Journal + "Added sale 1\nAdded sale 2\nAdded sale 3\nAdded sale 4\nAdded sale 5\nAdded sale 6\n"
                   "Added sale 7\nAdded sale 8\n",
         "", ""},
        {"no end marker: a missing field filled by a sale", {"--end", "code13", "--grow", "2:1"}, 0,
         Journal + "Added sale 1\nAdded sale 2\nAdded sale 3\nAdded sale 4\n\n\n\n", "", ""},
        // FILE holds what was placed last, all of it still in the journal.
        {"keeps growing: given up, nothing cleared",
         {"--grow", "2:1", "--grow", "3:1", "--grow", "4:1", "--grow", "5:1"}, 6, GrowingFile,
         GrowingFile,
         "ekl: the EKL kept growing while it was archived: its end was read again 4 times\n"
         "ekl: EKL exported to ekl.txt, not cleared\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Workbench bench;
        SimProcess sim(bench.Sim(c.sim));
        const EklResult r = bench.Ekl(Archive(), sim);
        EXPECT_EQ(r.Status, c.status);
        EXPECT_EQ(r.Err, c.err);
        EXPECT_EQ(bench.File(), Exported(c.file));
        EXPECT_EQ(bench.Work.Names(), std::vector<std::string>{"ekl.txt"});
        EXPECT_EQ(ClearWasLogged(sim, c.status == 0), c.status == 0) << sim.Stderr();
        // Read after the archive only as far as its first page reaches, so that
        // this read adds no sale of its own.
        const EklResult after = bench.Ekl({"read"}, sim);
        EXPECT_EQ(after.Out.substr(0, Exported(c.after).size()), Exported(c.after));
    }
}

TEST(EklArchive, LineThatChangesOnTheLastLookStopsWithoutAClear) {
    // The export is in place by then: it stays, and the journal keeps all of it.
    struct Case {
        const char* name;
        const char* again;  // the second answer for page 2
        std::string err;
    } cases[] = {
        {"line changed", "35;2;E;00;", "ekl: EKL line 5 did not come back unchanged when the end of the EKL was read again\n"},
        {"line gone", "35;2;00;", "ekl: EKL line 5 did not come back unchanged when the end of the EKL was read again\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        WriteFileText(folder / "ekl.txt", "");
        FakeEcrServer server;
        server.Reply(0).Reply(0, "35;1;a;b;c;d;").Reply(0, "35;2;e;00;").Reply(13).Reply(13).Reply(0, c.again);
        server.Run();
        const EklResult r = EklChild(WithPort(Archive(), server), folder.Path()).Wait();
        EXPECT_EQ(r.Status, 6);
        EXPECT_EQ(r.Err, c.err + "ekl: EKL exported to ekl.txt, not cleared\n");
        EXPECT_EQ(ReadFileText(folder / "ekl.txt"), Exported("a\nb\nc\nd\ne\n"));
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"ekl.txt"});
        ASSERT_TRUE(server.WaitIdle());
        EXPECT_EQ(server.Received().find(ClearRequestOnWire), std::string::npos);
    }
}

TEST(EklArchive, ClearThatFailsLeavesACompleteFileAndExits6) {
    struct Case {
        const char* name;
        std::vector<std::string> sim;
        std::string err;
    } cases[] = {
        {"clear answered 22", {"--fail", "clear:22"},
         "ekl: ECR Server error code: 22 "},
        {"connection dropped on the clear", {"--drop", "clear"},
         "ekl: Error in connection with ECR Server: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Workbench bench;
        SimProcess sim(bench.Sim(c.sim));
        const EklResult r = bench.Ekl(Archive(), sim);
        EXPECT_EQ(r.Status, 6);
        EXPECT_EQ(r.Err.rfind(c.err, 0), 0u) << r.Err;
        EXPECT_TRUE(r.Err.find("\nekl: EKL exported to ekl.txt") != std::string::npos) << r.Err;
        EXPECT_EQ(bench.File(), Exported(Journal));
        EXPECT_EQ(bench.Work.Names(), std::vector<std::string>{"ekl.txt"});
        EXPECT_EQ(bench.Ekl({"read"}, sim).Out, Exported(Journal));
    }
}

TEST(EklArchive, SignalOrTimeoutBeforeTheClearClearsNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> sim, ekl;
        const char* waitFor;  // in the simulator's log, before the signal
        int signal;           // 0: the --timeout runs out
        int status;
        std::string err, file;
    } cases[] = {
        {"SIGINT during the read", {"--stall", "2"}, {}, "35;2;", SIGINT, 130,
         "ekl: cancelled\nekl: EKL not cleared\n", ""},
        {"--timeout during the read", {"--stall", "2"}, {"--timeout", "1"}, nullptr, 0, 4,
         "ekl: timed out after 1 s\nekl: EKL not cleared\n", ""},
        {"SIGTERM while the clear waits for its answer", {"--stall", "clear"}, {}, ClearLogged, SIGTERM, 6,
         "ekl: cancelled\nekl: EKL exported to ekl.txt; the clear was sent but not answered: the EKL may or "
         "may not have been cleared\n",
         Journal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Workbench bench;
        SimProcess sim(bench.Sim(c.sim));
        EklChild child(WithPort(Archive(c.ekl), sim), bench.Work.Path());
        if (c.signal) {
            ASSERT_TRUE(sim.WaitForStderr(c.waitFor, 10s)) << sim.Stderr();
            std::this_thread::sleep_for(20ms);
            child.Signal(c.signal);
        }
        const EklResult r = child.Wait(10s);
        EXPECT_EQ(r.Status, c.status);
        EXPECT_EQ(r.Err, c.err);
        EXPECT_EQ(bench.File(), Exported(c.file));
        EXPECT_EQ(bench.Work.Names(), std::vector<std::string>{"ekl.txt"});
        if (c.file != Journal) {
            EXPECT_EQ(sim.Stderr().find(ClearLogged), std::string::npos);
        }
    }
}

TEST(EklArchive, NeedsAFileAndIsInTheHelp) {
    TempFolder folder;
    for (const std::vector<std::string>& args : {std::vector<std::string>{"archive"}, {"archive", "--yes", "--raw"}}) {
        const EklResult r = EklChild(args, folder.Path()).Wait();
        EXPECT_EQ(r.Status, 2);
        EXPECT_EQ(r.Err.rfind("ekl: archive needs -o FILE or --output-dir DIR\nusage: ekl ", 0), 0u) << r.Err;
    }
    const EklResult help = EklChild({"--help"}, folder.Path()).Wait();
    for (const char* text : {"ekl [OPTIONS] archive (-o FILE | --output-dir DIR) [--yes] [--raw]",
                             "\"Export and clear the EKL of ECR N into FILE? [y/N]\"", "\n  6    (archive) exported, not cleared",
                             "one that holds an earlier export\n                  is refused",
                             "(\"FILE is being written by another ekl\")", "Once FILE is in place, a stop or"})
        EXPECT_NE(help.Out.find(text), std::string::npos) << text;
    EXPECT_TRUE(folder.Names().empty());
}

namespace {

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(EklArchive, SaleIntoTheMissingFieldsOfAPageIsInTheFileBeforeTheClear) {
    // The journal ends by code 13 on a page with missing fields, and a 7-line sale
    // comes right after the reply to that page: FILE must hold the journal, then
    // every sale the simulator added, then at most three empty lines where the
    // last page's fields are missing; the journal is empty afterwards.
    struct Case {
        const char* name;
        std::vector<std::string> journal, grow;  // the journal's options; the growth
    } cases[] = {
        {"sample journal, the sale after page 10", {"--end", "code13"}, {"--grow", "10:7"}},
        {"1001 lines, the sale after page 251", {"--generate", "1001", "--end", "code13"}, {"--grow", "251:7"}},
        {"1001 lines ended by the marker", {"--generate", "1001"}, {"--grow", "251:7"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder work;
        const std::string lineEnd = Exported("\n");
        std::string journal;  // as ekl writes it
        {
            SimProcess plain(c.journal);
            const EklResult read = EklChild(WithPort({"read"}, plain), work.Path()).Wait();
            ASSERT_EQ(read.Status, 0);
            journal = read.Out;
            // Missing fields at its end, read as empty lines, are where the sales go.
            while (journal.ends_with(lineEnd + lineEnd)) journal.resize(journal.size() - lineEnd.size());
        }
        std::vector<std::string> sim = c.journal;
        sim.insert(sim.end(), c.grow.begin(), c.grow.end());
        sim.push_back("--log");
        SimProcess grows(sim);
        const EklResult r = EklChild(WithPort(Archive(), grows), work.Path()).Wait();
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Err, "");
        ASSERT_TRUE(ClearWasLogged(grows, true));
        const std::size_t sales = 7 * Count(grows.Stderr(), "journal grew");
        ASSERT_GT(sales, 0u);
        std::string expected = journal;
        for (std::size_t i = 1; i <= sales; ++i) expected += "Added sale " + std::to_string(i) + lineEnd;
        const std::string file = ReadFileText(work / "ekl.txt");
        ASSERT_EQ(file.substr(0, expected.size()), expected);
        // What follows are at most 3 empty lines, the page's missing fields.
        const std::string rest = file.substr(expected.size());
        EXPECT_LE(rest.size(), 3 * lineEnd.size());
        EXPECT_EQ(rest, Exported(std::string(rest.size() / lineEnd.size(), '\n')));
        EXPECT_EQ(EklChild(WithPort({"read"}, grows), work.Path()).Wait().Out, "");
    }
}

TEST(EklArchive, TheLastRequestBeforeTheClearIsThePageWhereASaleWouldAppear) {
    // Page 1 has two missing fields and the journal ends by code 13. The last look
    // asks for the pages past the end first and for page 1 last; a sale that
    // fills page 1 and page 2 between the two is read on, placed, and looked at
    // again, and what comes right before the clear is the page of the new end.
    TempFolder folder;
    FakeEcrServer server;
    server.Reply(0)
        .Reply(0, "35;1;a;b;").Reply(13).Reply(13)                                         // the read, its end confirmed
        .Reply(13).Reply(13).Reply(0, "35;1;a;b;c;d;").Reply(0, "35;2;e;f;g;h;").Reply(13).Reply(13)  // look 1
        .Reply(13).Reply(13)                                                               // look 2
        .Reply(0);                                                                         // the clear
    server.Run();
    const EklResult r = EklChild(WithPort(Archive(), server), folder.Path()).Wait();
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(ReadFileText(folder / "ekl.txt"), Exported("a\nb\nc\nd\ne\nf\ng\nh\n"));
    ASSERT_TRUE(server.WaitIdle());
    std::string wire = CopReqOnWire;
    for (const int page : {1, 2, 3, 2, 3, 1, 2, 3, 4, 4, 3}) wire += DataRequestOnWire(page);
    EXPECT_EQ(server.Received(), wire + ClearRequestOnWire);
}

TEST(EklArchive, Code13InTheMiddleOfTheJournalClearsNothing) {
    Workbench bench(Journal + Journal);  // ten lines: pages 1 to 3
    SimProcess sim(bench.Sim({"--fail", "2:13"}));
    const EklResult r = bench.Ekl(Archive(), sim);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err,
              "ekl: EKL page 2 answered code 13 (no more lines) but page 3 did not: the EKL did not end there\n"
              "ekl: EKL not cleared\n");
    EXPECT_EQ(bench.File(), "");
    EXPECT_EQ(bench.Work.Names(), std::vector<std::string>{"ekl.txt"});
    EXPECT_FALSE(ClearWasLogged(sim, false));
    // ekl read keeps taking code 13 as the end.
    EXPECT_EQ(bench.Ekl({"read"}, sim).Out, Exported("Sale 1\nTotal 10.00\n\nSale 2\n"));
}

TEST(EklArchive, NeverReplacesAnEarlierExport) {
    // A nightly archive run again by hand the same day: the second one would put
    // an empty export in place of the first, whose sales are in no journal now.
    Workbench bench;
    SimProcess sim(bench.Sim({}));
    ASSERT_EQ(bench.Ekl(Archive(), sim).Status, 0);
    ASSERT_EQ(bench.File(), Exported(Journal));
    const EklResult again = bench.Ekl(Archive(), sim);
    EXPECT_EQ(again.Status, 5);
    EXPECT_EQ(again.Err,
              "ekl: refusing to archive into ekl.txt: it holds an earlier export; choose another name or move the old "
              "file away\nekl: EKL not cleared\n");
    EXPECT_EQ(bench.File(), Exported(Journal));
    EXPECT_EQ(bench.Work.Names(), std::vector<std::string>{"ekl.txt"});
    // Nothing reached the server: one connection, the first archive's.
    EXPECT_EQ(sim.Stderr().find("connection 2:"), std::string::npos) << sim.Stderr();
}

TEST(EklArchive, FileThatAnotherEklWritesIsRefusedAtOnce) {
    // ekl read -o ekl.txt holds the file from before its read: an archive into it
    // meanwhile would clear sales that the read's rename then takes away again.
    Workbench bench;
    FakeEcrServer stalls;
    stalls.Reply(0).Reply(0, "35;1;a;b;c;d;").Stall();
    stalls.Run();
    EklChild reader(WithPort({"read", "-o", "ekl.txt"}, stalls), bench.Work.Path());
    for (auto until = std::chrono::steady_clock::now() + 10s;
         stalls.Received().size() < (CopReqOnWire + DataRequestOnWire(1) + DataRequestOnWire(2)).size() &&
         std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(2ms);
    SimProcess sim(bench.Sim({}));
    const EklResult refused = bench.Ekl(Archive(), sim);
    EXPECT_EQ(refused.Status, 5);
    EXPECT_EQ(refused.Err, "ekl: ekl.txt is being written by another ekl\nekl: EKL not cleared\n");
    EXPECT_EQ(sim.Stderr().find("connected"), std::string::npos) << sim.Stderr();
    // Once the read has ended, the file is free again.
    reader.Signal(SIGINT);
    EXPECT_EQ(reader.Wait(10s).Status, 130);
    const EklResult r = bench.Ekl(Archive(), sim);
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(bench.File(), Exported(Journal));
}

TEST(EklArchive, FileThatAppearsDuringTheReadIsNeverReplaced) {
    // Two archives whose locks cannot meet (two containers or network
    // namespaces on one folder): the other one's export is put in place while
    // this one reads, or in place of this one's own export while its last look
    // finds a sale. The placement itself refuses: nothing replaced or cleared.
    // What the server has read when it stops at its gate: the read's page 2, or
    // the last look's page 2, is asked for and not yet answered.
    const std::string atPage2 = CopReqOnWire + DataRequestOnWire(1);
    const std::string atLastLook = atPage2 + DataRequestOnWire(2) + DataRequestOnWire(3) + DataRequestOnWire(3);
    const struct {
        const char* name;
        bool emptyAtStart;
        const std::string* gateAt;
    } cases[] = {
        {"FILE new", false, &atPage2},
        {"FILE empty at the start", true, &atPage2},
        {"in place of this archive's export, before it places the sale", false, &atLastLook},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        if (c.emptyAtStart) WriteFileText(folder / "ekl.txt", "");
        FakeEcrServer server;
        server.Reply(0).Reply(0, "35;1;a;b;c;d;");
        if (c.gateAt == &atPage2) server.Gate();
        server.Reply(0, "35;2;e;00;").Reply(13).Reply(13);
        if (c.gateAt == &atLastLook) server.Gate().Reply(0, "35;2;e;f;00;").Reply(13);
        else server.Reply(0, "35;2;e;00;");
        server.Reply(0);
        server.Run();
        EklChild child(WithPort(Archive(), server), folder.Path());
        for (auto until = std::chrono::steady_clock::now() + 10s;
             server.Received() != *c.gateAt && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(2ms);
        ASSERT_EQ(server.Received(), *c.gateAt);
        WriteFileText(folder / "other.tmp", "the other register's export\n");
        if (std::filesystem::exists(folder / "ekl.txt"))  // read-only: on Windows no rename replaces it
            std::filesystem::permissions(folder / "ekl.txt", std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add);
        std::filesystem::rename(folder / "other.tmp", folder / "ekl.txt");
        server.OpenGate();
        const EklResult r = child.Wait(10s);
        EXPECT_EQ(r.Status, 5);
        EXPECT_EQ(r.Err,
                  "ekl: refusing to archive into ekl.txt: another file took its place while the EKL was read; nothing "
                  "was replaced\nekl: EKL not cleared\n");
        EXPECT_EQ(ReadFileText(folder / "ekl.txt"), "the other register's export\n");
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"ekl.txt"});
        ASSERT_TRUE(server.WaitIdle());
        EXPECT_EQ(server.Received().find(ClearRequestOnWire), std::string::npos);
    }
}

TEST(EklArchive, ServerThatBreaksTheProtocolGetsNothingCleared) {
    // Each reply script follows COP_REQ. The archive stops with exit status 1
    // and clears nothing; ekl read takes the first two as the journal's end, as
    // the system's own end rules say, and fails on the others too.
    const std::string page3 = "ekl: EKL page 2 answered code 13 (no more lines) but page 3 did not: the EKL did not end there\n";
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> replies;
        std::string err;
        int readStatus;
    } cases[] = {
        {"a line beginning with 00 in mid-journal",
         {{0, "35;1;a;00x;"}, {0, "35;2;e;f;g;h;"}, {0, "35;1;a;00x;"}},
         "ekl: EKL page 1 ended with the end marker (a line beginning with \"00\") but page 2 did not answer code 13 or "
         "the marker: the EKL did not end there\n",
         0},
        {"code 13, then the end marker: the page before was full",
         {{0, "35;1;a;b;c;d;"}, {13, ""}, {0, "35;3;00;"}}, page3, 0},
        {"a fifth line", {{0, "35;1;a;b;c;d;e;"}},
         "ekl: EKL page 1 holds 5 lines, more than the 4 a reply can hold\n", 1},
        {"a reply sent twice", {{0, "35;1;a;b;c;d;"}, {0, "35;1;a;b;c;d;"}},
         "ekl: the ECR Server answered the data request for index 2 with a reply for index 1\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool archive : {true, false}) {
            SCOPED_TRACE(archive ? "archive" : "read");
            TempFolder folder;
            FakeEcrServer server;
            server.Reply(0);
            for (const auto& [code, payload] : c.replies) server.Reply(static_cast<std::uint8_t>(code), payload);
            server.Reply(13).Reply(13).Reply(13);
            server.Run();
            const EklResult r =
                EklChild(WithPort(archive ? Archive() : std::vector<std::string>{"read"}, server), folder.Path()).Wait();
            if (archive) {
                EXPECT_EQ(r.Status, 1);
                EXPECT_EQ(r.Err, c.err + "ekl: EKL not cleared\n");
                EXPECT_TRUE(folder.Names().empty());
                ASSERT_TRUE(server.WaitIdle());
                EXPECT_EQ(server.Received().find(ClearRequestOnWire), std::string::npos);
            } else {
                EXPECT_EQ(r.Status, c.readStatus);
                if (c.readStatus != 0) {
                    EXPECT_EQ(r.Err, c.err);
                }
            }
        }
    }
}

TEST(EklArchive, ByteThatCp1251LeavesUndefinedIsKept) {
    // 0x98 has no character in CP1251: the UTF-8 export holds U+0098 for it, so
    // the file still has every byte that came before the journal is cleared.
    for (const bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw" : "UTF-8");
        TempFolder folder;
        FakeEcrServer server;
        server.Reply(0).Reply(0, "35;1;x\x98y;00;").Reply(13).Reply(13).Reply(0, "35;1;x\x98y;00;").Reply(0);
        server.Run();
        const EklResult r = EklChild(WithPort(Archive(raw ? std::vector<std::string>{"--raw"} : std::vector<std::string>{}),
                                              server),
                                     folder.Path())
                                .Wait();
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(ReadFileText(folder / "ekl.txt"), raw ? "x\x98y\r\n" : Exported("x\xc2\x98y\n"));
        ASSERT_TRUE(server.WaitIdle());
        EXPECT_NE(server.Received().find(ClearRequestOnWire), std::string::npos);
    }
}

namespace {

// The lines of a run log, each parsed.
std::vector<nlohmann::json> LogLines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        EXPECT_NE(end, std::string::npos) << "a line without its line break";
        if (end == std::string::npos) break;
        lines.push_back(nlohmann::json::parse(text.substr(at, end - at)));
        at = end + 1;
    }
    return lines;
}

std::string Sha256Of(const std::string& text) {
    TSha256 hash;
    hash.Add(text);
    return Sha256Hex(hash.Finish());
}

}  // namespace

TEST(EklArchive, OutputDirNamesEveryRunAnewWithItsChecksumAndLogLine) {
    // Two nightly runs, most likely within one second, and a third that cannot
    // connect: each takes a name of its own, the failed one leaves none behind,
    // and each has its line in the log.
    Workbench bench;
    std::filesystem::create_directory(PathOf(bench.Work / "out"));
    SimProcess sim(bench.Sim({}));
    const std::vector<std::string> nightly{"archive", "--yes", "--output-dir", "out", "--checksum", "--log", "run.log"};
    const EklResult first = bench.Ekl(nightly, sim);
    const EklResult second = bench.Ekl(nightly, sim);
    const ClosedPort nothing;
    std::vector<std::string> failing = nightly;
    failing.insert(failing.end(), {"--port", std::to_string(nothing.Port())});
    const EklResult refused = EklChild(failing, bench.Work.Path()).Wait();

    const std::regex named(R"(out/(ekl-ecr1-\d{4}-\d\d-\d\d-\d{6}(-\d+)?\.txt)\n)");
    std::smatch name1, name2;
    ASSERT_EQ(first.Status, 0) << first.Err;
    ASSERT_EQ(second.Status, 0) << second.Err;
    ASSERT_TRUE(std::regex_match(first.Out, name1, named)) << first.Out;
    ASSERT_TRUE(std::regex_match(second.Out, name2, named)) << second.Out;
    EXPECT_NE(name1[1], name2[1]);
    EXPECT_EQ(first.Err + second.Err, "");
    const std::string file1 = ReadFileText(bench.Work / "out/" + name1[1].str());
    const std::string file2 = ReadFileText(bench.Work / "out/" + name2[1].str());
    EXPECT_EQ(file1, Exported(Journal));
    EXPECT_EQ(file2, "");  // the first run cleared the journal
    EXPECT_EQ(ReadFileText(bench.Work / "out/" + name1[1].str() + ".sha256"), Sha256Of(file1) + "  " + name1[1].str() + "\n");
    EXPECT_EQ(ReadFileText(bench.Work / "out/" + name2[1].str() + ".sha256"), Sha256Of("") + "  " + name2[1].str() + "\n");

    EXPECT_EQ(refused.Status, 3);
    EXPECT_EQ(refused.Out, "");
    // What out holds: the two exports and their checksums.
    std::vector<std::string> expected{name1[1], name1[1].str() + ".sha256", name2[1], name2[1].str() + ".sha256"};
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> held;
    for (const auto& entry : std::filesystem::directory_iterator(PathOf(bench.Work / "out")))
        held.push_back(entry.path().filename().string());
    std::sort(held.begin(), held.end());
    EXPECT_EQ(held, expected);

    const std::vector<nlohmann::json> log = LogLines(ReadFileText(bench.Work / "run.log"));
    ASSERT_EQ(log.size(), 3u);
    struct Want {
        int status;
        const char* meaning;
        bool exported;
        nlohmann::json cleared, lines, bytes, sha256;
    } want[] = {
        {0, "success", true, true, 5, file1.size(), Sha256Of(file1)},
        {0, "success", true, true, 0, 0, Sha256Of("")},
        {3, "no connection to the ECR Server", false, false, 0, nullptr, nullptr},
    };
    for (std::size_t i = 0; i < log.size(); ++i) {
        SCOPED_TRACE(i);
        const nlohmann::json& line = log[i];
        EXPECT_EQ(line["command"], "archive");
        EXPECT_EQ(line["ecr"], 1);
        EXPECT_EQ(line["status"], want[i].status);
        EXPECT_EQ(line["meaning"], want[i].meaning);
        EXPECT_EQ(line["exported"], want[i].exported);
        EXPECT_EQ(line["cleared"], want[i].cleared);
        EXPECT_EQ(line["lines"], want[i].lines);
        EXPECT_EQ(line["bytes"], want[i].bytes);
        EXPECT_EQ(line["sha256"], want[i].sha256);
        EXPECT_TRUE(std::regex_match(line["start"].get<std::string>(),
                                     std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)")));
        EXPECT_LE(line["start"].get<std::string>(), line["end"].get<std::string>());
    }
    EXPECT_EQ(log[0]["file"], "out/" + name1[1].str());
    EXPECT_EQ(log[0]["messages"], nlohmann::json::array());
    // The failed run names the file it had taken, and says what went wrong.
    EXPECT_TRUE(std::regex_match(log[2]["file"].get<std::string>(), std::regex(R"(out/ekl-ecr1-.*\.txt)")));
    EXPECT_EQ(log[2]["messages"],
              nlohmann::json::array({"Error in connection with ECR Server: Socket connect error: " + RefusedText() +
                                         " (127.0.0.1:" + std::to_string(nothing.Port()) + ")",
                                     "EKL not cleared"}));
    EXPECT_EQ(refused.Err, "ekl: " + log[2]["messages"][0].get<std::string>() + "\nekl: EKL not cleared\n");
}

TEST(EklArchive, LogOrChecksumThatCannotBeWrittenStopsBeforeTheServer) {
    struct Case {
        const char* name;
        std::vector<std::string> more;
        std::string err;  // the start of the first line
    } cases[] = {
        {"the log is a folder", {"--log", "out"}, "ekl: cannot open out: "},
        {"the log's folder is missing", {"--log", "missing/run.log"}, "ekl: cannot open missing/run.log: "},
        {"FILE.sha256 is a folder", {"--checksum", "-o", "taken.txt"}, "ekl: cannot write taken.txt.sha256"},
        {"the output folder is missing", {"--output-dir", "missing"}, "ekl: cannot create missing/ekl-ecr1-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Workbench bench;
        std::filesystem::create_directory(PathOf(bench.Work / "out"));
        std::filesystem::create_directory(PathOf(bench.Work / "taken.txt.sha256"));
        SimProcess sim(bench.Sim({}));
        std::vector<std::string> args{"archive", "--yes"};
        args.insert(args.end(), c.more.begin(), c.more.end());
        if (std::find(args.begin(), args.end(), "-o") == args.end() &&
            std::find(args.begin(), args.end(), "--output-dir") == args.end())
            args.insert(args.end(), {"-o", "ekl.txt"});
        const EklResult r = bench.Ekl(args, sim);
        EXPECT_EQ(r.Status, 5);
        EXPECT_EQ(r.Err.rfind(c.err, 0), 0u) << r.Err;
        EXPECT_TRUE(r.Err.ends_with("\nekl: EKL not cleared\n")) << r.Err;
        EXPECT_EQ(sim.Stderr().find("connected"), std::string::npos) << sim.Stderr();
        EXPECT_EQ(bench.Work.Names(), (std::vector<std::string>{"ekl.txt", "out", "taken.txt.sha256"}));
    }
}
