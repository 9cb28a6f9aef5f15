// ekl end to end, the cases of the Windows build: a Cyrillic -o name, a
// read-only target, NUL, --raw bytes through a pipe, and Ctrl-C while ekl is
// blocked writing into a pipe nobody reads (the console handler cancels the
// write). The SIGINT and SIGTERM cases of the other files press Ctrl-C here.
#include <windows.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "EklScripts.h"

using namespace std::chrono_literals;

namespace {

// ekl with its standard output into a pipe of the runner's.
TChildStart EklThroughPipes(std::vector<std::string> args, const TempFolder& folder) {
    TChildStart start;
    start.Program = EKL_PATH;
    start.Arguments = std::move(args);
    start.Folder = folder.Path();
    return start;
}

}  // namespace

TEST(EklWindows, HelpSpeaksOfWindowsThingsOnly) {
    TempFolder folder;
    const EklResult help = RunEkl({"--help"}, folder);
    ASSERT_EQ(help.Status, 0);
    for (const char* text : {"UTF-8 with CR LF line ends", "CR LF line ends either way", "NUL, and CON or CONOUT$",
                             "any other device name", "Ctrl-C, Ctrl-Break or closing the console", "taskkill /f",
                             "schtasks /create /tn \"ekl archive\" /sc daily /st 02:00",
                             "\"FILE is being written by another ekl\""})
        EXPECT_NE(help.Out.find(text), std::string::npos) << text;
    for (const char* word : {"/dev/null", "FIFO", "SIGINT", "SIGTERM", "SIGHUP", "crontab", "kill -9", "written through:"})
        EXPECT_EQ(help.Out.find(word), std::string::npos) << word;
    // The task's command (/tr) within the 262 characters schtasks takes: ekl.exe
    // itself, its path quoted with \" inside the quotes of /tr, no shell
    // between the task and ekl's exit status.
    const std::size_t tr = help.Out.find("/tr \"");
    ASSERT_NE(tr, std::string::npos);
    const std::size_t end = help.Out.find("\"\n", tr + 5);
    ASSERT_NE(end, std::string::npos);
    const std::string task = help.Out.substr(tr + 5, end - tr - 5);
    EXPECT_LE(task.size(), 262u);
    EXPECT_EQ(task.rfind("\\\"C:\\Program Files\\readekl\\ekl.exe\\\" archive --yes ", 0), 0u) << task;
    EXPECT_EQ(task.find("powershell"), std::string::npos) << task;
    EXPECT_NE(help.Out.find("/xml \"C:\\Program Files\\readekl\\ekl-archive-task.xml\""), std::string::npos);
}

TEST(EklWindows, CarriesTheEventLogsMessageTable) {
    // Event Viewer makes an entry's text from the source's message file, ekl.exe:
    // each event's message is its one insertion string.
    const HMODULE ekl = ::LoadLibraryExW(PathOf(EKL_PATH).wstring().c_str(), nullptr,
                                         LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(ekl, nullptr) << ::GetLastError();
    for (const DWORD event : {1u, 2u}) {
        SCOPED_TRACE(event);
        const wchar_t* report = L"archive of ECR 1 into C:\\EKL\\x.txt ended with exit status 0 (success)";
        DWORD_PTR arguments[] = {reinterpret_cast<DWORD_PTR>(report)};
        wchar_t text[256] = {};
        const DWORD size = ::FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY, ekl, event,
                                            MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text, 256,
                                            reinterpret_cast<va_list*>(arguments));
        ASSERT_NE(size, 0u) << ::GetLastError();
        EXPECT_EQ(std::wstring(text, size), std::wstring(report) + L"\r\n");
    }
    ::FreeLibrary(ekl);
}

TEST(EklWindows, RawBytesAndTextLinesPassAPipeUnchanged) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {"--raw keeps CR LF and CP1251", {"read", "--raw"}, JournalRaw},
        {"text ends lines with CR LF, as Windows' text files", {"read"},
         "Продажа 1\r\nTotal 10.00\r\n\r\nx\r\nИтого\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        FakeEcrServer server;
        ScriptJournal(server);
        server.Run();
        ChildProcess child(EklThroughPipes(WithPort(c.args, server), folder));
        ASSERT_EQ(child.Wait(), 0);
        ASSERT_TRUE(child.WaitForOutputEnd());
        EXPECT_EQ(child.Out(), c.out);
        EXPECT_EQ(child.Err(), "");
    }
}

TEST(EklWindows, CyrillicOutputNameIsTheFileWritten) {
    TempFolder folder;
    const std::string name = "журнал.txt";
    WriteFileText(folder / name, "old export\n");
    const EklResult r = RunAgainst(ScriptJournal, {"read", "-o", name}, folder);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(ReadFileText(folder / name), JournalUtf8);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{name});  // no temporary file left
}

TEST(EklWindows, ReadOnlyTargetIsRefusedBeforeTheServerIsAsked) {
    TempFolder folder;
    const std::string file = folder / "ekl.txt";
    WriteFileText(file, "old export\n");
    ASSERT_TRUE(::SetFileAttributesW(PathOf(file).c_str(), FILE_ATTRIBUTE_READONLY));
    FakeEcrServer server;
    ScriptJournal(server);
    server.Run();
    const EklResult r = RunEkl(WithPort({"read", "-o", "ekl.txt"}, server), folder);
    EXPECT_EQ(r.Status, 5);
    EXPECT_EQ(r.Err,
              "ekl: refusing to replace ekl.txt: it is read-only, as an archive leaves its export, whose sales may be "
              "in no journal any more; choose another name\n");
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"ekl.txt"});
    ::SetFileAttributesW(PathOf(file).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadFileText(file), "old export\n");
}

TEST(EklWindows, NulTakesTheTextDirectly) {
    TempFolder folder;
    const EklResult r = RunAgainst(ScriptJournal, {"read", "-o", "NUL"}, folder);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    EXPECT_TRUE(folder.Names().empty());
}

TEST(EklWindows, DeviceNamesAreRefusedBeforeTheServerIsAsked) {
    for (const std::string name : {"AUX", "com1", "NUL.txt", "Con.log", "lpt1 . ", "prn.txt"}) {
        SCOPED_TRACE(name);
        TempFolder folder;
        FakeEcrServer server;
        ScriptJournal(server);
        server.Run();
        const EklResult r = RunEkl(WithPort({"read", "-o", name}, server), folder);
        EXPECT_EQ(r.Status, 5);
        EXPECT_EQ(r.Err, "ekl: cannot write " + name + ": the name of a device, not of a file\n");
        EXPECT_EQ(server.Connections(), 0);
        EXPECT_TRUE(folder.Names().empty());
    }
}

TEST(EklWindows, OutputPathOfThreeHundredCharactersIsWritten) {
    TempFolder folder;
    // Two long folder names and a long file name: past MAX_PATH, and the
    // temporary file's name beside it too.
    const std::string first(120, 'd'), second(120, 'e'), file = std::string(60, 'f') + ".txt";
    const std::wstring full = L"\\\\?\\" + std::filesystem::absolute(PathOf(folder.Path())).make_preferred().wstring();
    ASSERT_TRUE(::CreateDirectoryW((full + L"\\" + PathOf(first).wstring()).c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW((full + L"\\" + PathOf(first).wstring() + L"\\" + PathOf(second).wstring()).c_str(), nullptr));
    const std::string target = folder.Path() + "\\" + first + "\\" + second + "\\" + file;
    ASSERT_GE(target.size(), 300u);
    const EklResult r = RunAgainst(ScriptJournal, {"read", "-o", target}, folder);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    const std::wstring written = full + L"\\" + PathOf(first).wstring() + L"\\" + PathOf(second).wstring() + L"\\" + PathOf(file).wstring();
    EXPECT_NE(::GetFileAttributesW(written.c_str()), INVALID_FILE_ATTRIBUTES);
    ::DeleteFileW(written.c_str());
    ::RemoveDirectoryW((full + L"\\" + PathOf(first).wstring() + L"\\" + PathOf(second).wstring()).c_str());
    ::RemoveDirectoryW((full + L"\\" + PathOf(first).wstring()).c_str());
}

TEST(EklWindows, ConsoleAsOutputWithoutAUsableConsoleIsStandardOutput) {
    // The child's console here is one wine cannot write to: the text goes where
    // standard output goes, the same bytes as with no -o.
    for (const std::string name : {"CON", "conout$"}) {
        SCOPED_TRACE(name);
        TempFolder folder;
        FakeEcrServer server;
        ScriptJournal(server);
        server.Run();
        ChildProcess child(EklThroughPipes(WithPort({"read", "-o", name}, server), folder));
        const std::optional<int> status = child.Wait();
        ASSERT_TRUE(child.WaitForOutputEnd());
        EXPECT_EQ(status, 0) << child.Err();
        EXPECT_EQ(child.Out(), JournalUtf8);
        EXPECT_EQ(child.Err(), "");
        EXPECT_TRUE(folder.Names().empty());
    }
}

TEST(EklWindows, CtrlCEndsAWriteIntoAPipeThatIsNotRead) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        TempFolder folder;
        // Far more text than the pipe holds.
        SimProcess sim({"--generate", "5000", "--log"});
        const std::string pipeName = "\\\\.\\pipe\\readekl-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                     std::to_string(signal);
        const HANDLE pipe = ::CreateNamedPipeW(PathOf(pipeName).c_str(), PIPE_ACCESS_INBOUND,
                                               PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
        ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
        TChildStart start = EklThroughPipes(WithPort({"read"}, sim), folder);
        start.StdoutPath = pipeName;
        {
            ChildProcess child(start);
            // The read is done (ekl closed its connection) and ekl waits on its output.
            ASSERT_TRUE(sim.WaitForStderr("connection 1: closed", 20s)) << sim.Stderr();
            EXPECT_FALSE(child.Wait(200ms).has_value());
            child.Signal(signal);
            ASSERT_EQ(child.Wait(10s), 130);
            ASSERT_TRUE(child.WaitForOutputEnd());
            EXPECT_EQ(child.Err(), "ekl: cancelled\n");
        }
        ::CloseHandle(pipe);
        EXPECT_TRUE(folder.Names().empty());
    }
}

TEST(EklWindows, ArchivesExportIsInPlaceReadOnlyAndNotHiddenBeforeTheLastLook) {
    // The archive has placed its export and waits on its last look at the end of
    // the EKL; a stop there leaves the export, which no later read -o replaces.
    TempFolder folder;
    WriteFileText(folder / "ekl.txt", "");
    FakeEcrServer server;
    server.Reply(0).Reply(0, "35;1;a;00;").Reply(13).Stall();
    server.Run();
    EklChild child(WithPort(Archive(), server), folder.Path());
    const std::string lookOn = CopReqOnWire + DataRequestOnWire(1) + DataRequestOnWire(2) + DataRequestOnWire(2);
    for (auto until = std::chrono::steady_clock::now() + 10s;
         server.Received() != lookOn && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(2ms);
    ASSERT_EQ(server.Received(), lookOn);
    // Beside FILE only the lock, hidden; FILE read-only and not hidden.
    const std::vector<std::string> names = folder.Names();
    ASSERT_EQ(names.size(), 2u);
    for (const auto& name : names) {
        const DWORD attributes = ::GetFileAttributesW(PathOf(folder / name).c_str());
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << name;
        if (name == "ekl.txt") {
            EXPECT_EQ(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
            EXPECT_NE(attributes & FILE_ATTRIBUTE_READONLY, 0u);
        } else {
            EXPECT_EQ(name.rfind(".ekl-lock-", 0), 0u) << name;
            EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u) << name;
        }
    }
    EXPECT_EQ(ReadFileText(folder / "ekl.txt"), "a\r\n");
    child.Signal(SIGINT);
    const EklResult r = child.Wait(10s);
    EXPECT_EQ(r.Status, 6);
    EXPECT_EQ(r.Err, "ekl: cancelled\nekl: EKL exported to ekl.txt, not cleared\n");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"ekl.txt"});
    EXPECT_EQ(RunAgainst(ScriptJournal, {"read", "-o", "ekl.txt"}, folder).Status, 5);
    EXPECT_EQ(ReadFileText(folder / "ekl.txt"), "a\r\n");
}

TEST(EklWindows, SpellingsThatNameOneFileShareOneLock) {
    // NTFS folds the case of every letter and drops trailing dots and spaces: a
    // second ekl that names the same file so is refused at once, as one that
    // spells it alike.
    const struct {
        const char *held, *other;
    } cases[] = {
        {"\xD0\xBE\xD1\x82\xD1\x87\xD0\xB5\xD1\x82.txt", "\xD0\x9E\xD0\xA2\xD0\xA7\xD0\x95\xD0\xA2.txt"},  // отчет / ОТЧЕТ
        {"ekl.txt", "ekl.txt."},
        {"ekl.txt", "EKL.TXT . "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.other);
        TempFolder folder;
        FakeEcrServer stalls;
        stalls.Reply(0).Reply(0, "35;1;a;b;c;d;").Stall();
        stalls.Run();
        EklChild reader(WithPort({"read", "-o", c.held}, stalls), folder.Path());
        for (auto until = std::chrono::steady_clock::now() + 10s;
             stalls.Received().size() < (CopReqOnWire + DataRequestOnWire(1) + DataRequestOnWire(2)).size() &&
             std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(2ms);
        FakeEcrServer server;
        server.Reply(0).Reply(13).Reply(13).Reply(13).Reply(13).Reply(0);
        server.Run();
        const EklResult refused = RunEkl(WithPort({"archive", "--yes", "-o", c.other}, server), folder);
        EXPECT_EQ(refused.Status, 5);
        EXPECT_EQ(refused.Err, "ekl: " + std::string(c.other) + " is being written by another ekl\nekl: EKL not cleared\n");
        EXPECT_EQ(server.Connections(), 0);
        reader.Signal(SIGINT);
        EXPECT_EQ(reader.Wait(10s).Status, 130);
    }
}

TEST(EklWindows, FileThatAnotherProgramHoldsOpenIsRefusedBeforeTheRead) {
    // Its rename would fail after the whole read with "Access denied".
    TempFolder folder;
    WriteFileText(folder / "ekl.txt", "");
    const HANDLE held = ::CreateFileW(PathOf(folder / "ekl.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"read", "-o", "ekl.txt"}, std::vector<std::string>{"archive", "--yes", "-o", "ekl.txt"}}) {
        SCOPED_TRACE(args[0]);
        FakeEcrServer server;
        ScriptJournal(server);
        server.Run();
        const EklResult r = RunEkl(WithPort(args, server), folder);
        EXPECT_EQ(r.Status, 5);
        EXPECT_EQ(r.Err.substr(0, r.Err.find('\n') + 1), "ekl: cannot write ekl.txt: it is in use by another program\n");
        EXPECT_EQ(server.Connections(), 0);
    }
    ::CloseHandle(held);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"ekl.txt"});
}
