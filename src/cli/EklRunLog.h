#pragma once
// ekl's run log (--log FILE): one line per run appended to FILE and flushed to
// disk, a JSON object that a person can read and a program can parse (JSON
// Lines; the README's "The run log" lists its fields). The JSON is written by
// nlohmann/json, which also takes care of the quoting. Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/LocalTime.h"
#include "platform/NewFiles.h"

struct TEklRunRecord {
    TLocalTime Start, End;
    std::string Command;  // "archive"
    std::uint8_t Ecr = 0;
    std::string Server;   // "127.0.0.1:4999"
    int Status = 0;
    std::string File;     // the export's name; empty: none was chosen
    bool Exported = false;
    std::optional<bool> Cleared;  // none: the clear was sent but not answered
    std::optional<std::size_t> Lines;
    std::optional<std::uint64_t> Bytes;
    std::string Sha256;   // empty: not known
    std::vector<std::string> Messages;  // what ekl wrote on stderr, each without "ekl: "
};

// The record as one line of JSON with its "\n". Text that is not UTF-8 is
// written with U+FFFD in its place. Pure.
std::string EklRunLogLine(const TEklRunRecord& record);

// The log, opened for appending when the run starts. Throws EFileError.
class TEklRunLog {
public:
    explicit TEklRunLog(std::string path) : FFile(std::move(path)) {}
    // Appends the record's line, flushed to disk. Throws EFileError.
    void Write(const TEklRunRecord& record) { FFile.Append(EklRunLogLine(record)); }

private:
    TAppendFile FFile;
};
