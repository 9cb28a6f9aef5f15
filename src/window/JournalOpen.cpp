/*
 * Decodes a whole file into CP1251 lines in two stages. OpenJournalFile reads the bytes and hands
 * them to JournalFromFileText, which settles encoding and line end over the entire text before
 * splitting it. The ENotAnExport thrown there carries only the reason; OpenJournalFile catches it
 * and throws it anew with the path in front.
 */
#include "window/JournalOpen.h"

#include <algorithm>

#include "platform/CodePage.h"
#include "platform/Files.h"
#include "protocol/EcrSrvConstants.h"
#include "text/Utf8.h"

TOpenedJournal JournalFromFileText(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    if (text.find('\0') != std::string_view::npos) throw ENotAnExport("it holds a NUL byte, as binary files do");
    TOpenedJournal opened{{}, IsUtf8(text) ? TJournalEncoding::Utf8 : TJournalEncoding::Cp1251};
    // CR LF only when no line ends with a bare LF.
    bool crlf = text.find('\n') != std::string_view::npos;
    // One bare LF settles it: in "a\r\nb\n" the second LF follows b, so crlf turns false and the
    // first line keeps its CR.
    for (std::size_t at = text.find('\n'); crlf && at != std::string_view::npos; at = text.find('\n', at + 1))
        crlf = at > 0 && text[at - 1] == '\r';
    std::string converted;
    std::size_t lineNumber = 0;
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t lf = std::min(text.find('\n', from), text.size());
        std::string_view line = text.substr(from, lf - from);
        // May pass text.size(), which ends the loop: "a\nb" gives from 2, then 4. Text ending in
        // LF leaves from equal to the size, so no empty line is added.
        from = lf + 1;
        if (crlf && line.ends_with('\r')) line.remove_suffix(1);
        if (++lineNumber > EcrServer::MaxJournalLines)
            throw ENotAnExport("it holds more than " + std::to_string(EcrServer::MaxJournalLines) + " lines");
        if (opened.Encoding == TJournalEncoding::Cp1251) {
            opened.Lines.Add(line);
            continue;
        }
        converted.clear();
        for (std::size_t i = 0; i < line.size();) {
            // Moves i past the character it converts; the loop has no step of its own.
            const int byte = Utf8CharToCp1251(line, i);
            if (byte < 0)
                throw ENotAnExport("line " + std::to_string(lineNumber) +
                                   " holds a character that CP1251, the register's code page, has not");
            converted += static_cast<char>(byte);
        }
        opened.Lines.Add(converted);
    }
    return opened;
}

TOpenedJournal OpenJournalFile(const std::string& path) {
    TInputFile file(path, TInputKind::RegularOnly);
    std::string text;
    constexpr std::size_t Piece = std::size_t{1} << 20;
    for (std::size_t got;;) {
        const std::size_t size = text.size();
        text.resize(size + Piece);
        got = file.Read(text.data() + size, Piece);
        text.resize(size + got);
        if (got == 0) break;
    }
    try {
        return JournalFromFileText(text);
    } catch (const ENotAnExport& e) {
        throw ENotAnExport(path + " is not an EKL export: " + e.Message());
    }
}
