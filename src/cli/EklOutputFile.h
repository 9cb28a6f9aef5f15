#pragma once
// Where ekl read and ekl archive put their text. Standard output; or a FILE that
// is replaced only by a complete text: a temporary file beside it is written,
// flushed to disk, read back and compared, and renamed over it, so a failed or
// cancelled run leaves an earlier FILE untouched. A FILE that exists and is not a
// regular file (/dev/null, a FIFO, a terminal) is written directly and never
// renamed over. A FILE that is a symbolic link is written through it: the file
// the link points to is replaced (or created, for a dangling link) and the link
// stays. Every wait for a reader (a pipe, a FIFO, a terminal) ends on a stop
// signal with EEklCancelled (EklStop.h). One thread at a time: the main thread,
// or the archive job's worker while the main thread waits for it.

#include <string>
#include <string_view>

#include "cli/EklWrite.h"

class TEklOutputFile {
public:
    // path empty: standard output. For a regular or missing FILE the temporary
    // file is made at once, so a folder that cannot take it fails before anything
    // is asked of the server. Throws EEklOutput.
    explicit TEklOutputFile(std::string path);
    // Removes the temporary file unless Commit has renamed it into place.
    ~TEklOutputFile();
    TEklOutputFile(const TEklOutputFile&) = delete;
    TEklOutputFile& operator=(const TEklOutputFile&) = delete;

    // Writes the whole text and puts it in place (Stage, then Place, for a FILE
    // that is replaced). Throws EEklOutput.
    void Commit(std::string_view text);
    // Whether FILE is replaced through a temporary file; only then do Stage and
    // Place apply.
    bool Replaces() const noexcept { return !FTempPath.empty(); }
    // Writes text to the temporary file in place of what an earlier Stage wrote,
    // flushes it to disk and reads it back; throws EEklOutput unless the file
    // holds exactly text.
    void Stage(std::string_view text);
    // Renames the staged file over FILE and flushes the folder. Throws EEklOutput.
    void Place();
    // Removes the temporary file now; for a caller that leaves without destructors.
    void Discard() noexcept;

private:
    std::string FPath;
    std::string FTarget;    // FPath with its links followed: the file replaced
    std::string FTempPath;  // empty when writing directly
    int FTempFd = -1;
};
