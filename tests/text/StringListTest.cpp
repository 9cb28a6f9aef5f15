#include "text/StringList.h"

#include <gtest/gtest.h>

TEST(StringList, TextEndsEveryLineWithCrLf) {
    TStringList list;
    EXPECT_EQ(list.Text(), "");
    list.Add("a");
    list.Add("");
    list.Add("a");
    EXPECT_EQ(list.Text(), "a\r\n\r\na\r\n");
}

TEST(StringList, LinesPastAChunkBoundaryComeBackWholeAndInOrder) {
    // Lines of every length up to 255 bytes, far past the first chunk, with empty
    // lines among them; each is told apart by its first bytes.
    auto line = [](std::size_t i) {
        std::string text = std::to_string(i) + ":";
        text.resize(i % 7 == 0 ? 0 : (i * 37) % 256, static_cast<char>('a' + i % 26));
        return text;
    };
    TStringList list;
    std::size_t count = 0, bytes = 0;
    while (bytes < TStringList::ChunkSize + TStringList::ChunkSize / 2) {
        const std::string text = line(count++);
        bytes += text.size();
        list.Add(text);
    }
    ASSERT_EQ(list.Count(), count);
    EXPECT_EQ(list.TextBytes(), bytes);
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(list[i], line(i)) << "line " << i;

    // Cut back to before the boundary and grown again, it holds the new lines.
    std::size_t keep = 0;
    for (std::size_t seen = 0; seen + line(keep).size() < TStringList::ChunkSize - 100; ++keep) seen += line(keep).size();
    list.Truncate(keep);
    for (std::size_t i = keep; i < count; ++i) list.Add(line(i + 1));
    ASSERT_EQ(list.Count(), count);
    for (std::size_t i = keep; i < count; ++i) ASSERT_EQ(list[i], line(i + 1)) << "line " << i;

    const TStringList copy = list;
    std::size_t taken = 0;
    list.Drain([&](std::string_view text) {
        ASSERT_EQ(text, copy[taken]) << "line " << taken;
        ++taken;
    });
    EXPECT_EQ(taken, count);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.TextBytes(), 0u);
    list.Add("again");
    EXPECT_EQ(list.Text(), "again\r\n");
}

TEST(StringList, AListMovedFromIsEmptyAndTakesNewLines) {
    TStringList list;
    for (int i = 0; i < 1000; ++i) list.Add(std::string(200, 'x'));
    TStringList moved = std::move(list);
    EXPECT_EQ(moved.Count(), 1000u);
    EXPECT_EQ(list.Count(), 0u);  // NOLINT(bugprone-use-after-move): what is left is part of the promise
    list.Add("new");
    EXPECT_EQ(list.Text(), "new\r\n");
    EXPECT_EQ(moved[999], std::string(200, 'x'));
}

namespace {

// A journal past the first chunk: lines told apart by their number.
TStringList Journal(std::size_t count, std::size_t differentFrom = SIZE_MAX) {
    TStringList lines;
    for (std::size_t i = 0; i < count; ++i)
        lines.Add((i >= differentFrom ? "new " : "sale ") + std::to_string(i) + std::string(200, 'x'));
    return lines;
}

}  // namespace

TEST(StringList, ARereadOfTheSameLinesSharesTheirMemoryAndADifferenceNeverChangesTheOther) {
    const std::size_t count = TStringList::ChunkSize / 200 + 40000;  // two chunks and more
    const TStringList shown = Journal(count);
    const TStringList expected = Journal(count);
    // What a read anew may find, each against the same shown list: all of it,
    // a part of it, a journal that differs from a line in the second chunk on
    // (and goes on past the shown one), and one that differs from the start;
    // a cut-back while equal (a page read again) and lines after it.
    const struct {
        const char* what;
        std::size_t count, differentFrom, truncateAt;
    } cases[] = {
        {"the same", count, SIZE_MAX, SIZE_MAX},
        {"a part", count / 3, SIZE_MAX, SIZE_MAX},
        {"differs in the second chunk", count + 100, count - 500, SIZE_MAX},
        {"differs from the start", 1000, 0, SIZE_MAX},
        {"cut back, then differs", count, count - 10, count - 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TStringList source = Journal(c.count, c.differentFrom);
        TStringList reread;
        reread.ShareEqualLines(shown);
        for (std::size_t i = 0; i < source.Count(); ++i) {
            if (i == c.truncateAt) {
                reread.Truncate(i - 5);
                for (std::size_t k = i - 5; k < i; ++k) reread.Add(source[k]);
            }
            reread.Add(source[i]);
        }
        ASSERT_EQ(reread.Count(), source.Count());
        for (std::size_t i = 0; i < source.Count(); ++i) ASSERT_EQ(reread[i], source[i]) << "line " << i;
        // The shown list is as it was, every byte.
        ASSERT_EQ(shown.Count(), count);
        for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(shown[i], expected[i]) << "shown line " << i;
        // The equal lines of the first chunk are the shown list's own bytes.
        const bool sharesFirst = c.differentFrom > 0;
        EXPECT_EQ(reread[0].data() == shown[0].data(), sharesFirst);
    }
    // The list read anew replaces the one it shares with, as the window's state
    // does, and keeps its lines once that is gone.
    TStringList state = Journal(count);
    TStringList reread;
    reread.ShareEqualLines(state);
    for (std::size_t i = 0; i < count; ++i) reread.Add(expected[i]);
    state = std::move(reread);
    state.Add("after");
    ASSERT_EQ(state.Count(), count + 1);
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(state[i], expected[i]) << "line " << i;
    EXPECT_EQ(state[count], "after");
}
