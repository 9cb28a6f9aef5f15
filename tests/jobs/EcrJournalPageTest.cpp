// The journal's page rules, with no socket: the data of a reply built here.
#include "jobs/EcrJournalPage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Exception.h"

namespace {

struct TSeen {
    std::vector<std::string> Lines;
    std::vector<bool> Sent;
    EcrJournalPage::TEnd End = EcrJournalPage::TEnd::None;
};

TSeen Parsed(const std::string& data) {
    TSeen seen;
    seen.End = EcrJournalPage::Parse(7, ShortString(data), [&](std::uint8_t i, std::string_view line, bool sent) {
        EXPECT_EQ(i, seen.Lines.size());
        seen.Lines.emplace_back(line);
        seen.Sent.push_back(sent);
    });
    return seen;
}

}  // namespace

TEST(EcrJournalPage, TakesUpToFourLinesMissingOnesEmptyUntilTheMarker) {
    using TEnd = EcrJournalPage::TEnd;
    const struct {
        const char* data;
        std::vector<std::string> lines;
        std::vector<bool> sent;
        TEnd end;
    } cases[] = {
        {"a;b;c;d;", {"a", "b", "c", "d"}, {true, true, true, true}, TEnd::None},
        {"a;b;", {"a", "b", "", ""}, {true, true, false, false}, TEnd::None},
        {"", {"", "", "", ""}, {false, false, false, false}, TEnd::None},
        {"a;b;tail", {"a", "b", "", ""}, {true, true, false, false}, TEnd::None},  // no ';': no line
        {"a;00;x;", {"a"}, {true}, TEnd::Marker},
        {"00;", {}, {}, TEnd::Marker},
        {"a;b;c;000 more;", {"a", "b", "c"}, {true, true, true}, TEnd::Marker},
        {"0;05;0x0;;", {"0", "05", "0x0", ""}, {true, true, true, true}, TEnd::None},  // only "00" ends it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        const TSeen seen = Parsed(c.data);
        EXPECT_EQ(seen.Lines, c.lines);
        EXPECT_EQ(seen.Sent, c.sent);
        EXPECT_EQ(seen.End, c.end);
    }
    EXPECT_TRUE(EcrJournalPage::BeginsWithMarker(ShortString("00;")));
    EXPECT_FALSE(EcrJournalPage::BeginsWithMarker(ShortString("a;00;")));
}

TEST(EcrJournalPage, MoreLinesThanAReplyHoldsIsAnError) {
    try {
        Parsed("a;b;c;d;e;");
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "EKL page 7 holds 5 lines, more than the 4 a reply can hold");
    }
}
