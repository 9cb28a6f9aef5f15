#pragma once
// The built ecr-server-sim as a child process, for end-to-end tests and benchmarks.
//
//   SimProcess sim({"--generate", "10000"});   // adds "--port 0" unless a --port is given
//   job.Endpoint.Port = sim.Port();
//
// The constructor starts the program and returns once it printed its listening
// line, with the port parsed from it; it throws std::runtime_error (with the
// program's stderr) when the program ends first or says nothing within 30 s.
// The destructor always kills (SIGKILL) and reaps a child that still runs, with
// bounded waits only, so a test never hangs on it.
//
// Threads: one object belongs to one thread. A reader thread of its own drains the
// child's stdout and stderr (so a chatty --log never blocks the child); Stderr and
// WaitForStderr may be called while the child runs.
//
// Linux: posix_spawn, signals and waitpid (SimProcess.cpp). Windows: ChildProcess,
// where the signals stand for what a Windows program takes instead
// (SimProcessWindows.cpp): SIGINT and SIGTERM press Ctrl-C, SIGKILL ends the
// process; the closed streams are not there.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class SimProcess {
public:
    // Standard streams the child starts without (the rest as usual: stdin on
    // /dev/null, stdout and stderr read by the reader thread). Closed{} closes none.
    struct Closed {
        bool Stdin;
        bool Stderr;
    };
    // Returns without waiting for the listening line: for a child that a test
    // stops while it loads its journal. Port() is 0 then.
    struct NoListen {};

    explicit SimProcess(std::vector<std::string> arguments = {}, Closed closed = {});
    SimProcess(std::vector<std::string> arguments, NoListen);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    std::uint16_t Port() const { return FPort; }
    int Pid() const { return FPid; }

    // Sends signal to the child (nothing once it has been reaped).
    void Kill(int signal);
    // The signal that ends the child at once, without its cooperation (SIGKILL).
    static const int KillSignal;
    // Waits up to bound for the child to end and reaps it. Returns its exit status,
    // or 128 + the signal that ended it (again on later calls); nullopt when it
    // still runs.
    std::optional<int> Wait(std::chrono::milliseconds bound = std::chrono::seconds(30));
    // SIGTERM and Wait; a child that does not end in time gets SIGKILL and -1.
    int Stop();

    // What the child wrote to stderr (and to stdout) so far.
    std::string Stderr() const;
    std::string Stdout() const;
    // Waits until stderr contains text; false when it did not within bound.
    bool WaitForStderr(std::string_view text, std::chrono::milliseconds bound = std::chrono::seconds(30));

    // Runs the program with exactly these arguments until it ends (for --help, bad
    // options, load failures); kills it after bound.
    struct Result {
        int Status = -1;  // as Wait
        std::string Stdout;
        std::string Stderr;
    };
    static Result Run(std::vector<std::string> arguments,
                      std::chrono::milliseconds bound = std::chrono::seconds(30));

    // The path of the built program.
    static const char* Path();

private:
    void Spawn(const std::vector<std::string>& arguments, Closed closed = {});
    void ReadOutput();
    void WaitForListening();
    // The first line on stdout (empty when none came in time), and stderr so far.
    std::string WaitForFirstLine(std::string& stderrText);
    void Cleanup() noexcept;

    int FPid = -1;  // -1 once reaped
    class ChildProcess* FChild = nullptr;  // Windows: the runner, owned
    std::optional<int> FStatus;  // set when reaped
    std::uint16_t FPort = 0;
    int FOut = -1, FErr = -1;  // read ends, owned by the reader thread once it runs
    std::thread FReader;

    mutable std::mutex FLock;  // guards what the reader thread fills in
    std::condition_variable FChanged;
    std::string FStdout, FStderr;
    bool FOutputClosed = false;  // both pipes reached their end
    bool FStopReader = false;
};
