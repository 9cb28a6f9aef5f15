// ekl end to end, the cases that need what only Linux has: file permissions and
// a read-only folder, /dev/null and FIFOs, pseudo-terminals (the clear question,
// the progress line), symbolic links, closed standard streams, a generated
// locale, SIGSTOP and a file size limit. The Windows build leaves this file out;
// its own cases (NUL, a read-only file, a Cyrillic name, bytes through a pipe)
// are in EklWindowsTest.cpp.

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ClosedPort.h"
#include "EklScripts.h"
#include "GeneratedLocale.h"

using namespace std::chrono_literals;

namespace {

// For its lifetime the umask of this process, and so of the ekl it starts, is mask.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : FPrevious(::umask(mask)) {}
    ~ScopedUmask() { ::umask(FPrevious); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    const mode_t FPrevious;
};

// Every file under folder, with its path inside it, sorted.
std::vector<std::string> AllFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.push_back(entry.path().lexically_relative(folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

bool IsLink(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Waits until the pipe whose read end is fd holds as much as it can take.
bool WaitUntilFull(int fd) {
    const int capacity = ::fcntl(fd, F_GETPIPE_SZ);
    for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
        int queued = 0;
        if (::ioctl(fd, FIONREAD, &queued) == 0 && queued >= capacity) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// For its lifetime the ekl children started get the fault shim preloaded, with
// fault as EKL_FAULT (FaultShim.cpp), and log, when given, as the file where the
// shim notes each fault it made. A sanitizer's run-time would refuse a library
// loaded before it, unless told not to look.
class ScopedFault {
public:
    explicit ScopedFault(const char* fault, const std::string& log = "") {
        if (!log.empty()) ::setenv("EKL_FAULT_LOG", log.c_str(), 1);
        const char* asan = std::getenv("ASAN_OPTIONS");
        FAsan = asan ? std::optional<std::string>(asan) : std::nullopt;
        ::setenv("ASAN_OPTIONS", ((asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0").c_str(), 1);
        ::setenv("LD_PRELOAD", EKL_FAULT_SHIM, 1);
        ::setenv("EKL_FAULT", fault, 1);
    }
    ~ScopedFault() {
        ::unsetenv("LD_PRELOAD");
        ::unsetenv("EKL_FAULT");
        ::unsetenv("EKL_FAULT_LOG");
        if (FAsan) ::setenv("ASAN_OPTIONS", FAsan->c_str(), 1);
        else ::unsetenv("ASAN_OPTIONS");
    }
    ScopedFault(const ScopedFault&) = delete;
    ScopedFault& operator=(const ScopedFault&) = delete;

private:
    std::optional<std::string> FAsan;
};

}  // namespace

TEST(Ekl, HelpNamesLinuxFilesSignalsAndACrontabLine) {
    TempFolder folder;
    const EklResult help = RunEkl({"--help"}, folder);
    for (const char* text : {"(/dev/null, a FIFO)", "a symbolic link is written through", "SIGTERM or SIGHUP",
                             "0 2 * * * ekl archive --yes", "instead of UTF-8 with LF"})
        EXPECT_NE(help.Out.find(text), std::string::npos) << text;
    EXPECT_EQ(help.Out.find("schtasks"), std::string::npos);
}

TEST(Ekl, ReadToAFileReplacesItWhole) {
    TempFolder folder;
    const std::string file = folder / "ekl.txt";
    WriteFileText(file, "old export\n");
    ::chmod(file.c_str(), 0604);  // the new file gets a new file's permissions
    const ScopedUmask mask(027);
    const EklResult r = RunAgainst(ScriptJournal, {"read", "-o", "ekl.txt"}, folder);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(ReadFileText(file), JournalUtf8);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"ekl.txt"});  // no temporary file left
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);  // 0666 less the umask
}

TEST(Ekl, ReadOfALongJournalTakesAtMostTwiceItsWireBytesOfMemoryAndArchiveOnce) {
#ifdef EKL_SANITIZED
    GTEST_SKIP() << "a sanitizer's shadow memory would count as ekl's";
#endif
    constexpr long lines = 400000;
    // The archive holds the lines while it writes, reads back and compares the
    // file, and again for its last look; the text goes out in pieces and is
    // never whole beside them, so it keeps within one times the wire bytes.
    const struct {
        std::vector<std::string> args;
        long timesWire;
    } cases[] = {
        {{"read", "-q", "-o", "ekl.txt"}, 2},
        {{"archive", "--yes", "-q", "-o", "ekl.txt"}, 1},
    };
    for (const auto& [args, timesWire] : cases) {
        SCOPED_TRACE(args[0]);
        TempFolder folder;
        SimProcess sim({"--generate", std::to_string(lines)});
        const EklResult r = EklChild(WithPort(args, sim), folder.Path()).Wait(120s);
        ASSERT_EQ(r.Status, 0) << r.Err;
        // A byte of a line on the wire is one character of the text, and a line's
        // ';' there its "\n" here; a reply adds at least 11 bytes (length byte,
        // header, "35;N;") to its four lines. So this is at most the journal's wire
        // bytes. Counted in pieces: a child spawned later reports this process's
        // peak as its own when that is higher (the kernel keeps the larger).
        long characters = 0;
        std::ifstream file(folder / "ekl.txt", std::ios::binary);
        std::vector<char> piece(64 * 1024);
        while (file.read(piece.data(), static_cast<std::streamsize>(piece.size())) || file.gcount() > 0)
            characters += std::count_if(piece.begin(), piece.begin() + file.gcount(),
                                        [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; });
        const long wire = characters + 11 * (lines / 4 + 1);
        EXPECT_LE(r.PeakRssKiB * 1024, timesWire * wire + 8 * 1024 * 1024) << "wire bytes at least " << wire;
    }
}

TEST(Ekl, ReadToANonRegularFileWritesItDirectly) {
    TempFolder folder;
    const EklResult r = RunAgainst(ScriptJournal, {"read", "-o", "/dev/null"}, folder);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    struct stat st{};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    // A FIFO gets the text and stays a FIFO.
    const std::string fifo = folder / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    FakeEcrServer server;
    ScriptJournal(server);
    server.Run();
    EklChild child(WithPort({"read", "-o", "pipe"}, server), folder.Path());
    const int reader = ::open(fifo.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    std::string got;
    char buffer[256];
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) got.append(buffer, n);
    ::close(reader);
    const EklResult r2 = child.Wait();
    EXPECT_EQ(r2.Status, 0);
    EXPECT_EQ(got, JournalUtf8);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"pipe"});
}

TEST(Ekl, ConnectionRefusedExitsWith3InEveryLocale) {
    const GeneratedLocale russian("ru_RU", "UTF-8");
    for (const bool inRussian : {false, true}) {
        SCOPED_TRACE(inRussian ? russian.Name() : "C");
        std::optional<ScopedLocale> in;
        if (inRussian) in.emplace(russian);
        TempFolder folder;
        const ClosedPort nothing;
        const EklResult r = RunEkl({"clear", "--yes", "--port", std::to_string(nothing.Port())}, folder);
        EXPECT_EQ(r.Status, 3);
        EXPECT_EQ(r.Err, "ekl: Error in connection with ECR Server: Socket connect error: 111 Connection refused (127.0.0.1:" +
                             std::to_string(nothing.Port()) + ")\n");
    }
}

TEST(Ekl, ClearOnATerminalAsksFirstAndSendsNothingBeforeTheAnswer) {
    struct Case {
        const char* answer;
        std::string err;
        std::string sent;
        std::vector<std::string> ecr;
        std::string prompt = "Clear the EKL of ECR 1? [y/N] ";
    } cases[] = {
        {"y\n", "", CopReqOnWire + ClearRequestOnWire, {}},
        {"n\n", "ekl: EKL not cleared\n", "", {}},
        {"\n", "ekl: EKL not cleared\n", "", {}},
        {"n\n", "ekl: EKL not cleared\n", "", {"--ecr", "17"}, "Clear the EKL of ECR 17? [y/N] "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const std::string& prompt = c.prompt;
        TempFolder folder;
        FakeEcrServer server;
        server.Reply(0).Reply(0);
        server.Run();
        PseudoTerminal terminal;
        std::vector<std::string> args{"clear"};
        args.insert(args.end(), c.ecr.begin(), c.ecr.end());
        EklChild child(WithPort(args, server), folder.Path(), terminal.Terminal);
        for (auto until = std::chrono::steady_clock::now() + 10s;
             child.ErrSoFar() != prompt && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(2ms);
        ASSERT_EQ(child.ErrSoFar(), prompt);
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(server.Connections(), 0);
        ASSERT_EQ(::write(terminal.Master, c.answer, std::strlen(c.answer)),
                  static_cast<ssize_t>(std::strlen(c.answer)));
        const EklResult r = child.Wait();
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Err, prompt + c.err);
        if (!c.sent.empty()) {
            ASSERT_TRUE(server.WaitIdle());
        }
        EXPECT_EQ(server.Received(), c.sent);
    }
}

TEST(Ekl, StopThatLagsBehindTheEndOfTheAnswerStillCancels) {
    // As a Windows console does on Ctrl-C: the read ends with nothing, and the
    // stop request follows a moment later.
    TempFolder folder;
    FakeEcrServer server;
    server.Run();
    PseudoTerminal terminal;
    EklChild child(WithPort({"clear"}, server), folder.Path(), terminal.Terminal);
    const std::string prompt = "Clear the EKL of ECR 1? [y/N] ";
    for (auto until = std::chrono::steady_clock::now() + 10s;
         child.ErrSoFar() != prompt && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(2ms);
    ASSERT_EQ(child.ErrSoFar(), prompt);
    ASSERT_EQ(::write(terminal.Master, "\x04", 1), 1);  // end of input
    std::this_thread::sleep_for(30ms);
    child.Signal(SIGINT);
    const EklResult r = child.Wait();
    EXPECT_EQ(r.Status, 130);
    EXPECT_EQ(r.Err, prompt + "\nekl: cancelled\n");
    EXPECT_EQ(server.Connections(), 0);
}

TEST(Ekl, StoppedTerminalHoldsNeitherTheJobNorItsTimeout) {
    // A terminal stopped by Ctrl-S blocks every write to it, as a Windows
    // console does while its text is selected.
    TempFolder folder;
    FakeEcrServer server;
    server.Reply(0).Stall();  // the SET is taken; the clear is never answered
    server.Run();
    PseudoTerminal terminal;
    ASSERT_EQ(::write(terminal.Master, "\x13", 1), 1);  // Ctrl-S
    EklChild child(WithPort({"clear", "--yes", "--timeout", "1"}, server), folder.Path(), -1, terminal.Terminal);
    ASSERT_TRUE(server.WaitConnections(1));
    // The timeout ends the job, and with it the connection, while the terminal
    // is still stopped.
    EXPECT_TRUE(server.WaitIdle(4s));
    ASSERT_EQ(::write(terminal.Master, "\x11", 1), 1);  // Ctrl-Q
    EXPECT_TRUE(terminal.ReadUntil("ekl: timed out after 1 s"));
    EXPECT_EQ(child.Wait().Status, 4);
}

TEST(Ekl, ProgressLineOnATerminalIsRewrittenAndClearedAtTheEnd) {
    // Only the newest line is written, so a read that ends at once may show no
    // more than the clear: the peer holds the first page until its line is shown.
    const ClosedPort listener;
    ASSERT_EQ(::listen(listener.Fd(), 1), 0);
    TempFolder folder;
    PseudoTerminal terminal;
    EklChild child({"read", "--port", std::to_string(listener.Port())}, folder.Path(), -1, terminal.Terminal);
    const int peer = ::accept(listener.Fd(), nullptr, nullptr);
    ASSERT_GE(peer, 0);
    // Reads one request and answers it with its header, code 0 and payload.
    const auto answer = [peer](const std::string& payload) {
        unsigned char size = 0;
        if (::recv(peer, &size, 1, MSG_WAITALL) != 1 || size < 5) return false;
        std::string request(size, '\0');
        if (::recv(peer, request.data(), size, MSG_WAITALL) != size) return false;
        const std::string reply = FakeEcrServer::Block(request.substr(0, 4) + '\0' + payload);
        return ::send(peer, reply.data(), reply.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(reply.size());
    };
    const std::string firstLine = "\rRead EKL Line 1  0 lines  0 lines/s\x1b[K";
    ASSERT_TRUE(answer(""));  // the SET
    const bool shownWhileHeld = terminal.ReadUntil(firstLine);
    ASSERT_TRUE(answer("35;1;\xcf\xf0\xee\xe4\xe0\xe6\xe0 1;Total 10.00;;x;"));
    ASSERT_TRUE(answer("35;2;\xc8\xf2\xee\xe3\xee;00;"));
    const EklResult r = child.Wait();
    ::close(peer);
    const std::string shown = terminal.Shown() + terminal.ReadAll();
    EXPECT_TRUE(shownWhileHeld) << shown;
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, JournalUtf8);
    EXPECT_EQ(shown.rfind(firstLine, 0), 0u) << shown;
    EXPECT_TRUE(shown.ends_with("\r\x1b[K")) << shown;
    EXPECT_EQ(shown.find('\n'), std::string::npos) << shown;
}

TEST(Ekl, NoProgressLineOnATerminalWithQuietOrTrace) {
    for (const char* option : {"-q", "--trace"}) {
        SCOPED_TRACE(option);
        TempFolder folder;
        FakeEcrServer server;
        ScriptJournal(server);
        server.Run();
        PseudoTerminal terminal;
        EklChild child(WithPort({"read", option}, server), folder.Path(), -1, terminal.Terminal);
        const std::string shown = terminal.ReadAll();
        const EklResult r = child.Wait();
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Out, JournalUtf8);
        if (std::string_view(option) == "-q") {
            EXPECT_EQ(shown, "");
        } else {
            EXPECT_EQ(shown.rfind("> [5] ", 0), 0u) << shown;
            EXPECT_EQ(shown.find("Read EKL Line"), std::string::npos) << shown;
        }
    }
}

TEST(Ekl, TraceMarksABlockWhoseSendFailed) {
    // The peer answers COP_REQ, then the data request with a transient code;
    // the resent request fails as on a connection the peer reset (the shim
    // fails ekl's third send: a reset on the wire reaches ekl's socket only
    // when the system gets to it).
    TempFolder folder;
    FakeEcrServer server;
    server.Reply(0).Reply(0x0a).Stall();
    server.Run();
    std::optional<EklChild> child;
    {
        const ScopedFault fault("third-send-reset");
        child.emplace(WithPort({"read", "--trace"}, server), folder.Path());
    }
    const EklResult r = child->Wait();
    EXPECT_EQ(r.Status, 3);
    EXPECT_EQ(r.Err,
              "> [5] 05 01 00 01 00  |\\x05\\x01\\x00\\x01\\x00|\n"
              "< [5] 05 01 00 01 00  |\\x05\\x01\\x00\\x01\\x00|\n"
              "> [10] 05 04 00 01 00 33 35 3b 31 3b  |\\x05\\x04\\x00\\x01\\x0035;1;|\n"
              "< [5] 05 04 00 01 0a  |\\x05\\x04\\x00\\x01\\x0a|\n"
              "> [10] 05 04 00 01 00 33 35 3b 31 3b  |\\x05\\x04\\x00\\x01\\x0035;1;| send failed\n"
              "ekl: Error in connection with ECR Server: Socket - send error: 104 Connection reset by peer (127.0.0.1:" +
                  std::to_string(server.Port()) + ")\n");
}

TEST(EklHostile, StopSignalEndsEveryWaitAndLeavesNoTemporaryFile) {
    enum Blocked { PipeNotRead, FifoNotRead, FifoWithoutReader, ClearQuestion };
    const struct {
        const char* name;
        Blocked blocked;
        int signal;
    } cases[] = {
        {"stdout a pipe that is not read, SIGINT", PipeNotRead, SIGINT},
        {"stdout a pipe that is not read, SIGTERM", PipeNotRead, SIGTERM},
        {"-o FIFO whose reader does not read", FifoNotRead, SIGINT},
        {"-o FIFO without a reader, SIGINT", FifoWithoutReader, SIGINT},
        {"-o FIFO without a reader, SIGTERM", FifoWithoutReader, SIGTERM},
        {"the clear question on a terminal", ClearQuestion, SIGINT},
    };
    const std::string prompt = "Clear the EKL of ECR 1? [y/N] ";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // Far more text than a pipe holds.
        SimProcess sim({"--generate", "20000", "--log"});
        const std::string fifo = folder / "pipe";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        int pipeEnds[2] = {-1, -1};
        int reader = -1;
        PseudoTerminal terminal;
        std::vector<std::string> args{"read"};
        EklStreams streams;
        if (c.blocked == PipeNotRead) {
            ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
            streams.Out = pipeEnds[1];
            reader = pipeEnds[0];
        }
        if (c.blocked == FifoNotRead) reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (c.blocked == FifoNotRead || c.blocked == FifoWithoutReader) args = {"read", "-o", "pipe"};
        if (c.blocked == ClearQuestion) {
            args = {"clear"};
            streams.In = terminal.Terminal;
        }
        EklChild child(WithPort(args, sim), folder.Path(), streams);
        if (pipeEnds[1] >= 0) ::close(pipeEnds[1]);

        if (c.blocked == ClearQuestion) {
            for (auto until = std::chrono::steady_clock::now() + 10s;
                 child.ErrSoFar() != prompt && std::chrono::steady_clock::now() < until;)
                std::this_thread::sleep_for(2ms);
            ASSERT_EQ(child.ErrSoFar(), prompt);
        } else {
            // The read is done (ekl closed its connection) and ekl waits on its output.
            ASSERT_TRUE(sim.WaitForStderr("connection 1: closed", 20s)) << sim.Stderr();
            if (reader >= 0) {
                ASSERT_TRUE(WaitUntilFull(reader));
            }
        }
        std::this_thread::sleep_for(20ms);
        child.Signal(c.signal);
        const EklResult r = child.Wait(10s);
        EXPECT_EQ(r.Status, 130);
        EXPECT_EQ(r.Err, (c.blocked == ClearQuestion ? prompt + "\n" : "") + "ekl: cancelled\n");
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"pipe"});
        if (reader >= 0) ::close(reader);
    }
}

TEST(EklHostile, ClosedStandardStreamsNeverCarryTheProtocol) {
    const struct {
        const char* name;
        EklStreams streams;
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {"stderr closed, with --trace", {EklStreams::Default, EklStreams::Default, EklStreams::Closed},
         {"read", "--trace"}, JournalUtf8},
        {"stdout closed", {EklStreams::Default, EklStreams::Closed, EklStreams::Default}, {"read"}, ""},
        {"all three closed, with --trace", {EklStreams::Closed, EklStreams::Closed, EklStreams::Closed},
         {"read", "--trace"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        FakeEcrServer server;
        ScriptJournal(server);
        server.Run();
        const EklResult r = EklChild(WithPort(c.args, server), folder.Path(), c.streams).Wait(10s);
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Out, c.out);
        ASSERT_TRUE(server.WaitIdle());
        EXPECT_EQ(server.Received(), JournalOnWire);
    }
}

TEST(EklHostile, OutputFileOfAnyNameAndThroughSymbolicLinks) {
    const std::string longest(255, 'n');  // the most a Linux file system takes
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // made before: name, target
        std::string output, written;  // -o, and the file that gets the text
        std::vector<std::string> files;  // all there afterwards
    } cases[] = {
        {"name of 248 bytes", {}, std::string(248, 'n'), std::string(248, 'n'), {std::string(248, 'n')}},
        {"name of 255 bytes", {}, longest, longest, {longest}},
        {"link to a file", {{"link", "real.txt"}}, "link", "real.txt", {"link", "real.txt"}},
        {"dangling link", {{"link", "new.txt"}}, "link", "new.txt", {"link", "new.txt"}},
        {"link to a link in a folder", {{"link", "sub/hop"}, {"sub/hop", "real.txt"}}, "link", "sub/real.txt",
         {"link", "sub", "sub/hop", "sub/real.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        std::filesystem::create_directory(folder / "sub");
        WriteFileText(folder / "real.txt", "old\n");
        WriteFileText(folder / "sub/real.txt", "old\n");
        for (const auto& [name, target] : c.links) ASSERT_EQ(::symlink(target.c_str(), (folder / name).c_str()), 0);
        FakeEcrServer server;
        ScriptJournal(server);
        server.Run();
        const EklResult r = EklChild(WithPort({"read", "-o", c.output}, server), folder.Path()).Wait();
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Err, "");
        EXPECT_EQ(ReadFileText(folder / c.written), JournalUtf8);
        for (const auto& link : c.links) EXPECT_TRUE(IsLink(folder / link.first)) << link.first;
        // The untouched ones keep their text; no temporary file is left.
        std::vector<std::string> expected = c.files;
        for (const char* old : {"real.txt", "sub", "sub/real.txt"})
            if (std::find(expected.begin(), expected.end(), old) == expected.end()) expected.push_back(old);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(AllFiles(folder.Path()), expected);
    }
}

TEST(EklHostile, ProgressLineFollowsAStalledRead) {
    TempFolder folder;
    FakeEcrServer server;
    server.Reply(0).Reply(0, "35;1;a;b;c;d;").Reply(0, "35;2;e;f;g;h;").Stall();
    server.Run();
    PseudoTerminal terminal;
    EklChild child(WithPort({"read"}, server), folder.Path(), -1, terminal.Terminal);
    // Request 3 went out and nothing comes back: the line says so, and the rate
    // falls to 0.
    EXPECT_TRUE(terminal.ReadUntil("\rRead EKL Line 3  8 lines  0 lines/s\x1b[K")) << terminal.Shown();
    child.Signal(SIGINT);
    EXPECT_EQ(child.Wait(10s).Status, 130);
}

TEST(EklArchive, FileThatCannotBeWrittenClearsNothing) {
    struct Case {
        const char* name;
        bool readOnlyFolder;     // else: a file size limit the journal does not fit
        std::string errBegins;   // and "File too large" or the like follows
    } cases[] = {
        {"read-only folder", true, "ekl: cannot create a temporary file in "},
        {"file size limit", false, "ekl: cannot write ekl.txt: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Root writes into a read-only folder all the same.
        if (c.readOnlyFolder && ::geteuid() == 0) continue;
        Workbench bench;
        SimProcess sim({"--generate", "2000", "--log"});
        EklResult r;
        if (c.readOnlyFolder) {
            ASSERT_EQ(::chmod(bench.Work.Path().c_str(), 0555), 0);
            r = bench.Ekl(Archive(), sim);
            ::chmod(bench.Work.Path().c_str(), 0755);
        } else {
            // The child inherits the limit and the ignored SIGXFSZ, so a write past
            // 4 KiB fails with EFBIG instead of killing it; the parent keeps its own.
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit saved{};
            ::getrlimit(RLIMIT_FSIZE, &saved);
            rlimit limit = saved;
            limit.rlim_cur = 4096;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
            EklChild child(WithPort(Archive(), sim), bench.Work.Path());
            ::setrlimit(RLIMIT_FSIZE, &saved);
            r = child.Wait();
        }
        EXPECT_EQ(r.Status, 5);
        EXPECT_EQ(r.Err.rfind(c.errBegins, 0), 0u) << r.Err;
        EXPECT_TRUE(r.Err.ends_with("\nekl: EKL not cleared\n")) << r.Err;
        EXPECT_EQ(bench.File(), "");
        EXPECT_EQ(bench.Work.Names(), std::vector<std::string>{"ekl.txt"});
        EXPECT_EQ(sim.Stderr().find(ClearLogged), std::string::npos);
    }
}

TEST(EklArchive, AsksOnATerminalAndRefusesWithoutOne) {
    const std::string prompt = "Export and clear the EKL of ECR 1 into ekl.txt? [y/N] ";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* answer;  // nullptr: no terminal
        int status;
        std::string err, file;
    } cases[] = {
        {"yes on a terminal", {"archive", "-o", "ekl.txt"}, "y\n", 0, prompt, Journal},
        {"no on a terminal", {"archive", "-o", "ekl.txt"}, "n\n", 0, prompt + "ekl: EKL not cleared\n", ""},
        {"no terminal", {"archive", "-o", "ekl.txt"}, nullptr, 2,
         "ekl: refusing to archive without confirmation: no terminal to ask on; pass --yes to export and clear\n",
         ""},
        {"not a regular file", {"archive", "--yes", "-o", "/dev/null"}, nullptr, 5,
         "ekl: cannot archive into /dev/null: not a regular file\nekl: EKL not cleared\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Workbench bench;
        SimProcess sim(bench.Sim({}));
        PseudoTerminal terminal;
        EklChild child(WithPort(c.args, sim), bench.Work.Path(), c.answer ? terminal.Terminal : -1);
        if (c.answer) {
            for (auto until = std::chrono::steady_clock::now() + 10s;
                 child.ErrSoFar() != prompt && std::chrono::steady_clock::now() < until;)
                std::this_thread::sleep_for(2ms);
            ASSERT_EQ(child.ErrSoFar(), prompt);
            // Nothing reaches the server before the answer.
            std::this_thread::sleep_for(50ms);
            EXPECT_EQ(sim.Stderr().find("connected"), std::string::npos);
            ASSERT_EQ(::write(terminal.Master, c.answer, std::strlen(c.answer)),
                      static_cast<ssize_t>(std::strlen(c.answer)));
        }
        const EklResult r = child.Wait();
        EXPECT_EQ(r.Status, c.status);
        EXPECT_EQ(r.Err, c.err);
        EXPECT_EQ(bench.File(), c.file);
        EXPECT_EQ(bench.Work.Names(), std::vector<std::string>{"ekl.txt"});
        EXPECT_EQ(ClearWasLogged(sim, c.file == Journal), c.file == Journal) << sim.Stderr();
    }
}

TEST(EklArchive, FolderThatCannotBeFlushedClearsNothing) {
    // The rename reaches the disk only with the folder's flush: until that has
    // succeeded, nothing is cleared, and read -o fails as well.
    for (const bool archive : {true, false}) {
        SCOPED_TRACE(archive ? "archive" : "read -o");
        Workbench bench;
        SimProcess sim(bench.Sim({}));
        const std::vector<std::string> args = archive ? Archive() : std::vector<std::string>{"read", "-o", "ekl.txt"};
        std::optional<EklChild> child;
        {
            const ScopedFault fault("folder-fsync");
            child.emplace(WithPort(args, sim), bench.Work.Path());
        }
        const EklResult r = child->Wait();
        EXPECT_EQ(r.Status, 5);
        EXPECT_EQ(r.Err, "ekl: cannot flush the folder of ekl.txt: " + SocketApi::ErrorText(EIO) + "\n" +
                             (archive ? "ekl: EKL not cleared\n" : ""));
        EXPECT_EQ(bench.Work.Names(), std::vector<std::string>{"ekl.txt"});
        EXPECT_FALSE(ClearWasLogged(sim, false)) << sim.Stderr();
    }
}

TEST(EklArchive, ExportThatDoesNotReadBackClearsNothing) {
    // Long enough that the fault falls in a later piece of the text than the first.
    std::string journal;
    for (int i = 0; i < 50000; ++i) journal += "Sale " + std::to_string(i) + " Total 10.00 paid in cash\n";
    for (const char* fault : {"readback-differs", "readback-short"}) {
        for (const bool archive : {true, false}) {
            SCOPED_TRACE(std::string(fault) + (archive ? " archive" : " read -o"));
            Workbench bench(journal);
            SimProcess sim(bench.Sim({}));
            const std::vector<std::string> args = archive ? Archive() : std::vector<std::string>{"read", "-o", "ekl.txt"};
            std::optional<EklChild> child;
            {
                const ScopedFault shim(fault);
                child.emplace(WithPort(args, sim), bench.Work.Path());
            }
            const EklResult r = child->Wait();
            EXPECT_EQ(r.Status, 5);
            EXPECT_EQ(r.Err, std::string("ekl: cannot verify ekl.txt: it does not read back as written\n") +
                                 (archive ? "ekl: EKL not cleared\n" : ""));
            EXPECT_EQ(bench.File(), "");
            EXPECT_EQ(bench.Work.Names(), std::vector<std::string>{"ekl.txt"});
            EXPECT_FALSE(ClearWasLogged(sim, false)) << sim.Stderr();
        }
    }
}

TEST(EklHostile, KillOrHangUpLeavesNoTemporaryFileAndClearsNothing) {
    // The server stalls during the read, or on the archive's last look at the
    // end (after the export is in place); ekl is killed or its terminal hangs up
    // there.
    const std::string readOn = CopReqOnWire + DataRequestOnWire(1) + DataRequestOnWire(2);
    const std::string lookOn = CopReqOnWire + DataRequestOnWire(1) + DataRequestOnWire(2) + DataRequestOnWire(2);
    const struct {
        const char* name;
        const char* page1;
        const std::string* stallsOn;
        std::vector<std::string> args;
        int signal, status;
        const char* err;   // nullptr: not looked at
        const char* file;  // what ekl.txt holds afterwards
    } cases[] = {
        {"read -o, kill -9 during the read", "35;1;a;b;c;d;", &readOn, {"read", "-o", "new.txt"}, SIGKILL, 128 + SIGKILL,
         nullptr, ""},
        {"archive, kill -9 during the read", "35;1;a;b;c;d;", &readOn, Archive(), SIGKILL, 128 + SIGKILL, nullptr, ""},
        {"archive, kill -9 during the last look", "35;1;a;00;", &lookOn, Archive(), SIGKILL, 128 + SIGKILL, nullptr,
         "a\n"},
        {"read -o, SIGHUP during the read", "35;1;a;b;c;d;", &readOn, {"read", "-o", "new.txt"}, SIGHUP, 130,
         "ekl: cancelled\n", ""},
        {"archive, SIGHUP during the last look", "35;1;a;00;", &lookOn, Archive(), SIGHUP, 6,
         "ekl: cancelled\nekl: EKL exported to ekl.txt, not cleared\n", "a\n"},
    };
    for (const auto& c : cases) for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(c.name);
        // Without unnamed files the temporary file is made once the read is done.
        SCOPED_TRACE(unnamed ? "O_TMPFILE" : "a file system without O_TMPFILE");
        TempFolder folder;
        WriteFileText(folder / "ekl.txt", "");
        FakeEcrServer server;
        server.Reply(0).Reply(0, c.page1);
        if (c.stallsOn == &lookOn) server.Reply(13);  // the end confirmed
        server.Stall();
        server.Run();
        std::optional<EklChild> started;
        const std::string log = folder.Path() + ".faults";
        {
            std::optional<ScopedFault> fault;
            if (!unnamed) fault.emplace("no-tmpfile", log);
            started.emplace(WithPort(c.args, server), folder.Path());
        }
        EklChild& child = *started;
        for (auto until = std::chrono::steady_clock::now() + 10s;
             server.Received() != *c.stallsOn && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(2ms);
        ASSERT_EQ(server.Received(), *c.stallsOn);
        child.Signal(c.signal);
        const EklResult r = child.Wait(10s);
        EXPECT_EQ(r.Status, c.status);
        if (c.err) {
            EXPECT_EQ(r.Err, c.err);
        }
        std::filesystem::remove(log);
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"ekl.txt"});
        EXPECT_EQ(ReadFileText(folder / "ekl.txt"), Exported(c.file));
        ASSERT_TRUE(server.WaitIdle());
        EXPECT_EQ(server.Received(), *c.stallsOn);  // no clear
    }
}

TEST(EklArchive, ReadWhoseFlushIsSlowKeepsTheArchiveOutUntilItsRenameAndAKillFreesTheFile) {
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "the read killed during its flush" : "the read ends");
        Workbench bench;
        SimProcess sim(bench.Sim({"--grow", "2:9"}));
        std::optional<EklChild> reader;
        {
            const ScopedFault fault("slow-fsync");  // 3 s
            reader.emplace(WithPort({"read", "-o", "ekl.txt"}, sim), bench.Work.Path());
        }
        // The read is done and ekl flushes its file.
        ASSERT_TRUE(sim.WaitForStderr("connection 1: closed", 10s)) << sim.Stderr();
        const EklResult refused = bench.Ekl(Archive(), sim);
        EXPECT_EQ(refused.Status, 5);
        EXPECT_EQ(refused.Err, "ekl: ekl.txt is being written by another ekl\nekl: EKL not cleared\n");
        if (killed) reader->Signal(SIGKILL);
        const EklResult read = reader->Wait(10s);
        EXPECT_EQ(read.Status, killed ? 128 + SIGKILL : 0);
        // The file holds the read's lines or is as it was; every sale is in the
        // journal still.
        EXPECT_EQ(bench.File(), killed ? "" : Journal);
        EXPECT_EQ(bench.Work.Names(), std::vector<std::string>{"ekl.txt"});
        EXPECT_FALSE(ClearWasLogged(sim, false));
        EXPECT_TRUE(bench.Ekl({"read"}, sim).Out.starts_with(Journal + "Added sale 1\n"));
        if (killed) {
            // Nothing the kill left behind keeps the next run out.
            const EklResult r = bench.Ekl(Archive(), sim);
            EXPECT_EQ(r.Status, 0) << r.Err;
            EXPECT_TRUE(bench.File().starts_with(Journal + "Added sale 1\n")) << bench.File();
        }
    }
}

TEST(EklHostile, OutputThatCanNeverOpenFailsAtOnceAndTimeoutEndsTheWaitForAReader) {
    TempFolder folder;
    // A Unix socket's file answers an open with ENXIO, as /dev/tty does without a
    // controlling terminal; only a FIFO's reader may come later.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = folder / "sock";
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {"a socket", {"read", "-o", "sock"}, 5, "ekl: cannot open sock: " + SocketApi::ErrorText(ENXIO) + "\n"},
        {"a FIFO without a reader, --timeout", {"read", "-o", "pipe", "--timeout", "1"}, 4,
         "ekl: timed out after 1 s\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const EklResult r = RunAgainst(ScriptJournal, c.args, folder);
        EXPECT_EQ(r.Status, c.status);
        EXPECT_EQ(r.Err, c.err);
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"pipe", "sock"}));
    }
    ::close(listener);
}

TEST(EklArchive, PlacementHoldsWhereTheFileSystemLacksRenameFlagsLinksOrPermissions) {
    // FAT, FUSE and older file systems: the rename that never replaces falls back
    // to a link, then to a look right before a plain rename; the exchange with an
    // empty FILE to moving it aside; permissions that cannot be set are left as
    // the file system gives them. An export that appears meanwhile is refused.
    for (const char* fault : {"no-rename2", "no-links", "fchmod-eperm", "fchmod-enosys"})
        for (const bool emptyAtStart : {false, true})
            for (const bool intruder : {false, true}) {
                SCOPED_TRACE(fault);
                SCOPED_TRACE(emptyAtStart ? "FILE empty at the start" : "FILE new");
                SCOPED_TRACE(intruder ? "another export appears" : "alone");
                TempFolder folder;
                if (emptyAtStart) WriteFileText(folder / "ekl.txt", "");
                FakeEcrServer server;
                server.Reply(0).Reply(0, "35;1;a;b;c;d;").Gate().Reply(0, "35;2;e;00;").Reply(13).Reply(13)
                    .Reply(0, "35;2;e;00;").Reply(0);
                server.Run();
                std::optional<EklChild> child;
                {
                    const ScopedFault shim(fault);
                    child.emplace(WithPort(Archive(), server), folder.Path());
                }
                // At the gate the read's page 2 is asked for and not yet answered.
                for (auto until = std::chrono::steady_clock::now() + 10s;
                     server.Received() != CopReqOnWire + DataRequestOnWire(1) && std::chrono::steady_clock::now() < until;)
                    std::this_thread::sleep_for(2ms);
                ASSERT_EQ(server.Received(), CopReqOnWire + DataRequestOnWire(1));
                if (intruder) {
                    WriteFileText(folder / "other.tmp", "other\n");
                    ASSERT_EQ(::rename((folder / "other.tmp").c_str(), (folder / "ekl.txt").c_str()), 0);
                }
                server.OpenGate();
                const EklResult r = child->Wait(10s);
                EXPECT_EQ(folder.Names(), std::vector<std::string>{"ekl.txt"});
                ASSERT_TRUE(server.WaitIdle());
                if (intruder) {
                    EXPECT_EQ(r.Status, 5);
                    EXPECT_EQ(ReadFileText(folder / "ekl.txt"), "other\n");
                    EXPECT_EQ(server.Received().find(ClearRequestOnWire), std::string::npos);
                } else {
                    EXPECT_EQ(r.Status, 0) << r.Err;
                    EXPECT_EQ(ReadFileText(folder / "ekl.txt"), "a\nb\nc\nd\ne\n");
                    EXPECT_NE(server.Received().find(ClearRequestOnWire), std::string::npos);
                }
            }
}

TEST(EklArchive, ItsExportIsReadOnlyAndNoLaterReadReplacesIt) {
    // Once the journal is cleared the export holds sales that are in no journal:
    // a read -o of the same name afterwards would put an empty file there.
    Workbench bench;
    SimProcess sim(bench.Sim({}));
    ASSERT_EQ(bench.Ekl(Archive(), sim).Status, 0);
    struct stat st{};
    ASSERT_EQ(::stat((bench.Work / "ekl.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u);
    const EklResult again = bench.Ekl({"read", "-o", "ekl.txt"}, sim);
    EXPECT_EQ(again.Status, 5);
    EXPECT_EQ(again.Err,
              "ekl: refusing to replace ekl.txt: it is read-only, as an archive leaves its export, whose sales may be "
              "in no journal any more; choose another name\n");
    EXPECT_EQ(bench.File(), Exported(Journal));
    EXPECT_EQ(bench.Work.Names(), std::vector<std::string>{"ekl.txt"});
}

TEST(EklArchive, Sha256sumChecksTheExportOfAnyName) {
    // sha256sum -c, run in the export's folder, is the check the README gives.
    for (const std::string name : {"ekl.txt", "back\\slash.txt", "line\nbreak.txt"}) {
        SCOPED_TRACE(name);
        Workbench bench;
        SimProcess sim(bench.Sim({}));
        const EklResult r = bench.Ekl({"archive", "--yes", "--checksum", "-o", name}, sim);
        ASSERT_EQ(r.Status, 0) << r.Err;
        // The checksum file's own name goes to sha256sum through the environment,
        // unquoted by no shell.
        ::setenv("EKL_SUMS", (name + ".sha256").c_str(), 1);
        EXPECT_EQ(std::system(("cd '" + bench.Work.Path() + "' && sha256sum --strict --quiet -c \"$EKL_SUMS\"").c_str()), 0);
        ::unsetenv("EKL_SUMS");
        EXPECT_EQ(ReadFileText(bench.Work / name), Exported(Journal));
    }
}

TEST(EklArchive, ChecksumOrLogLineThatFailsAtTheEnd) {
    // FILE.sha256 that cannot be put in place keeps the clear from going out;
    // a log line that cannot be flushed changes nothing of what the run did.
    struct Case {
        const char* fault;
        int status;
        std::string err;
        bool cleared;
    } cases[] = {
        {"sha256-rename", 5,
         "ekl: cannot rename the temporary file to ekl.txt.sha256: " + SocketApi::ErrorText(EIO) +
             "\nekl: EKL not cleared\n",
         false},
        {"append-fsync", 0,
         "ekl: cannot write run.log: " + SocketApi::ErrorText(ENOSPC) + "; the run's exit status 0 (success) stands\n",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        Workbench bench;
        SimProcess sim(bench.Sim({}));
        std::optional<EklChild> child;
        {
            const ScopedFault fault(c.fault);
            child.emplace(WithPort(Archive({"--checksum", "--log", "run.log"}), sim), bench.Work.Path());
        }
        const EklResult r = child->Wait();
        EXPECT_EQ(r.Status, c.status);
        EXPECT_EQ(r.Err, c.err);
        EXPECT_EQ(bench.File(), Exported(Journal));
        EXPECT_EQ(ClearWasLogged(sim, c.cleared), c.cleared) << sim.Stderr();
        // The log has its line either way, written before the rename failed
        // or left in the page cache by the failed flush.
        EXPECT_NE(ReadFileText(bench.Work / "run.log").find(c.cleared ? "\"cleared\":true" : "\"cleared\":false"),
                  std::string::npos);
    }
}

TEST(EklArchive, UnderJournaldLinesCarryTheirPriority) {
    // journald reads "<3>" as an error and "<6>" as information; a
    // JOURNAL_STREAM that names another file (a child's inherited one) is not
    // stderr's.
    for (const bool matches : {true, false}) {
        SCOPED_TRACE(matches ? "stderr is the journal" : "JOURNAL_STREAM of another file");
        Workbench bench;
        SimProcess sim(bench.Sim({}));
        const std::string errPath = bench.Folder / "stderr";
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(err, 0);
        struct stat st{};
        ASSERT_EQ(::fstat(err, &st), 0);
        const std::string stream = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino + (matches ? 0 : 1));
        ::setenv("JOURNAL_STREAM", stream.c_str(), 1);
        EklChild ok(WithPort(Archive(), sim), bench.Work.Path(), EklStreams{EklStreams::Default, EklStreams::Default, err});
        ok.Wait();
        EklChild refused(WithPort(Archive(), sim), bench.Work.Path(), EklStreams{EklStreams::Default, EklStreams::Default, err});
        refused.Wait();
        ::unsetenv("JOURNAL_STREAM");
        ::close(err);
        const std::string text = ReadFileText(errPath);
        if (matches)
            EXPECT_EQ(text,
                      "<6>ekl: archive of ECR 1 into ekl.txt ended with exit status 0 (success)\n"
                      "<3>ekl: refusing to archive into ekl.txt: it holds an earlier export; choose another name or "
                      "move the old file away\n"
                      "<3>ekl: EKL not cleared\n"
                      "<3>ekl: archive of ECR 1 into ekl.txt ended with exit status 5 (the output could not be "
                      "written)\n");
        else
            EXPECT_EQ(text,
                      "ekl: refusing to archive into ekl.txt: it holds an earlier export; choose another name or move "
                      "the old file away\nekl: EKL not cleared\n");
    }
}

TEST(Ekl, ReadIntoOutputDirTakesANewNameAndLeavesNoneOnAFailure) {
    TempFolder folder;
    const EklResult r = RunAgainst(ScriptJournal, {"read", "--output-dir", "."}, folder);
    ASSERT_EQ(r.Status, 0) << r.Err;
    ASSERT_TRUE(r.Out.starts_with("./ekl-ecr1-") && r.Out.ends_with(".txt\n")) << r.Out;
    EXPECT_EQ(ReadFileText(folder / r.Out.substr(2, r.Out.size() - 3)), JournalUtf8);
    const ClosedPort nothing;
    const EklResult refused = RunEkl({"read", "--output-dir", ".", "--port", std::to_string(nothing.Port())}, folder);
    EXPECT_EQ(refused.Status, 3);
    EXPECT_EQ(folder.Names().size(), 1u);
}
