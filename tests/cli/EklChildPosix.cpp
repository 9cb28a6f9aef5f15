// EklChild on Linux: posix_spawn, signals and waitpid; the pseudo-terminal.
#include "EklChild.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

extern char** environ;

PseudoTerminal::PseudoTerminal() {
    Master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (Master < 0 || ::grantpt(Master) != 0 || ::unlockpt(Master) != 0)
        throw std::runtime_error("no pseudo-terminal");
    Terminal = ::open(::ptsname(Master), O_RDWR | O_NOCTTY);
    if (Terminal < 0) throw std::runtime_error("cannot open the pseudo-terminal");
}

PseudoTerminal::~PseudoTerminal() {
    if (Terminal >= 0) ::close(Terminal);
    ::close(Master);
}

std::string PseudoTerminal::ReadAll() {
    if (Terminal >= 0) ::close(Terminal);
    Terminal = -1;
    std::string text;
    char buffer[4096];
    // Once no one holds the terminal side, read fails with EIO.
    for (ssize_t n; (n = ::read(Master, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    return text;
}

bool PseudoTerminal::ReadUntil(std::string_view text, std::chrono::seconds bound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    char buffer[4096];
    while (FShown.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= until) return false;
        pollfd entry{Master, POLLIN, 0};
        if (::poll(&entry, 1, 50) <= 0) continue;
        const ssize_t n = ::read(Master, buffer, sizeof buffer);
        if (n <= 0) return false;
        FShown.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

EklChild::EklChild(const std::vector<std::string>& args, const std::string& folder, int stdinFd,
                   int stderrFd)
    : EklChild(args, folder, EklStreams{stdinFd, EklStreams::Default, stderrFd}) {}

EklChild::EklChild(const std::vector<std::string>& args, const std::string& folder, EklStreams streams)
    : FOutPath(folder + "/../" + std::filesystem::path(folder).filename().string() + ".out"),
      FErrPath(folder + "/../" + std::filesystem::path(folder).filename().string() + ".err") {
    // The captured output lives beside the folder, so the folder holds only what
    // ekl itself wrote there.
    std::vector<std::string> argv{EKL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (auto& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    auto stream = [&](int given, int fd, const char* defaultPath, int flags) {
        if (given >= 0) posix_spawn_file_actions_adddup2(&actions, given, fd);
        else if (given == EklStreams::Closed) posix_spawn_file_actions_addclose(&actions, fd);
        else posix_spawn_file_actions_addopen(&actions, fd, defaultPath, flags, 0600);
    };
    stream(streams.In, 0, "/dev/null", O_RDONLY);
    stream(streams.Out, 1, FOutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    stream(streams.Err, 2, FErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    const int rc = ::posix_spawn(&FPid, EKL_PATH, &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " EKL_PATH);
}

EklChild::~EklChild() {
    if (FPid > 0) {
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, nullptr, 0);
    }
    ::unlink(FOutPath.c_str());
    ::unlink(FErrPath.c_str());
}

void EklChild::Signal(int signal) { ::kill(FPid, signal); }

std::string EklChild::ErrSoFar() const { return ReadFileText(FErrPath); }

EklResult EklChild::Wait(std::chrono::seconds bound) {
    EklResult result;
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + bound;
    pid_t done = 0;
    rusage usage{};
    while ((done = ::wait4(FPid, &status, WNOHANG, &usage)) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (done != FPid) {
        ADD_FAILURE() << "ekl did not end within " << bound.count() << " s";
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, &status, 0);
    }
    FPid = -1;
    result.PeakRssKiB = usage.ru_maxrss;
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.Out = ReadFileText(FOutPath);
    result.Err = ReadFileText(FErrPath);
    return result;
}
