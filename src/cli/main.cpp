// ekl: reads, clears or archives the EKL of a register from the command line, on the
// window's jobs.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/EklCommands.h"
#include "cli/EklExitStatus.h"
#include "cli/EklOptions.h"
#include "cli/EklOutputFile.h"
#include "cli/EklStop.h"
#include "platform/ProgramArguments.h"
#include "platform/StandardStreams.h"
#include "transport/BlockSocket.h"

int main(int argc, char** argv) {
    // Before anything opens a descriptor: a closed stderr must not become the socket.
    RestrictLibrarySearch();
    OpenStandardStreams();
    // Bytes pass unchanged: ekl writes its own line ends (the system's, or CR LF
    // with --raw), which the C runtime must not turn into others.
    SetBinary(1);
    SetBinary(2);
    InstallEklStopSignals();
    TEklOptions options;
    try {
        options = ParseEklOptions(ProgramArguments(argc, argv));
    } catch (const EEklUsage& e) {
        EklReport(e.Message());
        std::fputs(EklUsageLine().c_str(), stderr);
        return EklExit::Usage;
    }
    if (options.Help) {
        std::fputs(EklHelpText().c_str(), stdout);
        return EklExit::Ok;
    }
    if (options.Version) {
        std::printf("ekl %s\n", READEKL_VERSION);
        return EklExit::Ok;
    }
    try {
        // No default: a command missing here does not build (-Werror=switch).
        switch (options.Command) {
        case TEklCommand::Read: return RunEklRead(options);
        case TEklCommand::Clear: return RunEklClear(options);
        case TEklCommand::Archive: return RunEklArchive(options);
        case TEklCommand::None: break;  // ParseEklOptions refuses a command line without one
        }
        return EklExit::Usage;
    } catch (const EEklCancelled& e) {
        EklReport(e.Message());
        return EklExit::Cancelled;
    } catch (const EEklOutput& e) {
        EklReport(e.Message());
        return EklExit::Output;
    } catch (const EBlockSockException& e) {
        // The socket library could not start: no connection is possible.
        EklReport(e.Message());
        return EklExit::Connection;
    } catch (const std::exception& e) {
        EklReport(e.what());
        return EklExit::ServerError;
    }
}
