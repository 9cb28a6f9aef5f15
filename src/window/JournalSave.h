#pragma once
// The window's Save: the lines of a read written to a file exactly as
// `ekl read -o` writes them (UTF-8, or with --raw the CP1251 bytes and CR LF),
// through the same durable replace (platform/Files: a temporary file beside
// it, flushed, read back, renamed over it, the folder flushed) and the same
// lock against an ekl writing the same file. The text goes to the file in
// pieces (jobs/JournalFileText), never whole in memory beside the lines.

#include <string>
#include <string_view>

#include "jobs/EcrThreads.h"
#include "jobs/JournalFileText.h"
#include "text/StringList.h"

// Writes lines to path: a regular file is replaced (or made), anything else
// (a FIFO, a device) is refused, since a wait for its reader would freeze the
// window. utf8LineEnd: the line end of the UTF-8 text ("\n" as ekl writes it,
// "\r\n" on Windows); CP1251 always ends its lines with CR LF. Throws
// EFileError or EFileBusy (platform/Files.h) with the system's message; a
// failure leaves an earlier file as it was. Any thread.
void SaveJournal(const std::string& path, const TStringList& lines, TJournalEncoding encoding,
                 std::string_view utf8LineEnd);

// SaveJournal as a job, so that the window stays responsive while the file is
// written and flushed: run under the progress dialog, whose Cancel stops it
// between two pieces (nothing is placed then). The worker reads Lines, which
// the main thread leaves alone until WaitFor (the dialog is modal); Placed is
// read after WaitFor.
class TJournalSaveThread : public TEcrBaseThread {
public:
    TJournalSaveThread(std::string path, const TStringList& lines, TJournalEncoding encoding,
                       std::string_view utf8LineEnd);
    ~TJournalSaveThread() override;

    bool Placed = false;  // the file holds the lines
    bool TalksToServer() const noexcept override { return false; }

protected:
    void Run() override;

private:
    const std::string FPath;
    const TStringList& FLines;
    const TJournalEncoding FEncoding;
    const std::string FLineEnd;
};
