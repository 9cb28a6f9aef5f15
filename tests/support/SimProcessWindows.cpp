// SimProcess on Windows: the simulator run by ChildProcess. The signals stand
// for what a Windows program takes instead: SIGINT and SIGTERM press Ctrl-C in
// the child's console, SIGKILL (and any other) ends the process.
#include "SimProcess.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include "ChildProcess.h"

namespace {

using namespace std::chrono_literals;

constexpr auto StartBound = 30s;

}  // namespace

// Any number but SIGINT's and SIGTERM's; SIGKILL's, which Windows does not name.
const int SimProcess::KillSignal = 9;

void SimProcess::Cleanup() noexcept {
    delete FChild;
    FChild = nullptr;
}

void SimProcess::Spawn(const std::vector<std::string>& arguments, Closed closed) {
    if (closed.Stdin || closed.Stderr) throw std::runtime_error("SimProcess: no closed streams on Windows");
    TChildStart start;
    start.Program = Path();
    start.Arguments = arguments;
    FChild = new ChildProcess(start);
    FPid = static_cast<int>(FChild->Pid());
}

std::string SimProcess::WaitForFirstLine(std::string& stderrText) {
    const auto until = std::chrono::steady_clock::now() + StartBound;
    std::string out;
    while ((out = FChild->Out()).find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
        if (FChild->Wait(10ms)) {
            FChild->WaitForOutputEnd(10s);
            out = FChild->Out();
            break;
        }
    }
    stderrText = FChild->Err();
    return out.substr(0, out.find('\n'));
}

void SimProcess::Kill(int signal) {
    if (!FChild) return;
    if (signal == SIGINT || signal == SIGTERM) FChild->Signal(signal);
    else FChild->Kill();
}

std::optional<int> SimProcess::Wait(std::chrono::milliseconds bound) {
    if (!FChild) return FStatus;
    FStatus = FChild->Wait(bound);
    if (FStatus) FPid = -1;
    return FStatus;
}

int SimProcess::Stop() {
    Kill(SIGTERM);
    if (const auto status = Wait()) return *status;
    FChild->Kill();
    return -1;
}

std::string SimProcess::Stderr() const { return FChild ? FChild->Err() : std::string(); }

std::string SimProcess::Stdout() const { return FChild ? FChild->Out() : std::string(); }

bool SimProcess::WaitForStderr(std::string_view text, std::chrono::milliseconds bound) {
    return FChild && FChild->WaitForErr(text, bound);
}

SimProcess::Result SimProcess::Run(std::vector<std::string> arguments, std::chrono::milliseconds bound) {
    SimProcess process(std::move(arguments), NoListen{});
    Result result;
    if (const auto status = process.Wait(bound)) result.Status = *status;
    else process.FChild->Kill();
    // The child has ended; its pipes reach their end right after.
    process.FChild->WaitForOutputEnd(10s);
    result.Stdout = process.Stdout();
    result.Stderr = process.Stderr();
    return result;
}
