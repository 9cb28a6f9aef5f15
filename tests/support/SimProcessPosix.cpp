#include "SimProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr auto StartBound = 30s;  // generous: sanitizer builds start slowly

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("SimProcess: " + what + ": " + std::strerror(errno));
}

}  // namespace

const int SimProcess::KillSignal = SIGKILL;


void SimProcess::Cleanup() noexcept {
    if (FPid > 0) {
        Kill(SIGKILL);
        Wait(10s);
    }
    {
        std::lock_guard lock(FLock);
        FStopReader = true;
    }
    if (FReader.joinable()) FReader.join();
}

void SimProcess::Spawn(const std::vector<std::string>& arguments, Closed closed) {
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0) Fail("pipe");
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        Fail("pipe");
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(Path()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (closed.Stdin) posix_spawn_file_actions_addclose(&actions, 0);
    else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (closed.Stderr) posix_spawn_file_actions_addclose(&actions, 2);
    else posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    const int rc = ::posix_spawn(&FPid, Path(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (rc != 0) {
        ::close(out[0]);
        ::close(err[0]);
        FPid = -1;
        errno = rc;
        Fail(std::string("cannot start ") + Path());
    }
    FOut = out[0];
    FErr = err[0];
    FReader = std::thread([this] { ReadOutput(); });
}

void SimProcess::ReadOutput() {
    int fds[2] = {FOut, FErr};
    std::string* targets[2] = {&FStdout, &FStderr};
    char buffer[4096];
    while (fds[0] >= 0 || fds[1] >= 0) {
        {
            std::lock_guard lock(FLock);
            if (FStopReader) break;
        }
        pollfd entries[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
        if (::poll(entries, 2, 100) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i] < 0 || entries[i].revents == 0) continue;
            const ssize_t got = ::read(fds[i], buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            std::lock_guard lock(FLock);
            if (got > 0) {
                targets[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                ::close(fds[i]);
                fds[i] = -1;
            }
            FChanged.notify_all();
        }
    }
    for (int fd : fds)
        if (fd >= 0) ::close(fd);
    std::lock_guard lock(FLock);
    FOutputClosed = true;
    FChanged.notify_all();
}

std::string SimProcess::WaitForFirstLine(std::string& stderrText) {
    std::unique_lock lock(FLock);
    const bool ready = FChanged.wait_for(lock, StartBound, [this] {
        return FStdout.find('\n') != std::string::npos || FOutputClosed;
    });
    stderrText = FStderr;
    return ready ? FStdout.substr(0, FStdout.find('\n')) : std::string();
}

void SimProcess::Kill(int signal) {
    if (FPid > 0) ::kill(FPid, signal);
}

std::optional<int> SimProcess::Wait(std::chrono::milliseconds bound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (FPid > 0) {
        int status = 0;
        const pid_t rc = ::waitpid(FPid, &status, WNOHANG);
        if (rc == FPid) {
            FPid = -1;
            FStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return FStatus;
        }
        if (rc < 0 && errno != EINTR) {
            FPid = -1;
            FStatus = -1;
            return FStatus;
        }
        if (std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(2ms);
    }
    return FStatus;
}

int SimProcess::Stop() {
    Kill(SIGTERM);
    if (const auto status = Wait()) return *status;
    Kill(SIGKILL);
    Wait(10s);
    return -1;
}

std::string SimProcess::Stderr() const {
    std::lock_guard lock(FLock);
    return FStderr;
}

std::string SimProcess::Stdout() const {
    std::lock_guard lock(FLock);
    return FStdout;
}

bool SimProcess::WaitForStderr(std::string_view text, std::chrono::milliseconds bound) {
    std::unique_lock lock(FLock);
    return FChanged.wait_for(lock, bound, [&] { return FStderr.find(text) != std::string::npos; });
}

SimProcess::Result SimProcess::Run(std::vector<std::string> arguments, std::chrono::milliseconds bound) {
    SimProcess process(std::move(arguments), NoListen{});
    Result result;
    if (const auto status = process.Wait(bound)) result.Status = *status;
    else process.Kill(SIGKILL);
    {
        // The child has ended; its pipes reach their end right after.
        std::unique_lock lock(process.FLock);
        process.FChanged.wait_for(lock, 10s, [&] { return process.FOutputClosed; });
        result.Stdout = process.FStdout;
        result.Stderr = process.FStderr;
    }
    return result;
}
