// ecr-server-sim: loads the journal, listens, and serves until a stop request
// (SIGINT, SIGTERM or SIGHUP; on Windows Ctrl-C, Ctrl-Break or closing the console).

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/ProgramArguments.h"
#include "platform/StandardStreams.h"
#include "platform/StopRequest.h"
#include "sim/SimJournal.h"
#include "sim/SimOptions.h"
#include "sim/SimServer.h"

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

// ECR ecr's journal: its own file, or the source every other register serves.
void LoadJournal(const SimOptions& options, std::uint8_t ecr, SimJournal& journal) {
    if (const auto own = options.EcrJournalFiles.find(ecr); own != options.EcrJournalFiles.end()) {
        journal.LoadFile(own->second, options.JournalEncoding);
        return;
    }
    switch (options.Source) {
        case SimJournalSource::File:
            journal.LoadFile(options.JournalFile, options.JournalEncoding);
            break;
        case SimJournalSource::Generated:
            journal.Generate(options.GenerateCount);
            break;
        case SimJournalSource::Sample:
            journal.LoadSample();
            break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything opens a descriptor: a closed stderr must not become a
    // connection that --log then writes into.
    RestrictLibrarySearch();
    OpenStandardStreams();
    // Lines end in "\n" on every system, as a reader of the log expects.
    SetBinary(1);
    SetBinary(2);
    // While the journal loads there is nothing to stop or save, and the load may
    // wait for ever (a FIFO without a writer): a stop request ends the program at once.
    StopRequest::SetLeaveAtOnce(true);
    StopRequest::Watch();

    SimOptions options;
    try {
        options = ParseSimOptions(ProgramArguments(argc, argv));
    } catch (const ESimUsage& error) {
        WriteMessage(2, std::string("ecr-server-sim: ") + error.what() +
                            "\nTry 'ecr-server-sim --help' for more information.\n");
        return ExitUsage;
    }
    if (options.Help) {
        WriteMessage(1, SimHelpText());
        return 0;
    }
    if (options.Version) {
        WriteMessage(1, SimVersionText() + "\n");
        return 0;
    }

    try {
        SimJournals journals(options.Ecrs);
        for (std::size_t i = 0; i < journals.size(); ++i)
            LoadJournal(options, static_cast<std::uint8_t>(i + 1), journals[i]);
        // From here on a request is recorded and ends the wait below; the
        // server's threads never take one.
        StopRequest::SetLeaveAtOnce(false);
        SimServer server(options, journals);
        StopRequest::StartShielded([&] { server.Start(); });
        WriteMessage(1, "ecr-server-sim listening on 127.0.0.1:" + std::to_string(server.Port()) + "\n");
        StopRequest::WaitRequested();
        server.Stop();
    } catch (const std::exception& error) {
        WriteMessage(2, std::string("ecr-server-sim: ") + error.what() + "\n");
        return ExitFailure;
    }
    return 0;
}
