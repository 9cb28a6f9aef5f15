#include "jobs/EcrArchiveChecksum.h"

#include <vector>

#include "platform/NewFiles.h"
#include "platform/Sha256.h"

namespace {

// How much of the file one read takes.
constexpr std::size_t ReadBytes = 256 * 1024;

}  // namespace

std::string Sha256SumLine(std::string_view hex, std::string_view fileName) {
    std::string name;
    bool escaped = false;
    for (const char c : fileName) {
        switch (c) {
        case '\\': name += "\\\\"; escaped = true; break;
        case '\n': name += "\\n"; escaped = true; break;
        case '\r': name += "\\r"; escaped = true; break;
        default: name += c;
        }
    }
    std::string line(escaped ? "\\" : "");
    line.append(hex).append("  ").append(name).append("\n");
    return line;
}

TEcrArchiveChecksum::TEcrArchiveChecksum(TEcrArchiveSink& inner, std::string path, bool writeFile)
    : FInner(inner), FPath(std::move(path)) {
    if (!writeFile) return;
    FFile.emplace(FPath + ".sha256");
    if (FFile->Direct()) throw EFileError("cannot write " + FPath + ".sha256", "not a regular file");
}

void TEcrArchiveChecksum::Stage(const TStringList& lines) { FInner.Stage(lines); }

void TEcrArchiveChecksum::Commit() {
    FInner.Commit();
    try {
        // What is on disk now, not what was meant to be: the checksum vouches
        // for the file as a reader will find it.
        TSha256 hash;
        TInputFile file(FPath);
        std::vector<char> buffer(ReadBytes);
        std::uint64_t bytes = 0;
        while (const std::size_t got = file.Read(buffer.data(), buffer.size())) {
            hash.Add(std::string_view(buffer.data(), got));
            bytes += got;
        }
        const std::string hex = Sha256Hex(hash.Finish());
        if (FFile) {
            FFile->Stage(Sha256SumLine(hex, FileNameOf(FPath)));
            FFile->Place();
        }
        Sha256 = hex;
        Bytes = bytes;
    } catch (...) {
        Failed = true;
        throw;
    }
}
