#pragma once
// Runs the built ekl as a child process for end-to-end tests: arguments, a chosen
// standard input (/dev/null or a descriptor such as a pseudo-terminal), standard
// output and error captured in files, a signal while it runs, and a bounded wait
// that kills a hung child.
//
// Threads: one test thread drives one child.
//
// Linux: posix_spawn, signals and waitpid (EklChildPosix.cpp). Windows: the test
// support's ChildProcess (EklChildWindows.cpp), with the standard streams as
// default only, and the signals standing for what a Windows program takes:
// SIGINT and SIGTERM press Ctrl-C in the child's console. The pseudo-terminal
// is Linux's.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/LineEnd.h"

// The export text ekl writes for lines given with LF: their line ends made the
// system's (LF on Linux, CR LF on Windows).
inline std::string Exported(std::string_view linesWithLf) {
    std::string text;
    for (const char c : linesWithLf) {
        if (c == '\n') text += SystemLineEnd;
        else text += c;
    }
    return text;
}

struct EklResult {
    int Status = -1;  // the exit status, or 128 + the signal that ended it
    std::string Out, Err;
    long PeakRssKiB = 0;  // Linux: the child's peak resident memory
};

// The child's standard streams: a descriptor of the test's to give it, Default
// (stdin /dev/null, stdout and stderr captured), or Closed (the child starts
// without it).
struct EklStreams {
    static constexpr int Default = -1;
    static constexpr int Closed = -2;
    int In = Default, Out = Default, Err = Default;
};

class EklChild {
public:
    // stdinFd < 0: /dev/null; stderrFd < 0: captured. The child runs in folder.
    EklChild(const std::vector<std::string>& args, const std::string& folder, int stdinFd = -1,
             int stderrFd = -1);
    EklChild(const std::vector<std::string>& args, const std::string& folder, EklStreams streams);
    ~EklChild();
    EklChild(const EklChild&) = delete;
    EklChild& operator=(const EklChild&) = delete;

    void Signal(int signal);
    int Pid() const { return FPid; }
    // What the child wrote to stderr so far.
    std::string ErrSoFar() const;
    // Waits for the end; a child still running after bound is killed and the test fails.
    EklResult Wait(std::chrono::seconds bound = std::chrono::seconds(30));

private:
    int FPid = -1;
    std::string FOutPath, FErrPath;
    std::shared_ptr<void> FRunner;  // Windows: the ChildProcess
};

// A UTF-8 name as a path of this system (Windows would read a narrow string in
// its ANSI code page).
std::filesystem::path PathOf(const std::string& utf8);

// A fresh empty folder under the temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::string& Path() const { return FPath; }
    std::string operator/(const std::string& name) const { return FPath + "/" + name; }
    // The names in the folder, sorted.
    std::vector<std::string> Names() const;

private:
    std::string FPath;
};

// args, then "--port" and the port of server (a FakeEcrServer or a SimProcess).
template <class Server>
std::vector<std::string> WithPort(std::vector<std::string> args, const Server& server) {
    args.push_back("--port");
    args.push_back(std::to_string(server.Port()));
    return args;
}

std::string ReadFileText(const std::string& path);
void WriteFileText(const std::string& path, const std::string& text);

// A pseudo-terminal: Terminal is the side a child gets, Master the side a test
// types on and reads from.
struct PseudoTerminal {
    PseudoTerminal();
    ~PseudoTerminal();
    // Everything the child wrote to the terminal until it closed its side.
    std::string ReadAll();
    // Reads what the child writes while it runs, until the text read so far holds
    // text; false when it did not within bound. Shown() is the text read so far.
    bool ReadUntil(std::string_view text, std::chrono::seconds bound = std::chrono::seconds(10));
    const std::string& Shown() const { return FShown; }
    int Master = -1;
    int Terminal = -1;

private:
    std::string FShown;
};
