#include "ChildProcess.h"

#include <windows.h>

#include <csignal>
#include <mutex>
#include <stdexcept>

#include "platform/WideText.h"

namespace {

// One argument as the C runtime of the child splits it again: in quotes, with
// the backslashes before a quote (and before the closing quote) doubled.
void AppendQuoted(std::wstring& line, const std::wstring& argument) {
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("ChildProcess: " + what + ": error " + std::to_string(::GetLastError()));
}

// A handle the child inherits: a file to read or write (made anew), a device
// or named pipe ("\\.\..."), or the null device.
HANDLE OpenInherited(const std::string& path, bool write) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const bool device = path.empty() || path.starts_with("\\\\.\\");
    const HANDLE file = ::CreateFileW(WideFromUtf8(path.empty() ? "NUL" : path).c_str(),
                                      write ? GENERIC_WRITE : GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                                      write && !device ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) Fail("cannot open " + path);
    return file;
}

}  // namespace

struct ChildProcess::TSystem {
    HANDLE Process = nullptr;
    HANDLE Read[2] = {nullptr, nullptr};  // our ends of the pipes, or null
};

ChildProcess::ChildProcess(const TChildStart& start) : FSystem(new TSystem) {
    // The child's ends; closed here once the child holds them.
    HANDLE ends[3] = {OpenInherited(start.StdinPath, false), nullptr, nullptr};
    const std::string* paths[2] = {&start.StdoutPath, &start.StderrPath};
    for (int stream = 0; stream < 2; ++stream) {
        if (!paths[stream]->empty()) {
            ends[1 + stream] = OpenInherited(*paths[stream], true);
            continue;
        }
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        if (!::CreatePipe(&FSystem->Read[stream], &ends[1 + stream], &inherit, 0)) Fail("cannot make a pipe");
        ::SetHandleInformation(FSystem->Read[stream], HANDLE_FLAG_INHERIT, 0);
    }

    std::wstring line;
    AppendQuoted(line, WideFromUtf8(start.Program));
    for (const std::string& argument : start.Arguments) {
        line += L' ';
        AppendQuoted(line, WideFromUtf8(argument));
    }

    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> attributes(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    ::InitializeProcThreadAttributeList(list, 1, 0, &size);
    ::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, ends, sizeof ends, nullptr, nullptr);

    STARTUPINFOEXW info{};
    info.StartupInfo.cb = sizeof info;
    info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    info.StartupInfo.hStdInput = ends[0];
    info.StartupInfo.hStdOutput = ends[1];
    info.StartupInfo.hStdError = ends[2];
    info.lpAttributeList = list;
    PROCESS_INFORMATION process{};
    const std::wstring folder = WideFromUtf8(start.Folder);
    const BOOL started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                                          EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_CONSOLE,
                                          nullptr,
                                          folder.empty() ? nullptr : folder.c_str(), &info.StartupInfo, &process);
    const DWORD error = ::GetLastError();
    ::DeleteProcThreadAttributeList(list);
    for (const HANDLE end : ends) ::CloseHandle(end);
    if (!started) {
        for (const HANDLE read : FSystem->Read)
            if (read) ::CloseHandle(read);
        delete FSystem;
        ::SetLastError(error);
        Fail("cannot start " + start.Program);
    }
    ::CloseHandle(process.hThread);
    FSystem->Process = process.hProcess;
    FPid = process.dwProcessId;
    for (int stream = 0; stream < 2; ++stream) {
        if (!FSystem->Read[stream]) continue;
        ++FOpenPipes;
        FReaders[stream] = std::thread(&ChildProcess::Read, this, stream);
    }
}

ChildProcess::~ChildProcess() {
    Kill();
    for (std::thread& reader : FReaders)
        if (reader.joinable()) reader.join();
    for (const HANDLE read : FSystem->Read)
        if (read) ::CloseHandle(read);
    ::CloseHandle(FSystem->Process);
    delete FSystem;
}

void ChildProcess::Read(int stream) {
    char buffer[4096];
    DWORD got = 0;
    // The pipe ends when the child and every process it started have closed it.
    while (::ReadFile(FSystem->Read[stream], buffer, sizeof buffer, &got, nullptr) && got > 0) {
        std::lock_guard lock(FLock);
        (stream == 0 ? FOut : FErr).append(buffer, got);
        FChanged.notify_all();
    }
    std::lock_guard lock(FLock);
    --FOpenPipes;
    FChanged.notify_all();
}

bool ChildProcess::WaitForOutputEnd(std::chrono::milliseconds bound) const {
    std::unique_lock lock(FLock);
    return FChanged.wait_for(lock, bound, [&] { return FOpenPipes == 0; });
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds bound) {
    if (FStatus) return FStatus;
    if (::WaitForSingleObject(FSystem->Process, static_cast<DWORD>(bound.count())) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    ::GetExitCodeProcess(FSystem->Process, &code);
    FStatus = static_cast<int>(code);
    return FStatus;
}

void ChildProcess::Kill() noexcept {
    if (FStatus) return;
    ::TerminateProcess(FSystem->Process, 137);
    ::WaitForSingleObject(FSystem->Process, INFINITE);
    Wait(std::chrono::milliseconds(0));
}

void ChildProcess::Signal(int) {
    if (Wait(std::chrono::milliseconds(0))) return;
    // This process borrows the child's console for the press, one at a time. The
    // event reaches this process too, maybe after it has left the console again:
    // a handler that takes every event keeps it alive, for good.
    static std::mutex consoleLock;
    static const BOOL ignoring = ::SetConsoleCtrlHandler([](DWORD) -> BOOL { return TRUE; }, TRUE);
    (void)ignoring;
    const std::lock_guard lock(consoleLock);
    ::FreeConsole();
    if (!::AttachConsole(FPid)) Fail("cannot attach to the console of the child");
    const BOOL pressed = ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    const DWORD error = ::GetLastError();
    ::FreeConsole();
    ::SetLastError(error);
    if (!pressed) Fail("cannot press a key in the console of the child");
}

std::string ChildProcess::Out() const {
    std::lock_guard lock(FLock);
    return FOut;
}

std::string ChildProcess::Err() const {
    std::lock_guard lock(FLock);
    return FErr;
}

bool ChildProcess::WaitForErr(std::string_view text, std::chrono::milliseconds bound) const {
    std::unique_lock lock(FLock);
    return FChanged.wait_for(lock, bound, [&] { return FErr.find(text) != std::string::npos; });
}
