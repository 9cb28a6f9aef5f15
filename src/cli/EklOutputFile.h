#pragma once
// Where ekl read and ekl archive put their text. Standard output; or a FILE that
// is replaced only by a complete text: a temporary file beside it is written,
// flushed to disk, read back and compared, and put in its place, so a failed or
// cancelled run leaves an earlier FILE untouched. A FILE that exists and is not a
// regular file (/dev/null, a FIFO, a terminal; NUL on Windows) is written
// directly and never replaced. A FILE that is a symbolic link is written through
// it on Linux: the file the link points to is replaced (or created, for a
// dangling link) and the link stays. Every wait for a reader (a pipe, a FIFO, a
// terminal) ends on a stop request with EEklCancelled (EklStop.h). A FILE that
// is replaced is locked from the start to the end of the object, so that two
// ekl runs on it never interleave: the second fails at once. The system's
// calls are the platform's (platform/Files.h). One thread at a time: the main
// thread, or the archive job's worker while the main thread waits for it.

#include <optional>
#include <string>
#include <string_view>

#include "platform/Exception.h"
#include "platform/Files.h"

class EEklOutput : public Exception {
public:
    using Exception::Exception;
};

// A FIFO given as FILE found no reader within --timeout.
class EEklTimedOut : public Exception {
public:
    using Exception::Exception;
};

class TEklOutputFile {
public:
    // path empty: standard output. A regular or missing FILE is locked at once,
    // so that a FILE another ekl writes, or a folder that cannot take it, fails
    // before anything is asked of the server. Throws EEklOutput.
    explicit TEklOutputFile(std::string path);
    TEklOutputFile(const TEklOutputFile&) = delete;
    TEklOutputFile& operator=(const TEklOutputFile&) = delete;

    // Writes the whole text and puts it in place (Stage, then Place, for a FILE
    // that is replaced). Throws EEklOutput, or EEklTimedOut when a FIFO had no
    // reader by deadline.
    void Commit(std::string_view text, TDeadline deadline = NoDeadline);
    // Whether FILE is replaced through a temporary file; only then do Stage and
    // Place apply.
    bool Replaces() const noexcept { return FFile && !FFile->Direct(); }
    // Whether FILE is replaced and exists with at least one byte in it. Throws
    // EEklOutput.
    bool HoldsData() const;
    // Writes text to the temporary file in place of what an earlier Stage wrote,
    // flushes it to disk and reads it back; throws EEklOutput unless the file
    // holds exactly text.
    void Stage(std::string_view text);
    // Puts the staged file in place of FILE, durably. Throws EEklOutput.
    void Place();
    // Removes the temporary file now; for a caller that leaves without destructors.
    void Discard() noexcept;

private:
    std::string FPath;
    std::optional<TReplacedFile> FFile;  // none for standard output
};
