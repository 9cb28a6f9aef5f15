#pragma once
// A program run as a child process for end-to-end tests, the same on both
// systems: arguments in UTF-8, a working folder, standard input from a file or
// the null device, standard output and error each into a file or into a pipe
// that a reader thread of this object drains (so a chatty child never blocks).
// A bounded wait; the destructor kills and reaps a child that still runs, so a
// test never hangs on it.
//
// Linux: posix_spawn and waitpid. Windows: CreateProcessW with inherited pipe
// and file handles (only those: an explicit handle list, so children started
// at the same time by other threads do not hold each other's pipes open).
// Ctrl-C is not here: on Linux a test sends SIGINT to Pid(); under wine a
// console event cannot be sent between processes without a console, so the
// Windows build presses Ctrl-C from the build machine (kill -INT of the wine
// process, which wine hands on as CTRL_C_EVENT).
//
// Threads: one object belongs to one thread; Out and Err may be read while the
// child runs.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct TChildStart {
    std::string Program;                 // a path, UTF-8
    std::vector<std::string> Arguments;  // without the program
    std::string Folder;                  // empty: this process's folder
    std::string StdinPath;               // empty: the null device
    std::string StdoutPath, StderrPath;  // empty: a pipe, read into Out and Err
};

class ChildProcess {
public:
    // Throws std::runtime_error when the program cannot be started.
    explicit ChildProcess(const TChildStart& start);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The system's process id (on Windows the Windows one, not wine's).
    std::uint32_t Pid() const { return FPid; }

    // Waits up to bound for the child to end. Its exit status (on Linux 128 + the
    // signal that ended it), again on later calls; nullopt while it runs.
    std::optional<int> Wait(std::chrono::milliseconds bound = std::chrono::seconds(30));
    // Ends the child at once, without its cooperation, and reaps it.
    void Kill() noexcept;

    // What the child wrote into its pipes so far.
    std::string Out() const;
    std::string Err() const;
    // Waits until the child's stderr pipe has carried text; false after bound.
    bool WaitForErr(std::string_view text, std::chrono::milliseconds bound = std::chrono::seconds(30)) const;

private:
    struct TSystem;  // the process and pipe handles, per system
    void Read(int stream);  // on a reader thread: 0 stdout, 1 stderr

    TSystem* FSystem = nullptr;
    std::uint32_t FPid = 0;
    std::optional<int> FStatus;
    std::thread FReaders[2];

    mutable std::mutex FLock;  // guards what the readers fill in
    mutable std::condition_variable FChanged;
    std::string FOut, FErr;
};
