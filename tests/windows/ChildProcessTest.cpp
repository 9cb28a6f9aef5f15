#include "ChildProcess.h"

#include <gtest/gtest.h>

namespace {

TChildStart Echo(std::vector<std::string> arguments) {
    TChildStart start;
    start.Program = CHILD_ECHO_PATH;
    start.Arguments = std::move(arguments);
    return start;
}

}  // namespace

TEST(ChildProcess, ArgumentsArriveAsGivenAndOutputAndStatusComeBack) {
    const std::vector<std::string> arguments = {
        "3", "two words", "", "quote \" inside", "back\\slash\\", "\\\"", "журнал.txt",
    };
    ChildProcess child(Echo(arguments));
    ASSERT_EQ(child.Wait(), 3);
    ASSERT_TRUE(child.WaitForErr("to stderr"));
    std::string expected;
    for (const std::string& argument : arguments) expected += argument + "\n";
    // The reader may still be draining the pipe: the child has ended, its output is finite.
    for (int i = 0; i < 100 && child.Out().size() < expected.size(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(child.Out(), expected);
}

TEST(ChildProcess, KillEndsAChildThatWouldNotEnd) {
    ChildProcess child(Echo({"sleep"}));
    ASSERT_TRUE(child.WaitForErr("to stderr"));
    EXPECT_FALSE(child.Wait(std::chrono::milliseconds(100)).has_value());
    child.Kill();
    EXPECT_EQ(child.Wait(std::chrono::milliseconds(0)), 137);
}
