#include "window/JournalSave.h"

#include "platform/Files.h"

void SaveJournal(const std::string& path, const TStringList& lines, TJournalEncoding encoding,
                 std::string_view utf8LineEnd) {
    TReplacedFile file(path);
    if (file.Direct()) throw EFileError("cannot save into " + path, "not a regular file");
    file.Stage(JournalFileText(lines, encoding, encoding == TJournalEncoding::Utf8 ? utf8LineEnd : "\r\n"));
    file.Place();
}
