#pragma once
// The text of a text area that draws itself (the Win32 window's Memo1): the
// lines of a read or an opened export, borrowed, never copied, and what the
// operator typed over them. Read as one text of UTF-16 units in which every
// line of the list is followed by CR LF, as an edit control holds it: a place
// in it is an offset in that text, as an edit control's selection is. A CR or
// LF byte inside a line shows as its mark (window/DisplayText), a NUL as
// U+FFFD, each byte one unit.
//
// Owns: the order of its lines (four bytes a line), where each starts (eight),
// and the lines the operator changed, in UTF-16. Held: the list of Show, which
// must stay unchanged while shown. Any one thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/StringList.h"
#include "window/FindText.h"

class TTextDocument {
public:
    TTextDocument();
    TTextDocument(const TTextDocument&) = delete;
    TTextDocument& operator=(const TTextDocument&) = delete;

    // Shows lines, each followed by CR LF; the operator's changes are gone.
    // lines is held, not copied: it must outlive the document or its next
    // Show or SetText; nullptr shows nothing.
    void Show(const TStringList* lines);
    // The text's own (WM_SETTEXT): lines broken at CR LF, a lone CR or LF.
    void SetText(std::u16string_view text);

    // Lines: those of the list, then the empty one after the last break.
    std::size_t LineCount() const noexcept { return FOrder.size(); }
    std::size_t LineLength(std::size_t line) const noexcept {
        return static_cast<std::size_t>(FStarts[line + 1] - FStarts[line] - 2);
    }
    std::size_t LineStart(std::size_t line) const noexcept { return static_cast<std::size_t>(FStarts[line]); }
    // The line a place is in; a place past the end is in the last line.
    std::size_t LineOf(std::size_t at) const noexcept;
    // Units of the text, breaks counted.
    std::size_t Length() const noexcept { return LineStart(LineCount() - 1) + LineLength(LineCount() - 1); }
    // A place made valid: at most Length(), never between a CR and its LF
    // (there it goes to the line's end).
    std::size_t Snap(std::size_t at) const noexcept;

    // Replaces out with the line as shown.
    void ShownLine(std::size_t line, std::u16string& out) const;
    // The text from from to to, breaks as CR LF (what WM_GETTEXT and the
    // clipboard take).
    std::u16string Text(std::size_t from, std::size_t to) const;
    std::u16string Text() const { return Text(0, Length()); }

    // Replaces from..to (snapped, either order) with text, whose CR LF, lone
    // CR and lone LF break lines; returns where the new text ends. The first
    // line that changed: see ChangedFrom.
    std::size_t Replace(std::size_t from, std::size_t to, std::u16string_view text);
    // Whether the operator changed the text since Show or SetText.
    bool Edited() const noexcept { return FEdited; }
    // The first line changed by the last Replace, Show or SetText (0).
    std::size_t ChangedFrom() const noexcept { return FChangedFrom; }

    // Find Next or Previous from the selection from..to, in either case,
    // going round past either end (window/FindText): the lines of Show
    // searched where they are while unchanged, else line by line, as shown;
    // a what with a break, in a copy of the text.
    std::optional<TFound> Find(std::u16string_view what, std::size_t from, std::size_t to, bool forward) const;

    // A double click's word at at: a run of letters, digits and '_', of
    // other signs, or of spaces; from..to.
    std::pair<std::size_t, std::size_t> WordAt(std::size_t at) const;
    // Ctrl+Right: the start of the next word; Ctrl+Left: of this or the
    // previous one. A break counts as a word's end.
    std::size_t NextWord(std::size_t at) const;
    std::size_t PreviousWord(std::size_t at) const;
    // One character on or back, CR LF being one.
    std::size_t Next(std::size_t at) const noexcept;
    std::size_t Previous(std::size_t at) const noexcept;

private:
    // A line of FOrder: an index into the list held, or, with ChangedLine
    // set, into FChanged.
    static constexpr std::uint32_t ChangedLine = std::uint32_t{1} << 31;
    const TStringList* FLines = nullptr;
    std::vector<std::uint32_t> FOrder;
    std::vector<std::uint64_t> FStarts;  // LineCount() + 1: each line's start, then past the last break
    std::vector<std::u16string> FChanged;
    bool FEdited = false;
    std::size_t FChangedFrom = 0;

    void Restart(std::size_t from);
    // A place's line as shown: where it starts, its text, the place's column.
    struct TLineAt {
        std::size_t Start = 0;
        std::u16string Text;
        std::size_t Column = 0;
    };
    TLineAt LineAt(std::size_t at) const;
    std::uint32_t AddChanged(std::u16string text);
};
