// What SimProcess does the same on both systems; the rest is in SimProcessPosix.cpp
// and SimProcessWindows.cpp.
#include "SimProcess.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

const char* SimProcess::Path() { return ECR_SERVER_SIM_PATH; }

SimProcess::SimProcess(std::vector<std::string> arguments, Closed closed) {
    const bool hasPort = std::any_of(arguments.begin(), arguments.end(), [](const std::string& a) {
        return a == "--port" || a.starts_with("--port=");
    });
    if (!hasPort) arguments.insert(arguments.begin(), {"--port", "0"});
    Spawn(arguments, closed);
    try {
        WaitForListening();
    } catch (...) {
        Cleanup();  // the destructor does not run for a constructor that throws
        throw;
    }
}

SimProcess::SimProcess(std::vector<std::string> arguments, NoListen) { Spawn(arguments); }

SimProcess::~SimProcess() { Cleanup(); }

void SimProcess::WaitForListening() {
    std::string stderrText;
    const std::string line = WaitForFirstLine(stderrText);
    constexpr std::string_view ListeningPrefix = "ecr-server-sim listening on 127.0.0.1:";
    if (line.starts_with(ListeningPrefix)) {
        const int port = std::atoi(line.c_str() + ListeningPrefix.size());
        if (port > 0 && port <= 65535) {
            FPort = static_cast<std::uint16_t>(port);
            return;
        }
    }
    throw std::runtime_error("SimProcess: ecr-server-sim did not start listening; stdout: " + line +
                             "; stderr: " + stderrText);
}
