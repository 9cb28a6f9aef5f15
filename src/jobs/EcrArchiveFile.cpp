#include "jobs/EcrArchiveFile.h"

TEcrArchiveFile::TEcrArchiveFile(const std::string& path, TJournalEncoding encoding, std::string_view lineEnd)
    : FPath(path), FFile(path, TPlacement::NewOrEmpty), FEncoding(encoding), FLineEnd(lineEnd) {
    if (FFile.Direct()) throw EArchiveRefused("cannot archive into " + path + ": not a regular file");
    // Its sales may be in no journal any more: a second archive the same day
    // would put an export of what came since in their place.
    if (FFile.TargetHoldsData())
        throw EArchiveRefused("refusing to archive into " + path +
                              ": it holds an earlier export; choose another name or move the old file away");
}

void TEcrArchiveFile::Stage(const TStringList& lines) {
    const std::lock_guard lock(FLock);
    try {
        // In pieces, beside the lines it is made of: the whole text would double
        // what a long journal takes. What reads back must also convert back to
        // every byte that came: each piece is checked so on the way out, the
        // written ones and those compared with the file.
        FFile.Stage([&](const std::function<void(std::string_view)>& put) {
            if (!PutJournalFileText(lines, FEncoding, FLineEnd, put))
                throw EFileError("cannot verify " + FPath, "the text does not convert back to the bytes received");
        });
    } catch (...) {
        Failed = true;
        throw;
    }
}

void TEcrArchiveFile::Commit() {
    const std::lock_guard lock(FLock);
    try {
        FFile.Place();
    } catch (...) {
        Failed = true;
        throw;
    }
}

void TEcrArchiveFile::Discard() noexcept {
    if (!FLock.try_lock()) return;
    FFile.Discard();
    FLock.unlock();
}
