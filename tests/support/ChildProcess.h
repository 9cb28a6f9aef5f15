#pragma once
// A program run as a child process for the Windows build's end-to-end tests
// (SimProcess and EklChild run on it there; on Linux they spawn themselves):
// arguments in UTF-8, a working folder, standard input from a file or the null
// device, standard output and error each into a file or into a pipe that a
// reader thread of this object drains (so a chatty child never blocks). A
// bounded wait; the destructor kills and reaps a child that still runs, so a
// test never hangs on it.
//
// CreateProcessW with inherited pipe and file handles (only those: an explicit
// handle list, so children started at the same time by other threads do not
// hold each other's pipes open). Each child has a console of its own, which its
// standard streams do not use: Signal presses Ctrl-C in it, the stop request a
// Windows program takes (measured under wine: AttachConsole to the child and
// GenerateConsoleCtrlEvent reach its SetConsoleCtrlHandler). Ctrl-Break cannot
// be pressed that way under wine (GenerateConsoleCtrlEvent refuses
// CTRL_BREAK_EVENT with ERROR_INVALID_HANDLE); ekl and the simulator take it on
// the same path as Ctrl-C.
//
// Threads: one object belongs to one thread; Out and Err may be read while the
// child runs. Signal may be called from any thread (one press at a time).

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
    // A stop request, under the name of a Linux signal that stands for it: SIGINT
    // and SIGTERM both press Ctrl-C. Nothing once the child has ended.
    void Signal(int signal);

    // What the child wrote into its pipes so far.
    std::string Out() const;
    std::string Err() const;
    // Waits until the child's stderr pipe has carried text; false after bound.
    bool WaitForErr(std::string_view text, std::chrono::milliseconds bound = std::chrono::seconds(30)) const;
    // Waits until both pipes have reached their end (the child has ended and
    // nothing else holds them), so Out and Err are whole; false after bound.
    bool WaitForOutputEnd(std::chrono::milliseconds bound = std::chrono::seconds(30)) const;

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
    int FOpenPipes = 0;
};
