// EklChild on Windows: ekl run by the test support's ChildProcess, its output
// in files beside the folder as on Linux.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "ChildProcess.h"
#include "EklChild.h"

namespace {

ChildProcess& Runner(const std::shared_ptr<void>& runner) { return *static_cast<ChildProcess*>(runner.get()); }

}  // namespace

EklChild::EklChild(const std::vector<std::string>& args, const std::string& folder, int stdinFd, int stderrFd)
    : EklChild(args, folder, EklStreams{stdinFd, EklStreams::Default, stderrFd}) {}

EklChild::EklChild(const std::vector<std::string>& args, const std::string& folder, EklStreams streams)
    : FOutPath(folder + "/../" + PathOf(folder).filename().string() + ".out"),
      FErrPath(folder + "/../" + PathOf(folder).filename().string() + ".err") {
    if (streams.In != EklStreams::Default || streams.Out != EklStreams::Default || streams.Err != EklStreams::Default)
        throw std::runtime_error("EklChild: only the default streams on Windows");
    TChildStart start;
    start.Program = EKL_PATH;
    start.Arguments = args;
    start.Folder = folder;
    start.StdoutPath = FOutPath;
    start.StderrPath = FErrPath;
    auto* child = new ChildProcess(start);
    FRunner = std::shared_ptr<void>(child, [](void* p) { delete static_cast<ChildProcess*>(p); });
    FPid = static_cast<int>(child->Pid());
}

EklChild::~EklChild() {
    FRunner.reset();  // kills a child that still runs
    std::error_code ignored;
    std::filesystem::remove(PathOf(FOutPath), ignored);
    std::filesystem::remove(PathOf(FErrPath), ignored);
}

void EklChild::Signal(int signal) { Runner(FRunner).Signal(signal); }

std::string EklChild::ErrSoFar() const { return ReadFileText(FErrPath); }

EklResult EklChild::Wait(std::chrono::seconds bound) {
    EklResult result;
    ChildProcess& child = Runner(FRunner);
    std::optional<int> status = child.Wait(bound);
    if (!status) {
        ADD_FAILURE() << "ekl did not end within " << bound.count() << " s";
        child.Kill();
        status = child.Wait(std::chrono::milliseconds(0));
    }
    FPid = -1;
    result.Status = status.value_or(-1);
    result.Out = ReadFileText(FOutPath);
    result.Err = ReadFileText(FErrPath);
    return result;
}
