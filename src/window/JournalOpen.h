#pragma once
// Open export…: a file that ekl read -o, ekl archive or the window's Save
// wrote, read back into the lines a read keeps (CP1251, one entry a line), so
// that the window shows, finds, prints and saves it as it does a read. Pure
// but for the file's read; any thread.
//
// The code page: text that is valid UTF-8 throughout is UTF-8 (every
// character converted to its CP1251 byte, as ekl converted it the other way);
// anything else is CP1251, the bytes as they are. A CP1251 journal is never
// valid UTF-8 in practice: a Cyrillic letter (0xC0 and up) would have to be
// followed by a byte from 0x80 to 0xBF, which Cyrillic letters are not. A
// UTF-8 byte-order mark at the start is skipped. The line end: CR LF when
// every line ends so, else LF (a CR inside a line then stays, as ekl keeps
// it); a last line without its end is a line too.

#include <cstddef>
#include <string>
#include <string_view>

#include "jobs/JournalFileText.h"
#include "platform/Exception.h"
#include "text/StringList.h"

// A file that is no journal export: binary (a NUL byte), a UTF-8 character
// CP1251 has not, more lines than a journal holds.
class ENotAnExport : public Exception {
public:
    using Exception::Exception;
};

struct TOpenedJournal {
    TStringList Lines;  // CP1251, as a read keeps them
    TJournalEncoding Encoding;  // what the file was found to be written in
};

// The lines of a file's whole text. Throws ENotAnExport with the reason
// (without the file's name).
TOpenedJournal JournalFromFileText(std::string_view text);

// Reads path (a regular file only: a FIFO or a device would make the window
// wait) and decodes it. Throws EFileError ("cannot read PATH: …") or
// ENotAnExport ("PATH is not an EKL export: …").
TOpenedJournal OpenJournalFile(const std::string& path);
