// The line of FILE.sha256, as sha256sum writes it (the end-to-end tests in
// tests/cli have sha256sum check it).

#include "jobs/EcrArchiveChecksum.h"

#include <gtest/gtest.h>

TEST(EcrArchiveChecksum, WritesTheLineAsSha256sumDoes) {
    const std::string hex(64, 'a');
    struct Case {
        const char* name;
        std::string expected;
    } cases[] = {
        {"ekl-ecr1-2027-01-03-020000.txt", hex + "  ekl-ecr1-2027-01-03-020000.txt\n"},
        {"with space.txt", hex + "  with space.txt\n"},
        {"back\\slash.txt", "\\" + hex + "  back\\\\slash.txt\n"},
        {"line\nbreak\r.txt", "\\" + hex + "  line\\nbreak\\r.txt\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(Sha256SumLine(hex, c.name), c.expected) << c.name;
}
