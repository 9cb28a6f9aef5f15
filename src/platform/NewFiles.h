#pragma once
// Files made by name beside the replaced ones of Files.h: a name taken by
// creating the file exclusively, so that two programs can never both believe
// they own it, and a file that lines are appended to, each flushed to disk.
// One implementation file per system; the failures are Files.h's EFileError.
//
// Threads: an object belongs to one thread at a time.

#include <cstdint>
#include <string>
#include <string_view>

// Creates path as a new empty file: true when this call made it, false when
// the name exists already (whatever it is). The test and the creation are one
// call of the system (O_EXCL, CREATE_NEW), so no other program can take the
// name in between. Throws EFileError "cannot create " + path.
bool CreateNewFile(const std::string& path);

// Removes path if it is a regular file with no byte in it; anything else, and
// any failure, leaves it as it is. For a name taken by CreateNewFile and never
// written.
void RemoveEmptyFile(const std::string& path) noexcept;

// A file opened for appending (created when missing), shared with other
// programs that append to it. Each Append is one write at the end of the file,
// so that lines of programs that append at once never interleave, and is
// flushed to disk before it returns.
class TAppendFile {
public:
    // Throws EFileError "cannot open " + path.
    explicit TAppendFile(std::string path);
    ~TAppendFile();
    TAppendFile(const TAppendFile&) = delete;
    TAppendFile& operator=(const TAppendFile&) = delete;

    // Throws EFileError "cannot write " + path.
    void Append(std::string_view text);

private:
    std::string FPath;
    std::intptr_t FHandle;  // the descriptor or HANDLE
};

// The last part of path, after its last separator ("/"; on Windows also "\"
// and a drive's ":"); path itself when it has none.
std::string_view FileNameOf(std::string_view path) noexcept;
