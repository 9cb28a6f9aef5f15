#include "window/JournalSave.h"

#include <functional>

#include "platform/Files.h"
#include "window/MainState.h"

namespace {

// Ends a Stage whose job was stopped.
struct TSaveStopped {};

void Save(const std::string& path, const TStringList& lines, TJournalEncoding encoding, std::string_view utf8LineEnd,
          const std::function<void(std::size_t written)>& piece) {
    TReplacedFile file(path);
    if (file.Direct()) throw EFileError("cannot save into " + path, "not a regular file");
    const std::string_view lineEnd = encoding == TJournalEncoding::Utf8 ? utf8LineEnd : "\r\n";
    file.Stage([&](const std::function<void(std::string_view)>& put) {
        std::size_t written = 0;
        const bool kept = PutJournalFileText(lines, encoding, lineEnd, [&](std::string_view text) {
            put(text);
            if (piece) piece(written += text.size());
        });
        if (!kept) throw EFileError("cannot save into " + path, "a line does not convert back to the bytes read");
    });
    file.Place();
}

}  // namespace

void SaveJournal(const std::string& path, const TStringList& lines, TJournalEncoding encoding,
                 std::string_view utf8LineEnd) {
    Save(path, lines, encoding, utf8LineEnd, {});
}

TJournalSaveThread::TJournalSaveThread(std::string path, const TStringList& lines, TJournalEncoding encoding,
                                       std::string_view utf8LineEnd)
    : FPath(std::move(path)), FLines(lines), FEncoding(encoding), FLineEnd(utf8LineEnd) {}

TJournalSaveThread::~TJournalSaveThread() { StopAndWait(); }

void TJournalSaveThread::Run() {
    if (Terminated()) return;
    const std::string count = GroupedNumber(FLines.Count()) + (FLines.Count() == 1 ? " line" : " lines");
    SetStatus("Saving " + count);
    try {
        Save(FPath, FLines, FEncoding, FLineEnd, [&](std::size_t written) {
            if (Terminated()) throw TSaveStopped{};
            SetStatus("Saving " + count + ": " + std::to_string(written >> 20) + " MiB");
        });
    } catch (const TSaveStopped&) {
        return;  // the temporary file is gone with the stage; an earlier file stays
    }
    Placed = true;
}
