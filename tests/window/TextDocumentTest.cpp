/*
 * Runs TTextDocument side by side with a plain string that gets the same edits, and checks fixed
 * examples of display, search and word moves. In the random test a seed fills both the document
 * and TReference, each edit goes to both, and text, lines and caret moves are compared after it,
 * finds after every tenth. Positions count UTF-16 units, a break being two of them. All draws of a
 * seed come from one generator, so a failure repeats only while the order of the draws is kept.
 */
#include "window/TextDocument.h"

#include <gtest/gtest.h>

#include "NormalisedText.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "window/DisplayText.h"
#include "window/FindText.h"

namespace {

// The same text as a plain string, as an edit control would hold it: breaks
// are CR LF, edits normalise a lone CR or LF to one and a NUL to U+FFFD.
struct TReference {
    std::u16string Text;

    // A CR or LF inside a journal line shows as an arrow, so a CR LF in Text is always a break
    // between lines; the NULs are still to be replaced here.
    void Show(const TStringList& lines) {
        Text = JournalText(lines, {.Line = u"\r\n"});
        std::replace(Text.begin(), Text.end(), u'\0', u'\ufffd');
    }
    // Brings a position to one the caret can hold: past the end becomes the end, and between CR
    // and LF goes back before the CR. In the four units a, CR, LF, b, 2 becomes 1 and 9 becomes 4.
    std::size_t Snap(std::size_t at) const {
        at = std::min(at, Text.size());
        return at > 0 && at < Text.size() && Text[at - 1] == u'\r' && Text[at] == u'\n' ? at - 1 : at;
    }
    // Both ends are snapped before they are put in order, so no edit splits a break, and the new
    // text brings whole CR LF pairs; Text therefore keeps no lone CR or LF. In a, CR, LF, b,
    // replacing 2..3 by x works on 1..3, leaves "axb" and returns 2, the place after the new text.
    std::size_t Replace(std::size_t from, std::size_t to, std::u16string_view text) {
        from = Snap(from);
        to = Snap(to);
        if (to < from) std::swap(from, to);
        const std::u16string normalised = Normalised(text);
        Text.replace(from, to - from, normalised);
        return from + normalised.size();
    }
    // Gives one line more than there are breaks: text ending in CR LF has an empty last line, and
    // empty text is one empty line.
    std::vector<std::u16string> Lines() const {
        std::vector<std::u16string> lines;
        std::size_t at = 0;
        for (std::size_t end; (end = Text.find(u"\r\n", at)) != std::u16string::npos; at = end + 2)
            lines.push_back(Text.substr(at, end - at));
        lines.push_back(Text.substr(at));
        return lines;
    }
    // After Snap a CR found here begins a whole pair, as Text holds no lone one, so both units are
    // stepped over.
    std::size_t Next(std::size_t at) const {
        at = Snap(at);
        if (at >= Text.size()) return Text.size();
        return Text[at] == u'\r' ? at + 2 : at + 1;
    }
    // Snap has ruled out standing between the two units, so an LF just behind belongs to a whole
    // break.
    std::size_t Previous(std::size_t at) const {
        at = Snap(at);
        if (at == 0) return 0;
        return at >= 2 && Text[at - 1] == u'\n' ? at - 2 : at - 1;
    }
};

// Bytes a journal's line may hold: Latin, spaces, CP1251 Cyrillic (Ж ж Ё ё),
// the undefined byte, and CR, LF and NUL inside a line.
constexpr char ListBytes[] = {'a', 'b', 'B', ' ', '.', '\xc6', '\xe6', '\xa8', '\xb8', '\x98', '\r', '\n', '\0'};
// What the operator types or pastes.
const std::u16string_view TypedPieces[] = {u"a",    u"B",     u" ",  u"\u0416", u"\u0451",
                                           u"\r\n", u"\r",    u"\n", u"\n\r",   std::u16string_view(u"\0", 1),
                                           u"xy z", u"\u2190"};

// One line in four may run to 23 bytes, the others to 5, so empty and short lines come up often.
// The remainder of raw mt19937 output gives a seed the same lines with any standard library, which
// the standard distributions do not promise.
std::string RandomLine(std::mt19937& random) {
    std::string line;
    const std::size_t length = random() % 4 == 0 ? random() % 24 : random() % 6;
    for (std::size_t i = 0; i < length; ++i) line += ListBytes[random() % sizeof ListBytes];
    return line;
}

// Joins zero to three pieces. None at all makes Replace a pure deletion, and a CR piece followed
// by an LF piece becomes one break.
std::u16string RandomText(std::mt19937& random) {
    std::u16string text;
    for (std::size_t n = random() % 4; n > 0; --n) text += TypedPieces[random() % std::size(TypedPieces)];
    return text;
}

// Everything the document says of its text against the reference.
void ExpectSame(const TTextDocument& document, const TReference& reference, std::mt19937& random) {
    const std::u16string& text = reference.Text;
    ASSERT_EQ(document.Text(), text);
    ASSERT_EQ(document.Length(), text.size());
    const auto lines = reference.Lines();
    ASSERT_EQ(document.LineCount(), lines.size());
    std::size_t start = 0;
    std::u16string shown;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        ASSERT_EQ(document.LineStart(line), start) << line;
        ASSERT_EQ(document.LineLength(line), lines[line].size()) << line;
        document.ShownLine(line, shown);
        ASSERT_EQ(shown, lines[line]) << line;
        start += lines[line].size() + 2;
    }
    // Goes two past the end, where LineOf has to give the last line and the caret moves have to
    // clamp.
    for (std::size_t at = 0; at <= text.size() + 2; ++at) {
        const std::size_t line = document.LineOf(at);
        ASSERT_LT(line, document.LineCount());
        ASSERT_LE(document.LineStart(line), at);
        // A position between CR and LF belongs to the line that break ends, since the next line
        // starts only after the LF.
        if (line + 1 < document.LineCount()) {
            ASSERT_LT(at, document.LineStart(line + 1));
        }
        ASSERT_EQ(document.Snap(at), reference.Snap(at)) << at;
        ASSERT_EQ(document.Next(at), reference.Next(at)) << at;
        ASSERT_EQ(document.Previous(at), reference.Previous(at)) << at;
    }
    for (int i = 0; i < 20; ++i) {
        // The ends are drawn in either order, past the end or inside a break, so Text has to snap
        // and order them itself.
        const std::size_t a = random() % (text.size() + 3), b = random() % (text.size() + 3);
        const std::size_t from = std::min(reference.Snap(a), reference.Snap(b));
        const std::size_t to = std::max(reference.Snap(a), reference.Snap(b));
        ASSERT_EQ(document.Text(a, b), text.substr(from, to - from)) << a << ".." << b;
    }
}

// Find against FindNextPlace over the whole text, from every selection.
void ExpectSameFinds(const TTextDocument& document, const TReference& reference, std::mt19937& random) {
    static const std::u16string_view whats[] = {u"a",      u"Ab",     u"\u0436",  u"\u0416\u0436", u"\u0401",
                                                u" b",     u"\u2190", u"\u2193a", u"\u0098",       u"zz",
                                                u"\ufffd", u"\r\n",   u"a\r\n"};
    for (std::size_t w = 0; w < std::size(whats); ++w) {
        const std::u16string_view what = whats[w];
        for (int i = 0; i < 12; ++i) {
            const std::size_t a = reference.Snap(random() % (reference.Text.size() + 1));
            const std::size_t b = reference.Snap(random() % (reference.Text.size() + 1));
            const bool forward = random() % 2 == 0;
            // FindNextPlace gets the ends in order, while the document below gets them as drawn
            // and has to order them itself.
            const auto expected = FindNextPlace(reference.Text, what, std::min(a, b), std::max(a, b), forward);
            const auto found = document.Find(what, a, b, forward);
            SCOPED_TRACE(testing::Message()
                         << "what " << w << " at " << a << ".." << b << (forward ? " forward" : " backward"));
            // Fatal, so that expected is not read below when it holds nothing.
            ASSERT_EQ(found.has_value(), expected.has_value());
            if (found) {
                EXPECT_EQ(found->At, expected->At);
                EXPECT_EQ(found->Wrapped, expected->Wrapped);
            }
        }
    }
}

}  // namespace

TEST(TextDocument, ShowsTheListAsAnEditControlsText) {
    TStringList lines;
    lines.Add("\xd7\xc5\xca \xb9 1");  // ЧЕК № 1
    // The length is spelled out because the NUL would end a C string. The nine bytes end in CR LF,
    // which shows as two arrows and not as a break.
    lines.Add(std::string_view("a\rb\nc\0d\r\n", 9));
    lines.Add("");
    lines.Add("\x98\xa8\xb8");
    TTextDocument document;
    document.Show(&lines);
    const std::u16string expected =
        u"\u0427\u0415\u041a \u2116 1\r\n"
        u"a\u2190b\u2193c\ufffdd\u2190\u2193\r\n"
        u"\r\n"
        u"\u0098\u0401\u0451\r\n";
    EXPECT_EQ(document.Text(), expected);
    EXPECT_EQ(document.LineCount(), 5u);  // and the empty one after the last break
    std::u16string shown;
    document.ShownLine(1, shown);
    EXPECT_EQ(shown, u"a\u2190b\u2193c\ufffdd\u2190\u2193");
    EXPECT_FALSE(document.Edited());

    // Nothing shown, or an empty list: one empty line.
    const TStringList empty;
    // The cast gives both items one type. The document still shows the four lines here, so Show
    // also has to drop what was there before.
    for (const TStringList* none : {static_cast<const TStringList*>(nullptr), &empty}) {
        document.Show(none);
        EXPECT_EQ(document.Text(), u"");
        EXPECT_EQ(document.LineCount(), 1u);
        EXPECT_EQ(document.Length(), 0u);
    }
}

TEST(TextDocument, SetTextBreaksAtEachKindOfBreak) {
    TTextDocument document;
    // Here CR and LF are breaks, not the arrows they become in a list's line. LF CR counts as two,
    // so an empty line stands between d and e; the length of 12 keeps the final NUL.
    document.SetText(std::u16string_view(u"a\r\nb\rc\nd\n\re\0", 12));
    EXPECT_EQ(document.Text(), u"a\r\nb\r\nc\r\nd\r\n\r\ne\ufffd");
    EXPECT_EQ(document.LineCount(), 6u);
    EXPECT_FALSE(document.Edited());
}

TEST(TextDocument, EditsGiveWhatThePlainTextGives) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        // Declared before the document, so the list outlives the document that is handed its
        // address.
        TStringList lines;
        for (std::size_t n = random() % 8; n > 0; --n) lines.Add(RandomLine(random));
        TTextDocument document;
        TReference reference;
        // Every fifth seed starts from SetText instead of a list, so edits are tried from both
        // beginnings.
        if (seed % 5 == 0) {
            const std::u16string text = RandomText(random);
            document.SetText(text);
            reference.Text = Normalised(text);
        } else {
            document.Show(&lines);
            reference.Show(lines);
        }
        ASSERT_NO_FATAL_FAILURE(ExpectSame(document, reference, random));
        ASSERT_NO_FATAL_FAILURE(ExpectSameFinds(document, reference, random));
        for (int step = 0; step < 60; ++step) {
            const std::size_t size = reference.Text.size();
            // May lie up to two units past the end, and the other end may come before it, so
            // Replace is also given ends to clamp and to swap.
            const std::size_t from = random() % (size + 3);
            // Mostly short: inside a line or over a break or two.
            const std::size_t to = random() % 3 == 0 ? random() % (size + 3) : from + random() % 4;
            const std::u16string text = RandomText(random);
            SCOPED_TRACE(testing::Message()
                         << "step " << step << ": " << from << ".." << to << " by " << text.size() << " units");
            ASSERT_EQ(document.Replace(from, to, text), reference.Replace(from, to, text));
            EXPECT_TRUE(document.Edited());
            // An upper bound: ChangedFrom may name a line above the one where the edit began, but
            // not one below it. The positions are looked up in the text after the edit.
            ASSERT_LE(document.ChangedFrom(), document.LineOf(std::min(reference.Snap(from), reference.Snap(to))));
            ASSERT_NO_FATAL_FAILURE(ExpectSame(document, reference, random));
            if (step % 10 == 0) {
                ASSERT_NO_FATAL_FAILURE(ExpectSameFinds(document, reference, random));
            }
        }
    }
}

TEST(TextDocument, FindsTheSameOverTheListAndOverTheTextAfterAnEdit) {
    // Lines start at 0, 13, 18, 31, 33; the text is 42 units.
    TStringList lines;
    for (const char* line : {"\xc8\xd2\xce\xc3\xce 10.00", "abc", "\xe8\xf2\xee\xe3\xee 20.00", "", "ABC abc"})
        lines.Add(line);
    TTextDocument document;
    // With 0..5 selected, a forward find starts at 5, passes over the match at 0 and lands on 18.
    // "20.00" is at 24: the third line's start, 18, plus five letters and a space.
    const struct {
        std::u16string_view What;
        std::size_t From, To;
        bool Forward;
        std::optional<std::size_t> At;
        bool Wrapped;
    } cases[] = {
        {u"\u0438\u0442\u043e\u0433\u043e", 0, 0, true, 0, false},  // итого finds ИТОГО
        {u"\u0418\u0422\u041e\u0413\u041e", 0, 5, true, 18, false},  // from the selection's end
        {u"abc", 40, 40, true, 13, true},  // past the last: round from the top
        {u"abc", 0, 0, false, 37, true},  // before the first: round from the end
        {u"abc", 43, 43, false, 37, false},  // past the end: from the end
        {u"20.00", 100, 100, false, 24, false},
        {u"nothing", 3, 9, true, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.From << ".." << c.To);
        // Shown again for each case, because the one before left the document edited.
        document.Show(&lines);
        // The first pass searches the list as shown, the second the edited document; the same
        // answer is due from both.
        for (int edited = 0; edited < 2; ++edited) {
            const auto found = document.Find(c.What, c.From, c.To, c.Forward);
            ASSERT_EQ(found.has_value(), c.At.has_value()) << edited;
            if (found) {
                EXPECT_EQ(found->At, *c.At) << edited;
                EXPECT_EQ(found->Wrapped, c.Wrapped) << edited;
            }
            // An edit that leaves the text as it was: the text is searched now.
            document.Replace(1, 2, document.Text(1, 2));
            ASSERT_TRUE(document.Edited());
        }
    }
}

TEST(TextDocument, FindsInTheTextOfSetText) {
    TTextDocument document;
    document.SetText(u"one\r\ntwo\r\nthree");
    const auto found = document.Find(u"TWO", 0, 0, true);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->At, 5u);
}

TEST(TextDocument, WordsAreRunsOfOneKind) {
    TStringList lines;
    lines.Add("abc_1 \xd1\xf3\xec\xec\xe0:=12.50  \xb9");  // abc_1 Сумма:=12.50  №
    lines.Add("");
    TTextDocument document;
    document.Show(&lines);
    // The first line takes units 0 to 20 and its break 21 and 22; the empty line starts at 23, and
    // its own break ends the text at 25.
    const struct {
        std::size_t At;
        std::size_t From, To;
    } words[] = {
        {0, 0, 5},    {4, 0, 5},  // letters, digits and _
        {5, 5, 6},  // a space
        {8, 6, 11},  // Cyrillic letters
        {11, 11, 13},  // := are signs
        {13, 13, 15}, {15, 15, 16}, {18, 18, 20},  // two spaces
        {20, 20, 21},  // № is a sign
        {21, 20, 21},  // at the line's end: the word before it
        {22, 20, 21},  // between CR and LF: at the line's end
        {23, 23, 23},  // an empty line
    };
    for (const auto& w : words) {
        SCOPED_TRACE(w.At);
        EXPECT_EQ(document.WordAt(w.At), std::make_pair(w.From, w.To));
    }
    // Ctrl+Right and Ctrl+Left: word starts, a break one stop.
    std::vector<std::size_t> right{0}, left{document.Length()};
    while (right.back() < document.Length()) right.push_back(document.NextWord(right.back()));
    while (left.back() > 0) left.push_back(document.PreviousWord(left.back()));
    // From 0 the next stop is 6, past the space, and from 16 it is 20, past "50" and both spaces;
    // 21 and 23 are the two sides of the first break.
    EXPECT_EQ(right, (std::vector<std::size_t>{0, 6, 11, 13, 15, 16, 20, 21, 23, 25}));
    EXPECT_EQ(left, (std::vector<std::size_t>{25, 23, 21, 20, 16, 15, 13, 11, 6, 0}));
}
