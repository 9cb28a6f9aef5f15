#include "window/TextView.h"

#include <gtest/gtest.h>

#include "NormalisedText.h"

#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t End = std::numeric_limits<std::size_t>::max();

// The text of each row.
std::vector<std::u16string> Rows(const TTextView& view) {
    std::vector<std::u16string> rows;
    std::u16string line;
    for (std::size_t r = 0; r < view.RowCount(); ++r) {
        const TTextRow row = view.Row(r);
        view.Document().ShownLine(row.Line, line);
        rows.push_back(line.substr(row.Column, row.Length));
    }
    return rows;
}

TStringList ListOf(std::initializer_list<const char*> lines) {
    TStringList list;
    for (const char* line : lines) list.Add(line);
    return list;
}

bool BetweenCrAndLf(const std::u16string& text, std::size_t at) {
    return at > 0 && at < text.size() && text[at - 1] == u'\r' && text[at] == u'\n';
}

// Rows cover each line exactly, none longer than a row; every place and every
// row and column map to each other; the view and the selection are valid.
void ExpectConsistent(const TTextView& view) {
    const TTextDocument& document = view.Document();
    const std::u16string text = document.Text();
    ASSERT_EQ(view.RowCount(), view.FirstRow(document.LineCount()));
    for (std::size_t line = 0; line < document.LineCount(); ++line) {
        const std::size_t first = view.FirstRow(line), next = view.FirstRow(line + 1);
        ASSERT_LT(first, next) << line;
        std::size_t column = 0;
        for (std::size_t r = first; r < next; ++r) {
            const TTextRow row = view.Row(r);
            ASSERT_EQ(row.Line, line) << r;
            ASSERT_EQ(row.Column, column) << r;
            ASSERT_LE(row.Length, view.Columns()) << r;
            if (next - first > 1) {
                ASSERT_GT(row.Length, 0u) << r;
            }
            column += row.Length;
        }
        ASSERT_EQ(column, document.LineLength(line)) << line;
    }
    for (std::size_t at = 0; at <= text.size(); ++at) {
        if (BetweenCrAndLf(text, at)) continue;
        // Where a line wraps, the place is also the end of the row before.
        const TRowPlace place = view.PlaceOf(at), end = view.PlaceOf(at, true);
        bool rowEnd = true;
        ASSERT_EQ(view.PlaceAt(place.Row, place.Column, &rowEnd), at) << at;
        ASSERT_FALSE(rowEnd) << at;
        ASSERT_EQ(view.PlaceAt(end.Row, end.Column, &rowEnd), at) << at;
        ASSERT_EQ(rowEnd, end.Row != place.Row) << at;
        if (end.Row != place.Row) {
            ASSERT_EQ(end.Row + 1, place.Row) << at;
            ASSERT_EQ(place.Column, 0u) << at;
        }
    }
    for (std::size_t r = 0; r < view.RowCount(); ++r) {
        const TTextRow row = view.Row(r);
        for (std::size_t column = 0; column <= row.Length + 1; ++column) {
            bool rowEnd = false;
            const std::size_t at = view.PlaceAt(r, column, &rowEnd);
            const TRowPlace place = view.PlaceOf(at, rowEnd);
            ASSERT_EQ(place.Row, r) << column;
            ASSERT_EQ(place.Column, std::min(column, row.Length)) << r;
        }
    }
    ASSERT_LE(view.Caret(), text.size());
    ASSERT_LE(view.Anchor(), text.size());
    ASSERT_FALSE(BetweenCrAndLf(text, view.Caret()));
    ASSERT_FALSE(BetweenCrAndLf(text, view.Anchor()));
    ASSERT_LE(view.TopRow(), view.LastTopRow());
    ASSERT_EQ(view.LastTopRow(), view.RowCount() > view.VisibleRows() ? view.RowCount() - view.VisibleRows() : 0);
}

void ExpectCaretInView(const TTextView& view) {
    const std::size_t row = view.CaretPlace().Row;
    EXPECT_GE(row, view.TopRow());
    EXPECT_LT(row, view.TopRow() + view.VisibleRows());
}

}  // namespace

TEST(TextView, WrapsAsAnEditControl) {
    const struct {
        std::size_t Columns;
        const char* Line;
        std::vector<std::u16string> Rows;
    } cases[] = {
        {10, "aaaa bbbb cccc", {u"aaaa bbbb ", u"cccc"}},  // after the last space that fits
        {6, "ab cd ef gh", {u"ab cd ", u"ef gh"}},
        {4, "abcdefghij", {u"abcd", u"efgh", u"ij"}},  // one long word: at the last column
        {5, "abcde", {u"abcde"}},  // an exact fit is one row
        {5, "abcde f", {u"abcde", u" f"}},
        {5, "abc defghijk", {u"abc ", u"defgh", u"ijk"}},
        {5, "", {u""}},
        {1, "ab c", {u"a", u"b", u" ", u"c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        const TStringList lines = ListOf({c.Line});
        TTextView view;
        view.Resize(c.Columns, 10);
        view.Show(&lines);
        std::vector<std::u16string> rows = c.Rows;
        rows.push_back(u"");  // the line after the last break
        EXPECT_EQ(Rows(view), rows);
        ASSERT_NO_FATAL_FAILURE(ExpectConsistent(view));
    }
}

TEST(TextView, EditsKeepRowsPlacesAndUndoTrue) {
    for (unsigned seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        static const char* const bytes[] = {"a", "bb", " ", "\xc6", "\xe6\xe6 ", "\r", "\n", ".", "cccccc"};
        static const std::u16string_view typed[] = {u"a", u" ", u"\u0416", u"\r\n", u"\n", u"\r", u"xy z", u"b b b b"};
        TStringList lines;
        for (std::size_t n = random() % 6; n > 0; --n) {
            std::string line;
            for (std::size_t k = random() % 8; k > 0; --k) line += bytes[random() % std::size(bytes)];
            lines.Add(line);
        }
        TTextView view;
        view.Resize(1 + random() % 8, 1 + random() % 4);
        view.Show(&lines);
        std::u16string text = view.Document().Text();
        // The undo step as the plain text: the text before the step and
        // whether the next key typed at its end joins it.
        std::optional<std::u16string> undone;
        bool joins = false;
        std::size_t joinAt = 0;
        for (int step = 0; step < 80; ++step) {
            const std::size_t size = text.size();
            const unsigned op = random() % 12;
            SCOPED_TRACE(testing::Message() << "step " << step << " op " << op);
            bool edit = false;
            switch (op) {
            case 0:
                view.Select(random() % (size + 2), random() % 5 == 0 ? End : random() % (size + 2));
                joins = false;
                break;
            case 1:
            case 2:
            case 3: {
                const std::u16string_view piece = typed[random() % std::size(typed)];
                const std::size_t from = view.SelectionStart(), to = view.SelectionEnd();
                const std::u16string before = text;
                text.replace(from, to - from, Normalised(piece));
                ASSERT_TRUE(view.Type(piece));
                if (!(joins && from == to && from == joinAt)) undone = before;
                joins = true;
                joinAt = from + Normalised(piece).size();
                edit = true;
                break;
            }
            case 4:
            case 5: {
                const bool back = op == 4;
                std::size_t from = view.SelectionStart(), to = view.SelectionEnd();
                if (from == to) {
                    if (back && from > 0) from -= from >= 2 && text[from - 1] == u'\n' ? 2 : 1;
                    if (!back && to < size) to += text[to] == u'\r' ? 2 : 1;
                }
                const bool changes = from != to;
                const std::u16string before = text;
                text.erase(from, to - from);
                ASSERT_EQ(back ? view.Backspace() : view.Delete(), changes);
                if (changes) {
                    undone = before;
                    joins = false;
                }
                edit = changes;
                break;
            }
            case 6:
                ASSERT_EQ(view.Undo(), undone.has_value());
                edit = undone.has_value();
                if (undone) std::swap(text, *undone);
                joins = false;
                break;
            case 7:
                view.Move(static_cast<TCaretMove>(random() % 12), random() % 2 == 0);
                joins = false;
                edit = true;  // scrolls the caret into view
                break;
            case 8:
                view.Click(random() % (view.RowCount() + 1), random() % 10, random() % 2 == 0);
                joins = false;
                break;
            case 9:
                if (random() % 2) view.SelectWord(random() % view.RowCount(), random() % 10);
                else view.SelectLine(random() % view.RowCount(), random() % 10);
                joins = false;
                break;
            case 10:
                view.Resize(1 + random() % 8, 1 + random() % 4);
                break;
            case 11:
                view.ScrollBy(static_cast<std::ptrdiff_t>(random() % 7) - 3);
                break;
            }
            ASSERT_EQ(view.Document().Text(), text);
            ASSERT_NO_FATAL_FAILURE(ExpectConsistent(view));
            if (edit) ExpectCaretInView(view);
        }
    }
}

TEST(TextView, UpAndDownKeepTheirColumnAcrossAShortRow) {
    const TStringList lines = ListOf({"abcdefgh", "ab", "abcdefgh"});
    TTextView view;
    view.Show(&lines);
    view.Select(6, 6);
    std::vector<std::size_t> carets;
    for (const TCaretMove move : {TCaretMove::Down, TCaretMove::Down, TCaretMove::Up, TCaretMove::Up}) {
        view.Move(move, false);
        carets.push_back(view.Caret());
    }
    EXPECT_EQ(carets, (std::vector<std::size_t>{12, 20, 12, 6}));
    // Any other move forgets the column.
    view.Move(TCaretMove::Down, false);
    view.Move(TCaretMove::Left, false);
    view.Move(TCaretMove::Down, false);
    EXPECT_EQ(view.Caret(), 15u);
    // Shift keeps the anchor.
    view.Move(TCaretMove::Up, true);
    EXPECT_EQ(view.Anchor(), 15u);
    EXPECT_EQ(view.Caret(), 11u);
    EXPECT_EQ(view.SelectedText(), u"b\r\na");
}

TEST(TextView, PagesScrollTheViewWithTheCaret) {
    TStringList lines;
    for (int i = 0; i < 30; ++i) lines.Add("line " + std::to_string(i));
    TTextView view;
    view.Resize(80, 10);
    view.Show(&lines);
    EXPECT_EQ(view.RowCount(), 31u);
    EXPECT_EQ(view.LastTopRow(), 21u);
    view.Select(2, 2);
    const struct {
        TCaretMove Move;
        std::size_t Row, Top;
    } steps[] = {
        {TCaretMove::PageDown, 10, 10}, {TCaretMove::PageDown, 20, 20}, {TCaretMove::PageDown, 30, 21},
        {TCaretMove::PageDown, 30, 21}, {TCaretMove::PageUp, 20, 11},   {TCaretMove::PageUp, 10, 1},
        {TCaretMove::PageUp, 0, 0},     {TCaretMove::TextEnd, 30, 21},  {TCaretMove::TextStart, 0, 0},
    };
    for (const auto& s : steps) {
        view.Move(s.Move, false);
        EXPECT_EQ(view.CaretPlace().Row, s.Row);
        EXPECT_EQ(view.TopRow(), s.Top);
    }
    view.Select(2, 2);
    view.Move(TCaretMove::PageDown, false);
    view.Move(TCaretMove::PageDown, false);
    // The column kept where a row has it (line 20: "line 20").
    EXPECT_EQ(view.CaretPlace().Column, 2u);
    view.ScrollTo(1000);
    EXPECT_EQ(view.TopRow(), 21u);
    view.ScrollBy(-1000);
    EXPECT_EQ(view.TopRow(), 0u);
}

TEST(TextView, TheEndOfAWrappedRowShowsOnThatRow) {
    const TStringList lines = ListOf({"abcdefghij"});
    TTextView view;
    view.Resize(4, 5);
    view.Show(&lines);
    view.Click(0, 1, false);
    view.Move(TCaretMove::RowEnd, false);
    EXPECT_EQ(view.Caret(), 4u);
    EXPECT_EQ(view.CaretPlace().Row, 0u);
    EXPECT_EQ(view.CaretPlace().Column, 4u);
    // Down from there keeps to its column: the next row's end.
    view.Move(TCaretMove::Down, false);
    EXPECT_EQ(view.Caret(), 8u);
    EXPECT_EQ(view.CaretPlace().Row, 1u);
    EXPECT_EQ(view.CaretPlace().Column, 4u);
    view.Move(TCaretMove::RowStart, false);
    EXPECT_EQ(view.Caret(), 4u);
    EXPECT_EQ(view.CaretPlace().Row, 1u);
    // A click past a wrapped row's end; on the last row, its end is the line's.
    view.Click(0, 9, false);
    EXPECT_EQ(view.Caret(), 4u);
    EXPECT_EQ(view.CaretPlace().Row, 0u);
    view.Click(2, 9, false);
    EXPECT_EQ(view.Caret(), 10u);
    EXPECT_EQ(view.CaretPlace().Row, 2u);
    view.Move(TCaretMove::RowEnd, false);
    EXPECT_EQ(view.CaretPlace().Row, 2u);
    // Up on the first row stays where it shows.
    view.Click(0, 9, false);
    view.Move(TCaretMove::Up, false);
    EXPECT_EQ(view.Caret(), 4u);
    EXPECT_EQ(view.CaretPlace().Row, 0u);
    // Right from a row's end goes on to the next row.
    view.Click(0, 9, false);
    view.Move(TCaretMove::Right, false);
    EXPECT_EQ(view.Caret(), 5u);
    EXPECT_EQ(view.CaretPlace().Row, 1u);
}

TEST(TextView, DoubleClickSelectsAWordTripleClickALineWithItsBreak) {
    const TStringList lines = ListOf({"Total_1 \xd1\xf3\xec\xec\xe0:=12.50 \xb9", "second line"});  // ... Сумма ... №
    TTextView view;
    view.Resize(10, 5);  // "Total_1 ", "Сумма:=12.", "50 №"
    view.Show(&lines);
    ASSERT_EQ(Rows(view)[1], u"\u0421\u0443\u043c\u043c\u0430:=12.");
    const struct {
        std::size_t Row, Column;
        std::u16string Word;
    } words[] = {
        {0, 2, u"Total_1"},
        {0, 7, u" "},
        {1, 0, u"\u0421\u0443\u043c\u043c\u0430"},
        {1, 4, u"\u0421\u0443\u043c\u043c\u0430"},
        {1, 5, u":="},
        {1, 8, u"12"},
        {1, 9, u"."},
        {2, 0, u"50"},  // a word the wrap cut is one word
        {2, 3, u"\u2116"},
        {4, 1, u"line"},
        {3, 20, u" "},  // past a wrapped row's end: the word before it, as at a line's end
    };
    for (const auto& w : words) {
        SCOPED_TRACE(testing::Message() << w.Row << ":" << w.Column);
        view.SelectWord(w.Row, w.Column);
        EXPECT_EQ(view.SelectedText(), w.Word);
    }
    view.SelectLine(1, 3);
    EXPECT_EQ(view.SelectionStart(), 0u);
    EXPECT_EQ(view.SelectedText(), u"Total_1 \u0421\u0443\u043c\u043c\u0430:=12.50 \u2116\r\n");
    view.SelectLine(3, 0);
    EXPECT_EQ(view.SelectedText(), u"second line\r\n");
    view.SelectLine(5, 0);  // the empty line after the last break
    EXPECT_EQ(view.SelectedText(), u"");
    view.Select(3, End);
    EXPECT_EQ(view.SelectedText(), view.Document().Text().substr(3));
}

TEST(TextView, TypedKeysAreOneUndoStepAndUndoAgainRedoes) {
    const TStringList lines = ListOf({"one", "two"});
    TTextView view;
    view.Show(&lines);
    EXPECT_FALSE(view.CanUndo());
    EXPECT_FALSE(view.Undo());
    view.Select(3, 3);
    for (const char16_t* key : {u" ", u"a", u"\r\n", u"b"}) ASSERT_TRUE(view.Type(key));
    EXPECT_EQ(view.Document().Text(), u"one a\r\nb\r\ntwo\r\n");
    EXPECT_TRUE(view.Edited());
    ASSERT_TRUE(view.Undo());
    EXPECT_EQ(view.Document().Text(), u"one\r\ntwo\r\n");
    EXPECT_EQ(view.Caret(), 3u);
    ASSERT_TRUE(view.Undo());
    EXPECT_EQ(view.Document().Text(), u"one a\r\nb\r\ntwo\r\n");
    EXPECT_EQ(view.Caret(), 8u);

    // A key after a move is a step of its own.
    view.SetText(u"one\r\ntwo");
    view.Type(u"x");
    view.Move(TCaretMove::TextEnd, false);
    view.Type(u"y");
    view.Type(u"z");
    view.Undo();
    EXPECT_EQ(view.Document().Text(), u"xone\r\ntwo");

    // Typing over a selection: undo brings the selection's text back.
    view.SetText(u"abc xyz");
    view.Select(4, End);
    view.Type(u"1");
    view.Type(u"2");
    EXPECT_EQ(view.Document().Text(), u"abc 12");
    view.Undo();
    EXPECT_EQ(view.Document().Text(), u"abc xyz");

    // Backspace is a step of its own, also after typing.
    view.SetText(u"ab");
    view.Select(End, End);
    view.Type(u"c");
    view.Backspace();
    view.Backspace();
    view.Undo();
    EXPECT_EQ(view.Document().Text(), u"ab");
}

TEST(TextView, BackspaceAndDeleteTakeABreakWhole) {
    TTextView view;
    view.SetText(u"ab\r\ncd");
    view.Select(4, 4);
    ASSERT_TRUE(view.Backspace());
    EXPECT_EQ(view.Document().Text(), u"abcd");
    EXPECT_EQ(view.Document().LineCount(), 1u);
    EXPECT_EQ(view.Caret(), 2u);
    EXPECT_EQ(view.RowCount(), 1u);
    ASSERT_TRUE(view.Undo());
    EXPECT_EQ(view.Document().Text(), u"ab\r\ncd");
    EXPECT_EQ(view.RowCount(), 2u);
    view.Select(2, 2);
    ASSERT_TRUE(view.Delete());
    EXPECT_EQ(view.Document().Text(), u"abcd");
    view.Select(0, 0);
    EXPECT_FALSE(view.Backspace());
    view.Select(End, End);
    EXPECT_FALSE(view.Delete());
    EXPECT_EQ(view.Document().Text(), u"abcd");
    // Left and Right step over a break whole too.
    view.SetText(u"ab\r\ncd");
    view.Select(2, 2);
    view.Move(TCaretMove::Right, false);
    EXPECT_EQ(view.Caret(), 4u);
    view.Move(TCaretMove::Left, false);
    EXPECT_EQ(view.Caret(), 2u);
    view.Select(3, 3);  // between CR and LF: at the line's end
    EXPECT_EQ(view.Caret(), 2u);
}

TEST(TextView, ResizeKeepsTheTopRowsPlace) {
    TStringList lines;
    for (int i = 0; i < 20; ++i) lines.Add("word word word");
    TTextView view;
    view.Resize(80, 5);
    view.Show(&lines);
    view.ScrollTo(10);
    view.Resize(5, 5);  // each line three rows: "word ", "word ", "word"
    EXPECT_EQ(view.RowCount(), 61u);
    EXPECT_EQ(view.TopRow(), 30u);
    view.ScrollTo(31);  // the middle of line 10
    view.Resize(10, 5);
    EXPECT_EQ(view.TopRow(), 20u);  // line 10's first row: "word word "
    view.Resize(80, 5);
    EXPECT_EQ(view.TopRow(), 10u);
    view.Resize(80, 50);  // more rows than the text: from the top
    EXPECT_EQ(view.TopRow(), 0u);
    ASSERT_NO_FATAL_FAILURE(ExpectConsistent(view));
}

TEST(TextView, FindSelectsTheMatchInView) {
    TStringList lines;
    for (int i = 0; i < 30; ++i) lines.Add("line " + std::to_string(i));
    TTextView view;
    view.Resize(80, 10);
    view.Show(&lines);
    const auto found = view.Find(u"LINE 25", true);
    ASSERT_TRUE(found);
    EXPECT_FALSE(found->Wrapped);
    EXPECT_EQ(view.SelectedText(), u"line 25");
    EXPECT_EQ(view.SelectionStart(), view.Document().LineStart(25));
    ExpectCaretInView(view);
    const auto next = view.Find(u"line 1", true);
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->Wrapped);
    EXPECT_EQ(view.SelectionStart(), view.Document().LineStart(1));
    EXPECT_EQ(view.TopRow(), 1u);
    EXPECT_FALSE(view.Find(u"nowhere", false));
    EXPECT_EQ(view.SelectedText(), u"line 1");
}
