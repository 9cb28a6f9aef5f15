#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>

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
    ASSERT_TRUE(child.WaitForOutputEnd());
    EXPECT_EQ(child.Out(), expected);
}

TEST(ChildProcess, KillEndsAChildThatWouldNotEnd) {
    ChildProcess child(Echo({"sleep"}));
    ASSERT_TRUE(child.WaitForErr("to stderr"));
    EXPECT_FALSE(child.Wait(std::chrono::milliseconds(100)).has_value());
    child.Kill();
    EXPECT_EQ(child.Wait(std::chrono::milliseconds(0)), 137);
}

TEST(ChildProcess, SignalPressesCtrlCInTheChildsConsole) {
    ChildProcess child(Echo({"sleep"}));
    ASSERT_TRUE(child.WaitForErr("to stderr"));
    child.Signal(SIGINT);
    // No handler of its own: the system's ends it.
    EXPECT_TRUE(child.Wait(std::chrono::seconds(10)).has_value());
}
