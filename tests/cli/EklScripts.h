#pragma once
// What the ekl tests share: scripted journals and the runs against them, the
// archive's workbench, and the system's text of a refused connection.

#include <chrono>
#include <string>
#include <vector>

#include "EklChild.h"
#include "FakeEcrServer.h"
#include "SimProcess.h"
#include "SystemCodes.h"
#include "WireBytes.h"
#include "platform/SocketApi.h"

// A journal of two requests: Cyrillic CP1251, an empty line, the end marker.
inline void ScriptJournal(FakeEcrServer& server) {
    server.Reply(0)
        .Reply(0, "35;1;\xcf\xf0\xee\xe4\xe0\xe6\xe0 1;Total 10.00;;x;")
        .Reply(0, "35;2;\xc8\xf2\xee\xe3\xee;00;");
}
inline const std::string JournalUtf8 = Exported("Продажа 1\nTotal 10.00\n\nx\nИтого\n");
inline const std::string JournalRaw = "\xcf\xf0\xee\xe4\xe0\xe6\xe0 1\r\nTotal 10.00\r\n\r\nx\r\n\xc8\xf2\xee\xe3\xee\r\n";
inline const std::string JournalOnWire = CopReqOnWire + DataRequestOnWire(1) + DataRequestOnWire(2);

inline EklResult RunEkl(const std::vector<std::string>& args, const TempFolder& folder) {
    return EklChild(args, folder.Path()).Wait();
}

using Script = void (*)(FakeEcrServer&);

// Runs ekl to its end against a server that plays script.
inline EklResult RunAgainst(Script script, std::vector<std::string> args, const TempFolder& folder) {
    FakeEcrServer server;
    script(server);
    server.Run();
    return RunEkl(WithPort(std::move(args), server), folder);
}

// The code and text of a refused connection as ekl's one-line message has them:
// "111 Connection refused" on Linux.
inline std::string RefusedText() {
    const std::uint32_t code = SystemCodes::Refused();
    return std::to_string(code) + " " + SocketApi::ErrorText(code);
}

// The archive's journal: five lines, a full first page and one line on the second.
inline const std::string Journal = "Sale 1\nTotal 10.00\n\nSale 2\nTotal 20.00\n";

// A simulator's journal file and the folder where ekl runs and writes ekl.txt,
// which is there and empty: archive refuses to replace an earlier export.
struct Workbench {
    TempFolder Folder;
    std::string JournalPath = Folder / "journal.txt";
    TempFolder Work;
    explicit Workbench(const std::string& journal = Journal) {
        WriteFileText(JournalPath, journal);
        WriteFileText(Work / "ekl.txt", "");
    }
    std::vector<std::string> Sim(std::vector<std::string> more) const {
        more.insert(more.begin(), {"--journal", JournalPath, "--log"});
        return more;
    }
    EklResult Ekl(const std::vector<std::string>& args, const SimProcess& sim) const {
        return EklChild(WithPort(args, sim), Work.Path()).Wait();
    }
    std::string File() const { return ReadFileText(Work / "ekl.txt"); }
};

// The clear request as the simulator logs it.
inline constexpr const char* ClearLogged = "CMD 11";

// Whether the simulator logged a clear request. Its log reaches the test after
// ekl has ended, so one that is expected is waited for (bounded to catch a hang).
inline bool ClearWasLogged(SimProcess& sim, bool expected) {
    return expected ? sim.WaitForStderr(ClearLogged, std::chrono::seconds(10))
                    : sim.Stderr().find(ClearLogged) != std::string::npos;
}

inline std::vector<std::string> Archive(std::vector<std::string> more = {}) {
    more.insert(more.begin(), {"archive", "--yes", "-o", "ekl.txt"});
    return more;
}
