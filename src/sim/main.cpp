// ecr-server-sim: loads the journal, listens, and serves until SIGINT or SIGTERM.

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/StandardStreams.h"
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

// While the journal loads there is nothing to stop or save, and the load may
// wait for ever (a FIFO without a writer): a stop signal ends the program at once.
extern "C" void LeaveWhileLoading(int) { ::_exit(0); }

}  // namespace

int main(int argc, char** argv) {
    // Before anything opens a descriptor: a closed stderr must not become a
    // connection that --log then writes into.
    OpenStandardStreams();
    struct sigaction leave{};
    leave.sa_handler = &LeaveWhileLoading;
    sigemptyset(&leave.sa_mask);
    sigaction(SIGINT, &leave, nullptr);
    sigaction(SIGTERM, &leave, nullptr);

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

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);

    try {
        SimJournal journal;
        LoadJournal(options, journal);
        // From here on the signals are taken by sigwait below, never by the
        // handler, and every thread started inherits them blocked; one that came
        // meanwhile waits for the sigwait.
        pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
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
