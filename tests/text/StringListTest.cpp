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
