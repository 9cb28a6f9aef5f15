#pragma once
// What a text area that draws itself shows of its TTextDocument, and what the
// operator does in it: the text wrapped into rows of a fixed number of columns
// (a fixed-pitch font, one column a unit), the first row in view, the caret and
// the selection, the moves of the keys and the mouse, typing with one step of
// undo, as a multi-line edit control has them. A toolkit turns pixels into
// rows and columns and draws Row(r) for the rows in view; nothing here knows
// of pixels or messages.
//
// Owns: its document, where each line's rows start (eight bytes a line), the
// selection, the undo step. Any one thread.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/StringList.h"
#include "window/FindText.h"
#include "window/TextDocument.h"

// A row: a line's units from Column on, Length of them.
struct TTextRow {
    std::size_t Line = 0;
    std::size_t Column = 0;
    std::size_t Length = 0;
};

// Where a place shows: its row and its column in that row.
struct TRowPlace {
    std::size_t Row = 0;
    std::size_t Column = 0;
};

enum class TCaretMove {
    Left, Right, WordLeft, WordRight, Up, Down, PageUp, PageDown, RowStart, RowEnd, TextStart, TextEnd
};

class TTextView {
public:
    TTextView();

    const TTextDocument& Document() const noexcept { return FDocument; }
    // A new text (TTextDocument::Show, SetText): caret, selection and view at
    // its start, no undo.
    void Show(const TStringList* lines);
    void SetText(std::u16string_view text);

    // The columns a row holds and the rows in view (at least 1 each); the
    // text is wrapped anew when the columns change.
    void Resize(std::size_t columns, std::size_t visibleRows);
    std::size_t Columns() const noexcept { return FColumns; }
    std::size_t VisibleRows() const noexcept { return FVisibleRows; }

    std::size_t RowCount() const noexcept { return static_cast<std::size_t>(FRowStarts.back()); }
    TTextRow Row(std::size_t row) const;
    // The first row of line; the row a place shows in (atRowEnd: a place where
    // a line wraps shows at the end of the row before, not the next one's start).
    std::size_t FirstRow(std::size_t line) const noexcept { return static_cast<std::size_t>(FRowStarts[line]); }
    TRowPlace PlaceOf(std::size_t at, bool atRowEnd = false) const;
    // The place at a row and column (past the row's end: its end); whether it
    // is a wrapped row's end.
    std::size_t PlaceAt(std::size_t row, std::size_t column, bool* atRowEnd = nullptr) const;

    // The first row in view: scrolled, at most so far that the last row is the
    // view's last.
    std::size_t TopRow() const noexcept { return FTopRow; }
    std::size_t LastTopRow() const noexcept;
    void ScrollTo(std::size_t row);
    void ScrollBy(std::ptrdiff_t rows);
    // Scrolls as little as puts the caret's row in view.
    void ScrollCaretIntoView();

    // The selection: anchor where it began, caret where it ends (either
    // side); SelectionStart <= SelectionEnd.
    std::size_t Anchor() const noexcept { return FAnchor; }
    std::size_t Caret() const noexcept { return FCaret; }
    std::size_t SelectionStart() const noexcept { return std::min(FAnchor, FCaret); }
    std::size_t SelectionEnd() const noexcept { return std::max(FAnchor, FCaret); }
    bool HasSelection() const noexcept { return FAnchor != FCaret; }
    TRowPlace CaretPlace() const { return PlaceOf(FCaret, FCaretAtRowEnd); }
    // EM_SETSEL: both snapped; caret SIZE_MAX is the text's end.
    void Select(std::size_t anchor, std::size_t caret);
    void SelectAll() { Select(0, FDocument.Length()); }
    std::u16string SelectedText() const { return FDocument.Text(SelectionStart(), SelectionEnd()); }

    // A key's move of the caret; extend (Shift) keeps the anchor.
    void Move(TCaretMove move, bool extend);
    // The mouse: a click at a row and column (extend: Shift), a drag to one,
    // a double click's word, a triple click's line with its break.
    void Click(std::size_t row, std::size_t column, bool extend);
    void DragTo(std::size_t row, std::size_t column);
    void SelectWord(std::size_t row, std::size_t column);
    void SelectLine(std::size_t row, std::size_t column);

    // The operator's edits: a key's text in place of the selection (keys typed
    // one after another are one undo step), a text in place of it as a step of
    // its own (a paste; a cut's or a delete's empty one), Backspace, Delete.
    // Each returns whether the text changed.
    bool Type(std::u16string_view text);
    bool Paste(std::u16string_view text);
    bool Backspace();
    bool Delete();
    // Back to the text before the last edit; again, to after it.
    bool CanUndo() const noexcept { return FUndo.has_value(); }
    bool Undo();
    bool Edited() const noexcept { return FDocument.Edited(); }

    // Find Next or Previous from the selection (TTextDocument::Find): the
    // match selected and scrolled into view.
    std::optional<TFound> Find(std::u16string_view what, bool forward);

private:
    TTextDocument FDocument;
    std::vector<std::uint64_t> FRowStarts;  // LineCount() + 1: each line's first row, then the rows
    std::size_t FColumns = 80, FVisibleRows = 1;
    std::size_t FTopRow = 0;
    std::size_t FAnchor = 0, FCaret = 0;
    bool FCaretAtRowEnd = false;
    std::optional<std::size_t> FGoalColumn;  // Up and Down keep to it
    // The last edit as its reverse: what was at From..From+Inserted before.
    struct TUndo {
        std::size_t From = 0;
        std::size_t Inserted = 0;
        std::u16string Removed;
        bool Typing = false;  // more typed keys join it
    };
    std::optional<TUndo> FUndo;

    // Where each row of line starts, in columns.
    void RowColumns(std::size_t line, std::vector<std::size_t>& starts) const;
    void Rewrap(std::size_t fromLine);
    void Reset();
    void SetCaret(std::size_t at, bool extend, bool atRowEnd = false);
    bool ReplaceSelection(std::u16string_view text, bool typing);
    // After an edit that ended at end: rows, caret and view; true.
    bool AfterEdit(std::size_t end);
};
