#include "platform/StandardStreams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "SystemCodes.h"

TEST(StandardStreams, NeitherAFileNorTheNullDeviceIsAConsole) {
    const auto path = std::filesystem::temp_directory_path() / "readekl-streams-test.txt";
    for (const std::string& name : {path.string(), std::string(SystemCodes::NullDevice())}) {
        std::FILE* file = std::fopen(name.c_str(), "w");
        ASSERT_NE(file, nullptr) << name;
        EXPECT_FALSE(IsConsole(fileno(file))) << name;
        std::fclose(file);
    }
    std::filesystem::remove(path);
}

TEST(StandardStreams, BinaryStreamKeepsLineEndsAsWritten) {
    const auto path = std::filesystem::temp_directory_path() / "readekl-binary-test.txt";
    std::FILE* file = std::fopen(path.string().c_str(), "w");  // text mode where there is one
    ASSERT_NE(file, nullptr);
    SetBinary(fileno(file));
    std::fputs("a\r\nb\n", file);
    std::fclose(file);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a\r\nb\n");
    in.close();
    std::filesystem::remove(path);
}
