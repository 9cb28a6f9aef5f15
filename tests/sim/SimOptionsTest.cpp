// The simulator's command line: parsed in process for the table of cases, and
// through the real program for what a user sees (help, version, exit statuses).

#include "sim/SimOptions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "SimProcess.h"

namespace {

struct GoodCase {
    std::vector<std::string> arguments;
    std::function<void(const SimOptions&)> check;
};

struct BadCase {
    std::vector<std::string> arguments;
    std::string message;
};

}  // namespace

TEST(SimOptions, AcceptsEveryOptionInBothForms) {
    const std::vector<GoodCase> cases = {
        {{}, [](const SimOptions& o) {
             EXPECT_EQ(o.Port, 4999);
             EXPECT_EQ(o.Source, SimJournalSource::Sample);
             EXPECT_EQ(o.End, SimEndMode::Marker);
             EXPECT_EQ(o.TransientCount, 0u);
             EXPECT_TRUE(o.Faults.empty());
         }},
        {{"--port", "0"}, [](const SimOptions& o) { EXPECT_EQ(o.Port, 0); }},
        {{"--port=65535"}, [](const SimOptions& o) { EXPECT_EQ(o.Port, 65535); }},
        {{"--journal", "ekl.txt", "--journal-encoding=cp1251"}, [](const SimOptions& o) {
             EXPECT_EQ(o.Source, SimJournalSource::File);
             EXPECT_EQ(o.JournalFile, "ekl.txt");
             EXPECT_EQ(o.JournalEncoding, "cp1251");
         }},
        {{"--generate", "10000", "--end", "code13"}, [](const SimOptions& o) {
             EXPECT_EQ(o.Source, SimJournalSource::Generated);
             EXPECT_EQ(o.GenerateCount, 10000u);
             EXPECT_EQ(o.End, SimEndMode::Code13);
         }},
        {{"--transient", "21:3"}, [](const SimOptions& o) {
             EXPECT_EQ(o.TransientCode, 21);
             EXPECT_EQ(o.TransientCount, 3u);
         }},
        {{"--fail", "2:22", "--fail", "3:13", "--stall", "4", "--drop=5", "--short-reply", "6"},
         [](const SimOptions& o) {
             EXPECT_EQ(o.FaultAt(2).What, SimFault::Fail);
             EXPECT_EQ(o.FaultAt(2).Code, 22);
             EXPECT_EQ(o.FaultAt(3).Code, 13);
             EXPECT_EQ(o.FaultAt(4).What, SimFault::Stall);
             EXPECT_EQ(o.FaultAt(5).What, SimFault::Drop);
             EXPECT_EQ(o.FaultAt(6).What, SimFault::ShortReply);
             EXPECT_EQ(o.FaultAt(1).What, SimFault::None);
         }},
        {{"--grow", "2:4", "--grow=7:1", "--fail", "clear:22"}, [](const SimOptions& o) {
             EXPECT_EQ(o.GrowAt(2), 4u);
             EXPECT_EQ(o.GrowAt(7), 1u);
             EXPECT_EQ(o.GrowAt(1), 0u);
             EXPECT_EQ(o.ClearFault.What, SimFault::Fail);
             EXPECT_EQ(o.ClearFault.Code, 22);
             EXPECT_TRUE(o.Faults.empty());
         }},
        {{"--drop", "clear", "--drop", "3"}, [](const SimOptions& o) {
             EXPECT_EQ(o.ClearFault.What, SimFault::Drop);
             EXPECT_EQ(o.FaultAt(3).What, SimFault::Drop);
         }},
        {{"--ecrs", "3", "--journal", "2:ekl2.txt", "--journal=ekl.txt", "--journal", "3:C:\\ekl3.txt"},
         [](const SimOptions& o) {
             EXPECT_EQ(o.Ecrs, 3);
             EXPECT_EQ(o.Source, SimJournalSource::File);
             EXPECT_EQ(o.JournalFile, "ekl.txt");
             const std::map<std::uint8_t, std::string> own = {{2, "ekl2.txt"}, {3, "C:\\ekl3.txt"}};
             EXPECT_EQ(o.EcrJournalFiles, own);
         }},
        {{"--ecrs=255", "--journal", "C:ekl.txt"}, [](const SimOptions& o) {
             EXPECT_EQ(o.Ecrs, 255);
             EXPECT_EQ(o.JournalFile, "C:ekl.txt");  // a drive letter is no register
         }},
        {{"--journal", "./12:x"}, [](const SimOptions& o) {
             EXPECT_EQ(o.JournalFile, "./12:x");
             EXPECT_TRUE(o.EcrJournalFiles.empty());
         }},
        {{"--generate", "5", "--journal", "1:own.txt"}, [](const SimOptions& o) {
             EXPECT_EQ(o.Source, SimJournalSource::Generated);
             EXPECT_EQ(o.EcrJournalFiles.at(1), "own.txt");
         }},
        {{"--deny-set", "--delay", "50", "--log", "--fault-connection", "3"}, [](const SimOptions& o) {
             EXPECT_EQ(o.FaultConnection, 3u);
             EXPECT_TRUE(o.DenySet);
             EXPECT_EQ(o.DelayMs, 50u);
             EXPECT_TRUE(o.Log);
         }},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        c.check(ParseSimOptions(c.arguments));
    }
}

TEST(SimOptions, RefusesBadCommandLinesNamingTheOption) {
    const std::vector<BadCase> cases = {
        {{"--port"}, "option '--port' needs a value"},
        {{"--port", "65536"}, "'--port' takes a number from 0 to 65535, not '65536'"},
        {{"--port", "12ab"}, "'--port' takes a number from 0 to 65535, not '12ab'"},
        {{"--port", "1", "--port", "2"}, "option '--port' is given twice"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"extra"}, "unexpected argument 'extra'"},
        {{"--log=yes"}, "option '--log' takes no value"},
        {{"--journal", "f", "--journal-encoding", "latin1"},
         "'--journal-encoding' takes utf-8 or cp1251, not 'latin1'"},
        {{"--journal-encoding", "cp1251"}, "'--journal-encoding' needs '--journal'"},
        {{"--journal", "f", "--generate", "5"}, "'--journal' and '--generate' exclude each other"},
        {{"--end", "never"}, "'--end' takes marker or code13, not 'never'"},
        {{"--transient", "17"}, "'--transient' takes CODE:COUNT, not '17'"},
        {{"--transient", "13:2"}, "'--transient' CODE must be 10, 17 or 21, not 13"},
        {{"--fail", "2:17"}, "'--fail' CODE must not be 10, 17 or 21 (use --transient for those)"},
        {{"--fail", "0:5"}, "'--fail' INDEX takes a number from 1 to 4294967295, not '0'"},
        {{"--stall", "2", "--drop", "2"}, "--drop: data request 2 already has a fault"},
        {{"--stall", "clear", "--fail", "clear:5"}, "--fail: the clear request already has a fault"},
        {{"--short-reply", "clean"}, "'--short-reply' takes a number from 1 to 4294967295, not 'clean'"},
        {{"--grow", "2"}, "'--grow' takes INDEX:COUNT, not '2'"},
        {{"--grow", "clear:2"}, "'--grow' INDEX takes a number from 1 to 4294967295, not 'clear'"},
        {{"--grow", "2:0"}, "'--grow' COUNT takes a number from 1 to 1000000, not '0'"},
        {{"--grow", "2:1", "--grow", "2:3"}, "--grow: data request 2 already grows the journal"},
        {{"--delay", "-1"}, "'--delay' takes a number from 0 to 600000, not '-1'"},
        {{"--ecrs", "0"}, "'--ecrs' takes a number from 1 to 255, not '0'"},
        {{"--ecrs", "256"}, "'--ecrs' takes a number from 1 to 255, not '256'"},
        {{"--journal", "a", "--journal", "b"}, "option '--journal' is given twice"},
        {{"--journal", "2:a"}, "'--journal': ECR 2 is not served (--ecrs 1)"},
        {{"--ecrs", "2", "--journal", "2:a", "--journal", "2:b"}, "'--journal': ECR 2 already has a journal"},
        {{"--journal", "0:a"}, "'--journal' N in N:FILE takes a number from 1 to 255, not '0'"},
        {{"--journal", "300:a"}, "'--journal' N in N:FILE takes a number from 1 to 255, not '300'"},
        {{"--journal", "2:"}, "'--journal' needs a file name after '2:'"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        try {
            ParseSimOptions(c.arguments);
            ADD_FAILURE() << "accepted";
        } catch (const ESimUsage& error) {
            EXPECT_EQ(error.Message(), c.message);
        }
    }
}

TEST(SimProgram, ReportsHelpVersionAndFailuresWithTheirExitStatus) {
    const SimProcess::Result help = SimProcess::Run({"--help"});
    EXPECT_EQ(help.Status, 0);
    for (const char* option : {"--port", "--ecrs", "--journal", "--journal-encoding", "--generate", "--end", "--transient",
                               "--fail", "--stall", "--drop", "--short-reply", "--fault-connection", "--deny-set", "--delay", "--log",
                               "--help", "--version"})
        EXPECT_NE(help.Stdout.find(std::string("  ") + option + " "), std::string::npos) << option;

    const SimProcess::Result version = SimProcess::Run({"--version"});
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Stdout, std::string("ecr-server-sim ") + READEKL_VERSION + "\n");

    const SimProcess::Result usage = SimProcess::Run({"--port", "x"});
    EXPECT_EQ(usage.Status, 2);
    EXPECT_EQ(usage.Stderr.substr(0, usage.Stderr.find('\n')),
              "ecr-server-sim: '--port' takes a number from 0 to 65535, not 'x'");

    const std::string path = testing::TempDir() + "sim_bad_journal.txt";
    std::ofstream(path) << "line one\nline;two\n";
    const SimProcess::Result load = SimProcess::Run({"--journal", path});
    std::remove(path.c_str());
    EXPECT_EQ(load.Status, 1);
    EXPECT_NE(load.Stderr.find(path + ", line 2: line contains ';'"), std::string::npos) << load.Stderr;

    // A port that is taken cannot be listened on.
    SimProcess first;
    const SimProcess::Result taken = SimProcess::Run({"--port", std::to_string(first.Port())});
    EXPECT_EQ(taken.Status, 1);
    EXPECT_NE(taken.Stderr.find("Cannot listen on 127.0.0.1:" + std::to_string(first.Port())), std::string::npos)
        << taken.Stderr;
}
