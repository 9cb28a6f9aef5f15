#pragma once
// The journal as a file holds it, for every program that writes one (ekl read
// -o, ekl archive, the window's Save): each line in the chosen code page and
// then the line end. Pure function: any thread.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "text/StringList.h"

enum class TJournalEncoding {
    Utf8,    // converted from CP1251 by platform/CodePage's table, which keeps every byte
    Cp1251,  // the bytes as the server sent them
};

std::string JournalFileText(const TStringList& lines, TJournalEncoding encoding, std::string_view lineEnd);
// The same for the list's last use: its lines are handed out (TStringList::Drain)
// as the text grows, so the two are never both whole in memory; lines is empty
// afterwards.
std::string JournalFileText(TStringList&& lines, TJournalEncoding encoding, std::string_view lineEnd);

// The same text in pieces of about PieceBytes, each ending with a line end,
// handed to put in order, for a file that must never hold it whole in memory.
// Each line's part is checked before it goes out, so that the file loses no
// byte the server sent: converted back (UTF-8 through platform/CodePage's
// table read backwards), it must be the line's bytes; false, and nothing more
// handed out, at the first that is not.
constexpr std::size_t JournalFilePieceBytes = std::size_t{1} << 20;
bool PutJournalFileText(const TStringList& lines, TJournalEncoding encoding, std::string_view lineEnd,
                        const std::function<void(std::string_view)>& put);
