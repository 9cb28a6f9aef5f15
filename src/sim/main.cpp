// ecr-server-sim: loads the journal, listens, and serves until SIGINT or SIGTERM.

#include <signal.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "sim/SimJournal.h"
#include "sim/SimOptions.h"
#include "sim/SimServer.h"

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

void LoadJournal(const SimOptions& options, SimJournal& journal) {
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
    SimOptions options;
    try {
        options = ParseSimOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const ESimUsage& error) {
        std::fprintf(stderr, "ecr-server-sim: %s\nTry 'ecr-server-sim --help' for more information.\n",
                     error.what());
        return ExitUsage;
    }
    if (options.Help) {
        std::fputs(SimHelpText().c_str(), stdout);
        return 0;
    }
    if (options.Version) {
        std::printf("%s\n", SimVersionText().c_str());
        return 0;
    }

    // The signals are taken by sigwait below, never by a handler, so every
    // thread started from here on inherits them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        SimJournal journal;
        LoadJournal(options, journal);
        SimServer server(options, journal);
        server.Start();
        std::printf("ecr-server-sim listening on 127.0.0.1:%u\n", server.Port());
        std::fflush(stdout);
        int signal = 0;
        while (sigwait(&stopSignals, &signal) != 0) {
        }
        server.Stop();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ecr-server-sim: %s\n", error.what());
        return ExitFailure;
    }
    return 0;
}
