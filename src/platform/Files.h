#pragma once
// Files by name and the standard streams, through the system's own calls: POSIX
// descriptors on Linux, wide-named handles on Windows (names are UTF-8 on both).
// One implementation file per system. Every failure is an EFileError whose
// message says what failed, on which name, and the system's English text.
//
// Threads: an object belongs to one thread at a time. A wait for a reader or a
// writer (a pipe, a FIFO, a terminal) ends on a stop request (StopRequest.h),
// which these calls report by their result; the caller decides what a stop
// means.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Exception.h"

class EFileError : public Exception {
public:
    // The message is what, ": " and systemText.
    EFileError(const std::string& what, std::string systemText);
    // The system's description of the failure alone.
    const std::string& SystemText() const noexcept { return FSystemText; }

private:
    std::string FSystemText;
};

// The time by which a wait must end, or none.
using TDeadline = std::chrono::steady_clock::time_point;
constexpr TDeadline NoDeadline = TDeadline::max();

// A wait for a FIFO's reader ran past its deadline (TReplacedFile::WriteDirect).
class EFileTimedOut : public Exception {
public:
    using Exception::Exception;
};

// FILE is being replaced by another program that holds its lock (TReplacedFile).
class EFileBusy : public Exception {
public:
    using Exception::Exception;
};

// FILE may not be replaced (TReplacedFile): it is read-only, which is how an
// archive leaves its export, or (TPlacement::NewOrEmpty) something this object
// did not make took its place meanwhile.
class EFileTaken : public Exception {
public:
    using Exception::Exception;
};

// What the placement of a TReplacedFile may put its file in place of.
enum class TPlacement {
    Replace,     // whatever FILE holds then (read -o, Save): an earlier export of the same kind
    NewOrEmpty,  // nothing, or the empty file that was there at the start, or this object's own
                 // earlier placement; the file placed is left read-only (the archive)
};

// Writes every byte of text to fd (0, 1 or 2), retrying interrupted and partial
// writes: true when all of it is written, false when a stop request ended a
// wait for the reader. Throws EFileError "cannot write " + name. On Windows a
// console takes the text as UTF-8 (converted for it); anything else gets the
// bytes as they are.
bool WriteAll(int fd, std::string_view text, std::string_view name);

// A message for a person on fd (2, mostly): written whole with no regard to stop
// requests, like a write to an unbuffered stderr; a failure is ignored. On
// Windows a console takes the text as UTF-8, as with WriteAll.
void WriteMessage(int fd, std::string_view text) noexcept;

// What a TInputFile opens: any name, or a regular file only, refused at once
// when it is a FIFO, a device or a folder (a window must not wait for a writer).
enum class TInputKind { Any, RegularOnly };

// A file read from its start to its end, which may be a FIFO or a device that
// makes a reader wait. Throws EFileError "cannot read " + path ("not a regular
// file" for anything but one with TInputKind::RegularOnly).
class TInputFile {
public:
    explicit TInputFile(const std::string& path, TInputKind kind = TInputKind::Any);
    ~TInputFile();
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;

    // Up to size bytes into buffer: their count, 0 at the end.
    std::size_t Read(char* buffer, std::size_t size);

private:
    std::string FPath;
    std::intptr_t FHandle;  // the descriptor or HANDLE
};

// A file that is replaced only by a complete text: a temporary file beside it
// is written, flushed to disk, read back and compared, and then put in its
// place, so that a failure leaves an earlier file untouched. A name that exists
// and is not a regular file (/dev/null, a FIFO or a terminal; on Windows NUL or
// CON) is written directly instead. Linux follows a symbolic link: the file it
// points to is replaced (or created, for a dangling link) and the link stays.
// Windows refuses a read-only file at once, as its rename would at the end.
//
// The temporary file has no name until it is needed, so that a process killed
// before then (kill -9, a lost terminal) leaves nothing behind: on Linux it is
// made unnamed at once where the file system can (O_TMPFILE) and gets its name
// only in Place, right before the rename; elsewhere, and on Windows (hidden
// there), it is made by the first Stage. Every failure names the file given,
// since the temporary file is gone by the time anyone reads the message.
//
// For its whole life an object holds a lock on the target's name, so that two
// programs that replace the same file never interleave (one's rename putting
// back what the other's read before): a second one is refused at once. The lock
// ends with the process however it ends and leaves no file: on Linux an
// abstract Unix socket address made from the folder's identity and the name
// (it holds within one network namespace), on Windows a hidden file in the
// folder, opened exclusively and deleted when its handle closes, named for
// the name as the file system folds it (letter case, trailing dots and
// spaces). Locks do not meet across containers or network namespaces, so
// what must never be replaced (TPlacement::NewOrEmpty) rests on the placement
// itself: a rename that does not replace, or an exchange checked afterwards.
//
// A read-only FILE is never replaced (EFileTaken, TPlacement::Replace): an
// archive leaves its export so, since its sales may be in no journal any more. A file system that
// keeps no permissions (FAT) leaves the file as it gives it.
class TReplacedFile {
public:
    // Looks at path, takes its lock and, on Linux, makes the unnamed temporary
    // file at once where the file system can, so that a folder that cannot take
    // it fails before any work is done. Throws EFileBusy when another holds the
    // lock, EFileTaken for a read-only FILE, EFileError otherwise (on Windows
    // also for a FILE that another program holds open so that it cannot be
    // replaced: "in use by another program").
    explicit TReplacedFile(const std::string& path, TPlacement placement = TPlacement::Replace);
    // Removes the temporary file unless Place has put it in place; the lock ends.
    ~TReplacedFile();
    TReplacedFile(const TReplacedFile&) = delete;
    TReplacedFile& operator=(const TReplacedFile&) = delete;

    // Whether the name is written directly, with WriteDirect only.
    bool Direct() const noexcept { return FDirect; }
    // Whether the target exists and holds at least one byte. Throws EFileError.
    bool TargetHoldsData() const;
    // Opens the name and writes text to it: false when a stop request ended a
    // wait. Only a FIFO without a reader is waited for (on Linux), until
    // deadline, then EFileTimedOut; any other name that cannot be opened (a
    // terminal that is not there, a socket) throws EFileError at once.
    bool WriteDirect(std::string_view text, TDeadline deadline = NoDeadline);
    // Writes text to the temporary file in place of what an earlier Stage wrote,
    // gives it the permissions of a new file, flushes it to disk and reads it
    // back; throws EFileError unless the file holds exactly text.
    void Stage(std::string_view text);
    // The same for a text made in pieces, so that it is never whole in memory:
    // text(put) hands every piece to put in order, once for the writing and once
    // for the comparison with what reads back, the same bytes both times. What
    // text throws ends the Stage.
    using TPieces = std::function<void(const std::function<void(std::string_view)>& put)>;
    void Stage(const TPieces& text);
    // Puts the staged file in place of the target, durably: each step (closing
    // the file, the rename, and flushing the folder on Linux, the placed file on
    // Windows) must succeed, or it throws EFileError naming the step. With
    // TPlacement::NewOrEmpty it throws EFileTaken, and leaves no temporary file,
    // when what stands at the name now is not what it may replace; it may be
    // called again after a later Stage, replacing only its own placed file.
    void Place();
    // Removes the temporary file now; for a caller that leaves without destructors.
    void Discard() noexcept;

private:
    void MakeTemp();  // the named temporary file, at the first Stage

    // A file's identity: device and inode, or volume serial number and file index.
    struct TFileId {
        std::uint64_t Volume = 0, File = 0;
        bool operator==(const TFileId&) const = default;
    };

    void OpenTemp();  // the unnamed temporary file where the file system has them
    void PlaceNewOrEmpty();

    std::string FPath;
    std::string FTarget;  // FPath with its links followed: the file replaced
    std::string FTemp;    // the temporary file's name; empty while it has none
    std::intptr_t FHandle = -1;  // the temporary file's descriptor or HANDLE
    std::intptr_t FLock = -1;    // the lock's socket or HANDLE
    bool FDirect = false;
    const TPlacement FPlacement;
    // NewOrEmpty: the file that may be replaced, if any: the empty FILE found at
    // the start, then the file this object placed.
    bool FReplaceable = false;
    bool FReplaceableEmpty = false;  // it must still be empty (not yet ours)
    TFileId FReplaceableId;
};

// A name for a temporary file, ".ekl-" and six letters or digits, different on
// each call; seed (the process id) keeps two processes apart. For the systems'
// TReplacedFile.
std::string TempFileName(std::uint64_t seed);

// The part of a lock's name that stands for fileName (a file's last part):
// "ekl-lock-" and 16 hex digits of a hash of it. For the systems' TReplacedFile.
std::string LockName(std::string_view fileName);

// Whether read, which gives up to size bytes of a file into buffer from where
// the last call ended (0 at the file's end), gives exactly the bytes of text's
// pieces and then ends: the read-back of the systems' TReplacedFile::Stage.
bool ReadsBackAs(const TReplacedFile::TPieces& text, const std::function<std::size_t(char*, std::size_t)>& read);

// The message of EFileTaken for a read-only FILE.
std::string ReadOnlyRefusal(const std::string& path);
