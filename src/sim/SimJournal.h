#pragma once
// The simulated ECR's electronic journal: its lines in CP1251, held in one text
// with the offsets where lines begin (no allocation per line), and the pages that
// data requests read from it.
//
// Threads: loaded on the main thread before the server starts; afterwards every
// connection thread reads pages and any of them may clear it, so all access goes
// through FLock (shared for reading, exclusive for loading and clearing).

#include <cstddef>
#include <cstdint>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "protocol/EcrSrvConstants.h"
#include "text/ShortString.h"

// How the journal shows its end to data requests.
enum class SimEndMode {
    Marker,  // a field "00" follows the last line; later indexes answer 13
    Code13,  // no marker: the first index without a line answers 13
};

class ESimJournal : public Exception {
public:
    using Exception::Exception;
};

class SimJournal {
public:
    // The reply payload has 250 bytes. Its leading fields "35;INDEX;" take at most
    // 14 (an index has at most 10 digits), which leaves 236 for four lines with a
    // ';' each: 59 a line, so a line has at most 58 bytes. A last page of up to
    // three lines then also has room for the marker "00;".
    static constexpr std::size_t MaxLineBytes = 58;
    // The most lines a journal takes, loaded or generated: as many as a client
    // reads by default before it gives up on a journal without end.
    static constexpr std::size_t MaxLines = EcrServer::MaxJournalLines;

    // Each load replaces what the journal held. Every line, whatever its source,
    // must fit a reply, contain no ';' and not begin with "00", and there may be
    // at most MaxLines; otherwise ESimJournal names the source and the line
    // ("NAME, line N: ..."), as soon as that line is read. A file that cannot be
    // opened or read gives "Cannot read journal file NAME: " and the reason.
    void LoadFile(const std::string& path, const std::string& encoding);
    // Text with lines ended by "\n" or "\r\n"; encoding "utf-8" or "cp1251".
    void LoadText(std::string_view text, const std::string& encoding, const std::string& name);
    void LoadSample();
    // count realistic receipt lines, the same ones for the same count every run.
    void Generate(std::uint32_t count);

    // Appends count lines "Added sale N", N counting on over the server's life,
    // as a sale does while a client reads.
    void Grow(std::uint32_t count);
    void Clear();
    std::size_t Count() const;
    std::vector<std::string> Lines() const;  // a copy of every line; for tests

    // Appends to payload the lines of data request index (from 1), each followed
    // by ';', and in marker mode the field "00" right after the last line. False
    // when the index lies past the end (the request answers 13). No allocation.
    bool AppendPage(std::uint32_t index, SimEndMode mode, ShortString& payload) const;

private:
    // One load: takes the source's bytes in pieces and adds each line as soon as
    // it is whole; FLock is held by the caller throughout.
    class TLoad {
    public:
        TLoad(SimJournal& journal, const std::string& encoding, const std::string& name);
        void Feed(std::string_view text);
        // The last line, when the source does not end with a line break.
        void Finish();

    private:
        void Line();
        [[noreturn]] void Fail(const std::string& what) const;

        SimJournal& FJournal;
        const std::string& FName;
        const bool FUtf8;
        TCodePage FConverter;
        const std::size_t FMaxRawBytes;
        std::string FPending;  // the line read so far, as in the source
        bool FOpen = false;    // a line has begun since the last break
        std::size_t FNumber = 0;  // lines added
    };

    // Checks one CP1251 line and appends it; FLock is held by the caller.
    void AddLocked(std::string_view line, const std::string& name, std::size_t number);
    void ClearLocked();
    std::string_view LineLocked(std::size_t i) const;

    mutable std::shared_mutex FLock;
    std::string FText;                  // every line, back to back
    std::vector<std::uint32_t> FStarts{0};  // line i is FText[FStarts[i], FStarts[i+1]); one extra at the end
    std::uint64_t FSales = 0;               // lines added by Grow so far
};
