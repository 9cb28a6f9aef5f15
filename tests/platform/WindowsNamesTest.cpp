// Windows' name and console rules are pure: tested on every system.
#include "platform/WindowsNames.h"

#include <gtest/gtest.h>

#include <string>

TEST(WindowsNames, DeviceNamesAreKnownInEveryFormWindowsReadsThem) {
    const struct {
        const char* path;
        TWindowsName kind;
    } cases[] = {
        {"journal.txt", TWindowsName::File},
        {"C:\\shop\\nul", TWindowsName::Null},
        {"NUL", TWindowsName::Null},
        {"con", TWindowsName::Console},
        {"CONOUT$", TWindowsName::Console},
        {"AUX", TWindowsName::Device},
        {"com1", TWindowsName::Device},
        {"LPT9", TWindowsName::Device},
        {"COM0", TWindowsName::Device},
        {"com\xc2\xb9", TWindowsName::Device},  // COM with superscript one
        {"NUL.txt", TWindowsName::Device},
        {"nul .txt", TWindowsName::Device},
        {"Con.", TWindowsName::Device},
        {"aux. . ", TWindowsName::Device},
        {"prn.tar.gz", TWindowsName::Device},
        {"dir/Com2:", TWindowsName::Device},
        {"C:\\x\\CONIN$", TWindowsName::Device},
        {"C:AUX", TWindowsName::Device},
        {"COM10", TWindowsName::File},
        {"console.txt", TWindowsName::File},
        {"nulls", TWindowsName::File},
        {"aux\\journal.txt", TWindowsName::File},  // a folder's name does not matter
        {"\\\\.\\COM1", TWindowsName::File},        // the device namespace: meant as written
        {"\\\\?\\C:\\x\\aux", TWindowsName::File},
    };
    for (const auto& c : cases) EXPECT_EQ(WindowsNameKind(c.path), c.kind) << c.path;
}

TEST(WindowsNames, ExtendedLengthPathPrefixesDrivesAndShares) {
    const struct {
        const char *full, *extended;
    } cases[] = {
        {"C:\\shop\\journal.txt", "\\\\?\\C:\\shop\\journal.txt"},
        {"\\\\server\\share\\j.txt", "\\\\?\\UNC\\server\\share\\j.txt"},
        {"\\\\?\\C:\\already", "\\\\?\\C:\\already"},
        {"\\\\?\\UNC\\s\\x", "\\\\?\\UNC\\s\\x"},
        {"\\\\.\\NUL", "\\\\.\\NUL"},
        {"\\\\.\\pipe\\p", "\\\\.\\pipe\\p"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtendedLengthPath(c.full), c.extended) << c.full;
    // A path of 300 characters keeps every one of them after the prefix.
    const std::string longPath = "C:\\" + std::string(297, 'a');
    EXPECT_EQ(ExtendedLengthPath(longPath), "\\\\?\\" + longPath);
}

TEST(WindowsNames, ConsoleChunksAreBoundedAndKeepSurrogatePairsWhole) {
    std::u16string text(20000, u'a');
    EXPECT_EQ(ConsoleChunkSize(text.data(), text.size()), ConsoleChunkUnits);
    EXPECT_EQ(ConsoleChunkSize(text.data(), 100), 100u);
    // A pair across the boundary goes whole into the next call.
    text[ConsoleChunkUnits - 1] = u'\xD83D';
    text[ConsoleChunkUnits] = u'\xDE00';
    EXPECT_EQ(ConsoleChunkSize(text.data(), text.size()), ConsoleChunkUnits - 1);
    // A pair that ends at the boundary stays in this call.
    text[ConsoleChunkUnits - 2] = u'\xD83D';
    text[ConsoleChunkUnits - 1] = u'\xDE00';
    text[ConsoleChunkUnits] = u'a';
    EXPECT_EQ(ConsoleChunkSize(text.data(), text.size()), ConsoleChunkUnits);
}
