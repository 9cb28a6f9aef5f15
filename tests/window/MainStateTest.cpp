// The main window's state over real jobs against a scripted server: the
// status, the questions and the box after each job, in UTF-16 as both front
// ends show them.
#include "window/MainState.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ClosedPort.h"
#include "FakeEcrServer.h"
#include "window/DisplayText.h"
#include "window/WindowTexts.h"

namespace {

// Runs a job to its end as the progress dialog's runner does, against port;
// stopFirst stops it before it starts, stopAt once it reports that status.
TRunUnderDialog RunAgainst(std::uint16_t port, bool stopFirst = false, std::string stopAt = "") {
    // The lambda captures by copy, so it stays valid after RunAgainst has returned and its
    // parameters are gone.
    return [=](TEcrBaseThread& job, const std::string&) {
        // The cast to a reference throws std::bad_cast when the job is of a type without a server
        // endpoint, so a wrong job ends the test rather than running against the default port.
        dynamic_cast<TEcrInLineThread&>(job).Endpoint.Port = port;
        if (!stopAt.empty())
            job.OnStatus = [stopAt](TEcrBaseThread* j, const std::string& status) {
                // The handler is set before Resume, so no status can pass before it listens.
                // Stopping on "Clear EKL" is how a case cancels once the clear is under way.
                if (status == stopAt) j->Stop();
            };
        if (stopFirst) job.Stop();
        job.Resume();
        // The order matters here. The job must have ended before its result is read, and StoppedBy
        // must come before the look at FatalError, or the failure that a stop caused would be
        // thrown as a real one.
        job.WaitFor();
        if (job.Terminated()) job.StoppedBy(TEcrEnd::Cancelled);  // a cancel's failure is dropped
        // The failure is thrown again as a copy on the caller's thread, which is how the state
        // under test learns that the job failed.
        if (job.FatalError) throw Exception(*job.FatalError);
    };
}

// ASCII reads the same in CP1251, so the display decoder serves to widen addresses and port
// numbers.
std::u16string U16(const std::string& ascii) { return WideDisplayText(ascii); }

// A path as the program's file calls take it: UTF-8 on both systems.
std::string Utf8(const std::filesystem::path& path) {
    // path.string() would use the system's own code page on Windows. u8string is UTF-8 on both
    // systems but made of char8_t, hence the copy into a std::string.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// A string view has no + with a literal, so the uses wrap it in a std::u16string first.
constexpr std::u16string_view Dash = u" \u2014 ";

}  // namespace

// In the scripts the first reply answers the connection request and the second the clear itself.
// The end is unsure only where the clear went out and no answer came, by a closed connection or a
// cancel; an error code in answer, or a stop before the request, means the EKL was not cleared.
TEST(MainState, EveryClearEndsWithAStatusAndABoxWhereTheEndIsUnsure) {
    const std::u16string unsure = u"the EKL may or may not have been cleared";
    ClosedPort closed;
    struct Case {
        const char* name;
        std::function<void(FakeEcrServer&)> script;
        bool stopFirst;
        const char* stopAt;
        std::u16string status;
        TBoxKind kind;
        std::u16string box;  // ADDRESS stands for the server's address and port
    } cases[] = {
        {"answered", [](FakeEcrServer& s) { s.Reply(0).Reply(0); }, false, "", u"EKL cleared", TBoxKind::Information, u""},
        {"refused by the server", [](FakeEcrServer& s) { s.Reply(0).Reply(22); }, false, "",
         u"Clear failed" + std::u16string(Dash) + u"EKL not cleared", TBoxKind::Error,
         u"ECR Server error code: 22\r\nCommand to ECR is not executed."},
        {"SET taken", [](FakeEcrServer& s) { s.Reply(2); }, false, "",
         u"Clear failed" + std::u16string(Dash) + u"EKL not cleared", TBoxKind::Error,
         u"ECR Server error code: 2\r\nCOP_REQ error: the SET is taken, another client is connected to ECR 1."},
        {"closed unanswered", [](FakeEcrServer& s) { s.Reply(0).Expect().Close(); }, false, "",
         u"Clear failed" + std::u16string(Dash) + unsure, TBoxKind::Error,
         u"Error in connection with ECR Server:\r\nSocket - Graceful close! (ADDRESS)\r\nThe ECR Server closed the "
         u"connection before it answered.\r\nThe clear request went out unanswered: the EKL of ECR 1 may or may not "
         u"have been cleared."},
        {"cancelled after the request", [](FakeEcrServer& s) { s.Reply(0).Expect().Stall(); }, false, "Clear EKL",
         u"Clear cancelled" + std::u16string(Dash) + unsure, TBoxKind::Warning,
         u"The clear was cancelled after its request went out: the EKL of ECR 1 may or may not have been cleared. "
         u"Read EKL shows what it still holds."},
        {"cancelled before it", [](FakeEcrServer& s) { s.Stall(); }, true, "",
         u"Clear cancelled" + std::u16string(Dash) + u"EKL not cleared", TBoxKind::Information, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeEcrServer server;
        c.script(server);
        server.Run();
        TMainState state;
        // Leaves "0 lines read" as the status, so a clear that failed to set its own would be
        // caught by the comparison below.
        state.ReadEnded(TEcrEnd::Completed, TStringList());  // a status before: never left standing
        std::u16string asked;
        // Answers yes and keeps the question, so its wording can be checked after the job has run.
        const auto yes = [&asked](const std::u16string& question) {
            asked = question;
            return true;
        };
        const TJobEnd end = state.Clear(yes, RunAgainst(server.Port(), c.stopFirst, c.stopAt));
        EXPECT_EQ(asked, u"Clear the EKL of ECR 1?");
        EXPECT_EQ(state.Status(), c.status);
        // A clear never asks for the text area to be filled again; the lines read before it stay
        // on show.
        EXPECT_FALSE(end.Fill);
        std::u16string box = c.box;
        // The server's port is known only once it runs, so the expected text carries the seven
        // letters ADDRESS until here. Boxes without them pass unchanged.
        if (const auto at = box.find(u"ADDRESS"); at != box.npos)
            box.replace(at, 7, U16("127.0.0.1:" + std::to_string(server.Port())));
        EXPECT_EQ(end.Box.Text, box);
        // An empty text means that no box is shown, so its kind is not compared.
        if (!box.empty()) {
            EXPECT_EQ(end.Box.Kind, c.kind);
        }
    }
    // No runs nothing and leaves the status as it was.
    TMainState state;
    state.ReadEnded(TEcrEnd::Completed, TStringList());
    bool ran = false;
    // Answering no must return before the runner is called; ran would turn true if a job were
    // handed over.
    const TJobEnd no = state.Clear([](const std::u16string&) { return false; },
                                   [&ran](TEcrBaseThread&, const std::string&) { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_EQ(state.Status(), u"0 lines read");
    EXPECT_TRUE(no.Box.Text.empty());
    // No server at all: the address and port, and nothing cleared.
    const TJobEnd end = state.Clear([](const std::u16string&) { return true; }, RunAgainst(closed.Port()));
    EXPECT_EQ(state.Status(), u"Clear failed" + std::u16string(Dash) + u"EKL not cleared");
    // Only the address and port are looked for, as the rest of the message is not fixed by this
    // test.
    EXPECT_NE(end.Box.Text.find(U16(" (127.0.0.1:" + std::to_string(closed.Port()) + ")")), std::u16string::npos)
        << std::string(end.Box.Text.begin(), end.Box.Text.end());
}

TEST(MainState, AFailedReadExplainsItselfAsEklDoesAndSaysSoInTheStatus) {
    const struct {
        std::uint8_t code;
        std::u16string box;
    } cases[] = {
        {20, u"ECR Server error code: 20\r\nCOP_REQ error: the ECR Server does not serve ECR 1."},
        {2, u"ECR Server error code: 2\r\nCOP_REQ error: the SET is taken, another client is connected to ECR 1."},
    };
    for (const auto& c : cases) {
        FakeEcrServer server;
        // The one reply refuses the connection request, so the read ends before it asks for a
        // line.
        server.Reply(c.code);
        server.Run();
        TMainState state;
        // Sets a completed read's status first, so that the failure's status must replace it.
        state.ReadEnded(TEcrEnd::Completed, TStringList());
        const TJobEnd end = state.Read(RunAgainst(server.Port()));
        EXPECT_FALSE(end.Fill);
        EXPECT_EQ(end.Box.Kind, TBoxKind::Error);
        EXPECT_EQ(end.Box.Text, c.box);
        EXPECT_EQ(state.Status(), u"Read failed" + std::u16string(Dash) + u"text area unchanged");
    }
}

TEST(MainState, AReadOfTheJournalShownKeepsItOnceInMemoryAndAChangedOneWhole) {
    // Twelve lines, four a reply; the third journal differs from its sixth line on.
    const auto serve = [](FakeEcrServer& server, const std::string& changedFrom6) {
        server.Reply(0);
        for (int request = 0; request < 3; ++request) {
            std::string reply = "35;" + std::to_string(request + 1) + ";";
            for (int i = request * 4; i < request * 4 + 4; ++i)
                reply += (i >= 5 ? changedFrom6 : std::string("sale ")) + std::to_string(i) + ";";
            server.Reply(0, reply);
        }
        server.Reply(0, "35;4;00;");
        server.Run();
    };
    TMainState state;
    // Holds the address of the first line's bytes from one read to the next. It is null in the
    // first round, which has nothing to compare with.
    const char* firstLine = nullptr;
    // The rounds are a first read, the same journal again, and a changed one. They share one
    // state, since the second and third are judged against what the read before left in it.
    for (const std::string changed : {"sale ", "sale ", "void "}) {
        SCOPED_TRACE(changed);
        FakeEcrServer server;
        serve(server, changed);
        ASSERT_TRUE(state.Read(RunAgainst(server.Port())).Fill);
        const TStringList& shown = state.ShownLines();
        ASSERT_EQ(shown.Count(), 12u);
        for (std::size_t i = 0; i < 12; ++i)
            EXPECT_EQ(shown[i], (i >= 5 ? changed : std::string("sale ")) + std::to_string(i));
        // The same journal as the read before: its bytes, not a copy. (A changed
        // one copies the piece it changed in, its first line with it.)
        if (firstLine && changed == "sale ") {
            // On two const char pointers EXPECT_EQ compares the addresses, not the text, so a copy
            // with equal text would fail here.
            EXPECT_EQ(shown[0].data(), firstLine);
        }
        // Taken anew after each read, because a read may put the lines into other memory.
        firstLine = shown[0].data();
    }
}

TEST(MainState, ArchiveChecksTheFileBeforeItAsksAndNamesItInItsOwnCharacters) {
    FakeEcrServer server;
    // The read, its end confirmed; the last look, past the end first; the clear.
    server.Reply(0).Reply(0, "35;1;a;00;").Reply(13).Reply(13).Reply(0, "35;1;a;00;").Reply(0);
    server.Run();
    // The server's port in the name keeps runs at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("mainstate-" + std::to_string(server.Port()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path journal = folder / u8"\u0436\u0443\u0440\u043d\u0430\u043b.txt";  // журнал.txt
    const std::string full = Utf8(journal);
    // A file that already holds text is what the archive must refuse to write over.
    std::ofstream(journal) << "yesterday\n";
    const std::u16string shown = WideUtf8Text(full);
    TMainState state;
    state.ReadEnded(TEcrEnd::Completed, TStringList());
    int asked = 0;
    // The comma counts the question and then answers yes, so asked tells how many times the
    // operator was troubled.
    auto ask = [&](const std::u16string&) { return ++asked, true; };
    TJobEnd end = state.Archive(full, shown, TJournalEncoding::Utf8, "\n", ask, RunAgainst(server.Port()));
    EXPECT_EQ(asked, 0);  // refused first: no question
    EXPECT_EQ(end.Box.Kind, TBoxKind::Warning);
    // rfind from position 0 can match only at the start, so this tests the beginning and leaves
    // the reason that follows it open.
    EXPECT_EQ(end.Box.Text.rfind(u"Nothing was cleared: refusing to archive into " + shown, 0), 0u);
    EXPECT_EQ(state.Status(), u"Archive failed" + std::u16string(Dash) + u"nothing cleared");
    // The refusal comes before any connection, so the server's script is still whole for the run
    // that follows further down.
    EXPECT_EQ(server.Connections(), 0);

    // With the file gone the same path passes the check, and the next call gets as far as its
    // question.
    std::filesystem::remove(journal);
    std::u16string question;
    auto no = [&](const std::u16string& q) { return question = q, false; };
    // Answering no leaves three things as they were: the status of the refusal before, the count
    // of connections, and the folder, where no file may appear.
    end = state.Archive(full, shown, TJournalEncoding::Utf8, "\n", no, RunAgainst(server.Port()));
    EXPECT_EQ(question, u"Export the EKL of ECR 1 into " + shown + u" and clear it?");
    EXPECT_NE(question.find(u"\u0436\u0443\u0440\u043d\u0430\u043b.txt and"), std::u16string::npos);
    EXPECT_EQ(end.Box.Text, u"");
    EXPECT_EQ(state.Status(), u"Archive failed" + std::u16string(Dash) + u"nothing cleared");  // no job: as it was
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_FALSE(std::filesystem::exists(journal));

    // Now the full script runs: the journal's one line, a, is read and exported, and only then
    // does the last reply answer the clear.
    end = state.Archive(full, shown, TJournalEncoding::Utf8, "\n", ask, RunAgainst(server.Port()));
    EXPECT_TRUE(end.Fill);
    EXPECT_EQ(end.Box.Kind, TBoxKind::Information);
    EXPECT_EQ(end.Box.Text, u"The EKL of ECR 1 is exported into " + shown + u" and cleared.");
    EXPECT_EQ(state.Status(), u"1 line exported" + std::u16string(Dash) + u"EKL cleared");
    // The export is read-only, which Windows' removal refuses.
    std::filesystem::permissions(journal, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    std::filesystem::remove_all(folder);
}

TEST(MainState, SaveSaysWhereItWroteAndAFailureNamesTheFileInItsOwnCharacters) {
    TMainState state;
    TStringList lines;
    lines.Add("\xd7\xc5\xca");
    state.ReadEnded(TEcrEnd::Completed, std::move(lines));
    const auto folder = std::filesystem::temp_directory_path() / "mainstate-save";
    std::filesystem::create_directories(folder);
    const std::string file = Utf8(folder / u8"\u0436.txt");
    // The job to its end, as the progress dialog runs it.
    const TRunUnderDialog run = [](TEcrBaseThread& job, const std::string&) {
        job.Resume();
        job.WaitFor();
        if (job.FatalError) throw Exception(*job.FatalError);
    };
    // Success is told by the status alone; an empty text means no box.
    EXPECT_EQ(state.Save(file, WideUtf8Text(file), TJournalEncoding::Utf8, "\n", run).Text, u"");
    EXPECT_EQ(state.Status(), u"1 line saved into " + WideUtf8Text(file));
    // The folder in this path is never created, so the save cannot put its file there.
    const std::string missing = Utf8(folder / u8"\u043d\u0435\u0442" / "x.txt");  // нет/x.txt
    const TJobBox box = state.Save(missing, WideUtf8Text(missing), TJournalEncoding::Utf8, "\n", run);
    EXPECT_EQ(box.Kind, TBoxKind::Error);
    // Finding the Cyrillic name shows that the failure's text was decoded as UTF-8; read as CP1251
    // the same bytes would give other letters.
    EXPECT_NE(box.Text.find(u"\u043d\u0435\u0442"), std::u16string::npos);
    EXPECT_EQ(state.Status(), u"Save failed" + std::u16string(Dash) + u"nothing written");
    std::filesystem::remove_all(folder);
}

TEST(DisplayText, Utf8DecodesToUtf16WithEachBadByteShownAsReplacement) {
    // Covers sequences of one to four bytes. The last character lies above U+FFFF and becomes a
    // surrogate pair, two units of the result.
    EXPECT_EQ(WideUtf8Text("a\xd0\xb6\xe2\x80\x94\xf0\x9f\x98\x80"), u"a\u0436\u2014\U0001F600");
    // One replacement stands for each bad byte, not for each broken sequence: two for CP1251
    // letters, two for an overlong form, three for an encoded surrogate and two for a sequence cut
    // off at the end.
    EXPECT_EQ(WideUtf8Text("\xd7\xc5 \xc0\x80 \xed\xa0\x80 x\xe2\x80"), u"\ufffd\ufffd \ufffd\ufffd \ufffd\ufffd\ufffd x\ufffd\ufffd");
}

TEST(MainState, TheStatusAndTheQuestionsSayHowTheLastReadEnded) {
    TMainState state;
    EXPECT_EQ(state.Status(), u"");
    EXPECT_EQ(state.ClearQuestion(), u"Clear the EKL of ECR 1?");  // as before any read
    EXPECT_FALSE(state.HasShownLines());
    auto lines = [](std::size_t n) {
        TStringList list;
        for (std::size_t i = 0; i < n; ++i) list.Add("line " + std::to_string(i));
        return list;
    };
    // The steps run in order on one state, and the failed read depends on it: its own 0 lines are
    // dropped, and the 1 line of the step before stays on show and is what Save would write. The
    // counts also cover the singular, zero and the comma between thousands.
    struct Step {
        TEcrEnd end;
        std::size_t lines;
        std::u16string status;
        bool whole;
        std::u16string saveQuestion;
        std::size_t shown;  // the lines Save writes
    } steps[] = {
        {TEcrEnd::Completed, 38, u"38 lines read", true, u"", 38},
        {TEcrEnd::Cancelled, 24308, u"24,308 lines \u2014 read cancelled", false,
         u"The last read was cancelled: the file will hold only the 24,308 lines read. Save them?", 24308},
        {TEcrEnd::Completed, 1, u"1 line read", true, u"", 1},
        {TEcrEnd::Failed, 0, u"Read failed \u2014 text area unchanged", false,
         u"The last read failed: the file will hold the 1 line of the read before. Save them?", 1},
        {TEcrEnd::Completed, 1234, u"1,234 lines read", true, u"", 1234},
        {TEcrEnd::Cancelled, 0, u"0 lines \u2014 read cancelled", false,
         u"The last read was cancelled: the file will hold only the 0 lines read. Save them?", 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.lines);
        state.ReadEnded(step.end, lines(step.lines));
        EXPECT_EQ(state.Status(), step.status);
        EXPECT_EQ(state.WholeShown(), step.whole);
        // The expected question is built by the shared ClearQuestion for ECR 1, so this checks
        // that the state passes on whether the text is whole; the wording itself is not repeated
        // here.
        EXPECT_EQ(state.ClearQuestion(), WideDisplayText(ClearQuestion(1, step.whole)));
        EXPECT_EQ(state.SaveQuestion(), step.saveQuestion);
        EXPECT_TRUE(state.HasShownLines());
        EXPECT_EQ(state.ShownLines().Count(), step.shown);
    }
    // After a clear the clear question is plain; Save still says the text is a part.
    state.Cleared();
    EXPECT_EQ(state.Status(), u"EKL cleared");
    EXPECT_EQ(state.ClearQuestion(), u"Clear the EKL of ECR 1?");
    // The last step was a cancelled read, and a clear does not make its lines whole, so Save must
    // still ask.
    EXPECT_NE(state.SaveQuestion(), u"");
    // The ECR number given at construction goes into the captions; a state made without one uses
    // 1.
    const TMainState other(3);
    EXPECT_EQ(other.ReadCaption(), "Read EKL from ECR 3");
    EXPECT_EQ(other.ClearCaption(), "Clear EKL - ECR 3");
}

TEST(MainState, TheArchivesQuestionAndBoxSayWhatHappened) {
    const TMainState state(2);
    EXPECT_EQ(state.ArchiveCaption(), "Archive EKL - ECR 2");
    EXPECT_EQ(state.ArchiveQuestion(u"/x/\u0436.txt"), u"Export the EKL of ECR 2 into /x/\u0436.txt and clear it?");
    // Exported and ClearSent choose the sentence, and Job tells how it ended. Once the clear was
    // sent, a server error means not cleared, but a lost connection leaves it open. Exported alone
    // means that the clear never went out, and with neither flag nothing was cleared. The line
    // break in the first failure becomes a space, to fit inside the brackets.
    const struct {
        TArchiveEnd end;
        std::u16string box;
    } cases[] = {
        {{.Exported = true, .ClearSent = true, .Failure = u""}, u"The EKL of ECR 2 is exported into F and cleared."},
        {{.Exported = true,
          .ClearSent = true,
          .Job = {TEcrEnd::ServerError, "", 22},
          .Failure = u"ECR Server error code: 22\r\nCommand"},
         u"The EKL of ECR 2 is exported into F, but not cleared (ECR Server error code: 22 Command)."},
        {{.Exported = true, .ClearSent = true, .Job = {TEcrEnd::ConnectionFailed}, .Failure = u"Socket - Graceful close!"},
         u"The EKL of ECR 2 is exported into F; the clear was sent but not answered, so the EKL may or may not "
         u"have been cleared (Socket - Graceful close!)."},
        {{.Exported = true, .Job = {TEcrEnd::Cancelled}, .Failure = u""},
         u"The EKL of ECR 2 is exported into F, but not cleared (cancelled)."},
        {{.Job = {TEcrEnd::Cancelled}, .Failure = u""}, u"Archive cancelled: nothing was cleared."},
        {{.Job = {TEcrEnd::ServerError, "", 2}, .Failure = u"\u0427\u0415\u041a"}, u"Nothing was cleared: \u0427\u0415\u041a"},
        {{.Job = {TEcrEnd::Failed}, .Failure = u"refusing to archive into F: it holds an earlier export"},
         u"Nothing was cleared: refusing to archive into F: it holds an earlier export"},
    };
    for (const auto& c : cases) EXPECT_EQ(state.ArchiveReport(u"F", c.end), c.box);
}

TEST(MainState, AnOpenedExportIsShownReadOnlyWhileClearAndArchiveStayOnTheRegister) {
    FakeEcrServer server;
    // Used only by the second state below; opening a file needs no server.
    server.Reply(0).Reply(0, "35;1;a;00;");  // the read after it
    server.Run();
    const auto folder = std::filesystem::temp_directory_path() / ("mainstate-open-" + std::to_string(server.Port()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path journal = folder / u8"\u0436\u0443\u0440\u043d\u0430\u043b.txt";  // журнал.txt
    // Binary mode keeps the bytes as written on Windows too. The two CR LF make two lines, the
    // second empty, and not a third after the last break.
    std::ofstream(journal, std::ios::binary) << "\xd0\xa7\xd0\xb5\xd0\xba 1\r\n\r\n";  // Чек 1, in UTF-8 with CR LF
    const std::u16string shown = WideUtf8Text(Utf8(journal));
    TMainState state(3);
    // A cancelled read leaves its lines marked as a part, so the empty save question below shows
    // that opening a file takes that mark away.
    state.ReadEnded(TEcrEnd::Cancelled, TStringList());

    TJobEnd end = state.Open(Utf8(journal), shown);
    EXPECT_TRUE(end.Fill);
    EXPECT_EQ(end.Box.Text, u"");
    // The opened lines are kept in CP1251 like those of a read, though the file is UTF-8: Чек
    // becomes the three bytes D7 E5 EA.
    EXPECT_EQ(state.ShownLines().Items(), (std::vector<std::string>{"\xd7\xe5\xea 1", ""}));
    EXPECT_EQ(state.OpenedFile(), shown);
    EXPECT_EQ(state.Status(), u"2 lines opened from " + shown);
    // Title and print title use the file's name alone, while the status and the clear question
    // give the full path.
    EXPECT_EQ(state.Title(), u"\u0436\u0443\u0440\u043d\u0430\u043b.txt (read-only) \u2014 Read EKL \u2014 ECR 3");
    EXPECT_EQ(state.PrintTitle(), u"\u0436\u0443\u0440\u043d\u0430\u043b.txt");
    EXPECT_EQ(state.SaveQuestion(), u"");  // the file is whole
    // The question says that the text on show is not what would be cleared, as the clear still
    // goes to the register.
    EXPECT_EQ(state.ClearQuestion(), u"The text area shows the file " + shown + u", not the EKL of ECR 3. Clear the EKL of ECR 3?");
    EXPECT_EQ(state.ArchiveQuestion(u"x.txt"), u"Export the EKL of ECR 3 into x.txt and clear it?");

    // A failed open keeps what is shown.
    end = state.Open(Utf8(folder / "missing.txt"), u"missing.txt");
    // Without Fill the text area is not touched, so the lines and the file name must stay together
    // as they were; a name without its lines would mislabel the text.
    EXPECT_FALSE(end.Fill);
    EXPECT_EQ(end.Box.Kind, TBoxKind::Error);
    EXPECT_EQ(end.Box.Text.rfind(u"cannot read " + WideUtf8Text(Utf8(folder / "missing.txt")) + u": ", 0), 0u);
    EXPECT_EQ(state.Status(), u"Open failed" + std::u16string(Dash) + u"text area unchanged");
    EXPECT_EQ(state.ShownLines().Count(), 2u);
    EXPECT_EQ(state.OpenedFile(), shown);

    // A read of the register shows the register again.
    TMainState reader;
    // Starts from an opened file, so the empty file name and plain title below can only come from
    // the read.
    reader.Open(Utf8(journal), shown);
    reader.Read(RunAgainst(server.Port()));
    EXPECT_EQ(reader.OpenedFile(), u"");
    EXPECT_EQ(reader.Title(), u"Read EKL \u2014 ECR 1");
    // The 00 that ends the reply marks the journal's end and is not kept as a line, so only a
    // remains.
    EXPECT_EQ(reader.ShownLines().Items(), std::vector<std::string>{"a"});
    EXPECT_EQ(reader.PrintTitle(), u"EKL of ECR 1");
    std::filesystem::remove_all(folder);
}
