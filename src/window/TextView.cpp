#include "window/TextView.h"

#include <limits>

TTextView::TTextView() { Reset(); }

void TTextView::Show(const TStringList* lines) {
    FDocument.Show(lines);
    Reset();
}

void TTextView::SetText(std::u16string_view text) {
    FDocument.SetText(text);
    Reset();
}

void TTextView::Reset() {
    FRowStarts.assign(FDocument.LineCount() + 1, 0);
    FRowStarts.shrink_to_fit();
    Rewrap(0);
    FTopRow = 0;
    FAnchor = FCaret = 0;
    FCaretAtRowEnd = false;
    FGoalColumn.reset();
    FUndo.reset();
}

void TTextView::Resize(std::size_t columns, std::size_t visibleRows) {
    columns = std::max<std::size_t>(columns, 1);
    FVisibleRows = std::max<std::size_t>(visibleRows, 1);
    if (columns != FColumns) {
        // The place that began the top row still begins the view.
        const std::size_t top = PlaceAt(FTopRow, 0);
        FColumns = columns;
        Rewrap(0);
        FTopRow = PlaceOf(top).Row;
    }
    FTopRow = std::min(FTopRow, LastTopRow());
}

void TTextView::RowColumns(std::size_t line, std::vector<std::size_t>& starts) const {
    starts.assign(1, 0);
    const std::size_t length = FDocument.LineLength(line);
    if (length <= FColumns) return;
    // As an edit control wraps: after the last space that still fits, else
    // at the row's last column.
    std::u16string text;
    FDocument.ShownLine(line, text);
    for (std::size_t at = 0; length - at > FColumns;) {
        std::size_t next = at + FColumns;
        for (std::size_t k = next; k > at; --k)
            if (text[k - 1] == u' ') {
                next = k;
                break;
            }
        starts.push_back(next);
        at = next;
    }
}

void TTextView::Rewrap(std::size_t fromLine) {
    // Only a line longer than a row is looked at: a journal's lines mostly fit.
    FRowStarts.resize(FDocument.LineCount() + 1);
    std::vector<std::size_t> starts;
    std::uint64_t row = FRowStarts[fromLine];
    for (std::size_t line = fromLine; line < FDocument.LineCount(); ++line) {
        FRowStarts[line] = row;
        if (FDocument.LineLength(line) <= FColumns) {
            ++row;
        } else {
            RowColumns(line, starts);
            row += starts.size();
        }
    }
    FRowStarts.back() = row;
}

TTextRow TTextView::Row(std::size_t row) const {
    row = std::min(row, RowCount() - 1);
    const auto next = std::upper_bound(FRowStarts.begin(), FRowStarts.end() - 1, static_cast<std::uint64_t>(row));
    const std::size_t line = static_cast<std::size_t>(next - FRowStarts.begin()) - 1;
    const std::size_t length = FDocument.LineLength(line);
    const std::size_t k = row - FirstRow(line);
    if (k == 0 && length <= FColumns) return {line, 0, length};
    std::vector<std::size_t> starts;
    RowColumns(line, starts);
    const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : length;
    return {line, starts[k], end - starts[k]};
}

TRowPlace TTextView::PlaceOf(std::size_t at, bool atRowEnd) const {
    at = FDocument.Snap(at);
    const std::size_t line = FDocument.LineOf(at);
    const std::size_t column = at - FDocument.LineStart(line);
    if (FDocument.LineLength(line) <= FColumns) return {FirstRow(line), column};
    std::vector<std::size_t> starts;
    RowColumns(line, starts);
    std::size_t k = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), column) - starts.begin()) - 1;
    if (atRowEnd && k > 0 && starts[k] == column) --k;
    return {FirstRow(line) + k, column - starts[k]};
}

std::size_t TTextView::PlaceAt(std::size_t row, std::size_t column, bool* atRowEnd) const {
    const TTextRow r = Row(row);
    const bool last = r.Column + r.Length == FDocument.LineLength(r.Line);
    const bool pastEnd = column >= r.Length;
    if (atRowEnd) *atRowEnd = pastEnd && !last && r.Length > 0;
    return FDocument.LineStart(r.Line) + r.Column + std::min(column, r.Length);
}

std::size_t TTextView::LastTopRow() const noexcept {
    return RowCount() > FVisibleRows ? RowCount() - FVisibleRows : 0;
}

void TTextView::ScrollTo(std::size_t row) { FTopRow = std::min(row, LastTopRow()); }

void TTextView::ScrollBy(std::ptrdiff_t rows) {
    if (rows < 0) ScrollTo(FTopRow - std::min(FTopRow, static_cast<std::size_t>(-rows)));
    else ScrollTo(FTopRow + static_cast<std::size_t>(rows));
}

void TTextView::ScrollCaretIntoView() {
    const std::size_t row = CaretPlace().Row;
    if (row < FTopRow) FTopRow = row;
    else if (row >= FTopRow + FVisibleRows) FTopRow = row - FVisibleRows + 1;
    FTopRow = std::min(FTopRow, LastTopRow());
}

void TTextView::Select(std::size_t anchor, std::size_t caret) {
    if (caret == std::numeric_limits<std::size_t>::max()) caret = FDocument.Length();
    FAnchor = FDocument.Snap(anchor);
    FCaret = FDocument.Snap(caret);
    FCaretAtRowEnd = false;
    FGoalColumn.reset();
    if (FUndo) FUndo->Typing = false;
}

void TTextView::SetCaret(std::size_t at, bool extend, bool atRowEnd) {
    FCaret = FDocument.Snap(at);
    if (!extend) FAnchor = FCaret;
    FCaretAtRowEnd = atRowEnd;
    if (FUndo) FUndo->Typing = false;
}

void TTextView::Move(TCaretMove move, bool extend) {
    const TRowPlace place = CaretPlace();
    const bool vertical = move == TCaretMove::Up || move == TCaretMove::Down || move == TCaretMove::PageUp ||
                          move == TCaretMove::PageDown;
    const std::size_t goal = vertical && FGoalColumn ? *FGoalColumn : place.Column;
    bool atRowEnd = false;
    std::size_t at = FCaret;
    const std::size_t lastRow = RowCount() - 1;
    switch (move) {
    case TCaretMove::Left:
        at = HasSelection() && !extend ? SelectionStart() : FDocument.Previous(FCaret);
        break;
    case TCaretMove::Right:
        at = HasSelection() && !extend ? SelectionEnd() : FDocument.Next(FCaret);
        break;
    case TCaretMove::WordLeft: at = FDocument.PreviousWord(FCaret); break;
    case TCaretMove::WordRight: at = FDocument.NextWord(FCaret); break;
    // On the first or last row the caret stays, and shows where it did.
    case TCaretMove::Up:
        at = place.Row == 0 ? FCaret : PlaceAt(place.Row - 1, goal, &atRowEnd);
        if (place.Row == 0) atRowEnd = FCaretAtRowEnd;
        break;
    case TCaretMove::Down:
        at = place.Row == lastRow ? FCaret : PlaceAt(place.Row + 1, goal, &atRowEnd);
        if (place.Row == lastRow) atRowEnd = FCaretAtRowEnd;
        break;
    case TCaretMove::PageUp: {
        const std::size_t by = std::min(place.Row, FVisibleRows);
        ScrollBy(-static_cast<std::ptrdiff_t>(by));
        at = PlaceAt(place.Row - by, goal, &atRowEnd);
        break;
    }
    case TCaretMove::PageDown: {
        const std::size_t by = std::min(lastRow - place.Row, FVisibleRows);
        ScrollBy(static_cast<std::ptrdiff_t>(by));
        at = PlaceAt(place.Row + by, goal, &atRowEnd);
        break;
    }
    case TCaretMove::RowStart: at = PlaceAt(place.Row, 0); break;
    case TCaretMove::RowEnd: at = PlaceAt(place.Row, std::numeric_limits<std::size_t>::max(), &atRowEnd); break;
    case TCaretMove::TextStart: at = 0; break;
    case TCaretMove::TextEnd: at = FDocument.Length(); break;
    }
    SetCaret(at, extend, atRowEnd);
    if (vertical) FGoalColumn = goal;
    else FGoalColumn.reset();
    ScrollCaretIntoView();
}

void TTextView::Click(std::size_t row, std::size_t column, bool extend) {
    bool atRowEnd = false;
    const std::size_t at = PlaceAt(row, column, &atRowEnd);
    SetCaret(at, extend, atRowEnd);
    FGoalColumn.reset();
}

void TTextView::DragTo(std::size_t row, std::size_t column) {
    Click(row, column, true);
    ScrollCaretIntoView();
}

void TTextView::SelectWord(std::size_t row, std::size_t column) {
    // Past a wrapped row's end, as past a line's end: the word before it,
    // not the next row's first.
    bool atRowEnd = false;
    const std::size_t at = PlaceAt(row, column, &atRowEnd);
    const auto [from, to] = FDocument.WordAt(atRowEnd ? at - 1 : at);
    Select(from, to);
}

void TTextView::SelectLine(std::size_t row, std::size_t column) {
    const std::size_t line = FDocument.LineOf(PlaceAt(row, column));
    const std::size_t end = line + 1 < FDocument.LineCount() ? FDocument.LineStart(line + 1)
                                                             : FDocument.LineStart(line) + FDocument.LineLength(line);
    Select(FDocument.LineStart(line), end);
}

bool TTextView::ReplaceSelection(std::u16string_view text, bool typing) {
    const std::size_t from = SelectionStart(), to = SelectionEnd();
    if (from == to && text.empty()) return false;
    std::u16string removed = FDocument.Text(from, to);
    const bool joins = typing && from == to && FUndo && FUndo->Typing && FUndo->From + FUndo->Inserted == from;
    const std::size_t end = FDocument.Replace(from, to, text);
    if (joins) FUndo->Inserted += end - from;
    else FUndo = TUndo{from, end - from, std::move(removed), typing};
    return AfterEdit(end);
}

bool TTextView::AfterEdit(std::size_t end) {
    Rewrap(FDocument.ChangedFrom());
    FAnchor = FCaret = end;
    FCaretAtRowEnd = false;
    FGoalColumn.reset();
    ScrollCaretIntoView();
    return true;
}

bool TTextView::Type(std::u16string_view text) { return ReplaceSelection(text, true); }

bool TTextView::Paste(std::u16string_view text) { return ReplaceSelection(text, false); }

bool TTextView::Backspace() {
    if (!HasSelection()) {
        if (FCaret == 0) return false;
        FAnchor = FDocument.Previous(FCaret);
    }
    return ReplaceSelection({}, false);
}

bool TTextView::Delete() {
    if (!HasSelection()) {
        if (FCaret == FDocument.Length()) return false;
        FAnchor = FDocument.Next(FCaret);
    }
    return ReplaceSelection({}, false);
}

bool TTextView::Undo() {
    if (!FUndo) return false;
    const TUndo undo = std::move(*FUndo);
    std::u16string now = FDocument.Text(undo.From, undo.From + undo.Inserted);
    const std::size_t end = FDocument.Replace(undo.From, undo.From + undo.Inserted, undo.Removed);
    // Undo again redoes.
    FUndo = TUndo{undo.From, end - undo.From, std::move(now), false};
    return AfterEdit(end);
}

std::optional<TFound> TTextView::Find(std::u16string_view what, bool forward) {
    const auto found = FDocument.Find(what, SelectionStart(), SelectionEnd(), forward);
    if (!found) return std::nullopt;
    Select(found->At, found->At + what.size());
    ScrollCaretIntoView();
    return found;
}
