// Names taken by creating the file, appended lines, a file's last name part,
// and the local time's ISO form.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/Files.h"
#include "platform/LocalTime.h"
#include "platform/NewFiles.h"

namespace {

struct Folder {
    std::filesystem::path Path = std::filesystem::temp_directory_path() /
                                 ("newfiles-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                  "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    Folder() { std::filesystem::create_directories(Path); }
    ~Folder() { std::filesystem::remove_all(Path); }
    std::string operator/(const std::string& name) const { return (Path / name).string(); }
};

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(NewFiles, CreatesANameOnlyOnceAndRemovesItOnlyWhileEmpty) {
    Folder folder;
    const std::string name = folder / "a.txt";
    EXPECT_TRUE(CreateNewFile(name));
    EXPECT_FALSE(CreateNewFile(name));
    EXPECT_FALSE(CreateNewFile(folder.Path.string()));  // a folder's name is taken too
    EXPECT_THROW(CreateNewFile(folder / "missing/a.txt"), EFileError);
    RemoveEmptyFile(name);
    EXPECT_FALSE(std::filesystem::exists(name));
    {
        std::ofstream(name) << "x";
    }
    RemoveEmptyFile(name);
    EXPECT_EQ(Read(name), "x");
}

TEST(NewFiles, AppendsToWhatIsThere) {
    Folder folder;
    const std::string name = folder / "log";
    {
        std::ofstream(name, std::ios::binary) << "one\n";
    }
    TAppendFile first(name), second(name);
    first.Append("two\n");
    second.Append("three\n");
    first.Append("four\n");
    EXPECT_EQ(Read(name), "one\ntwo\nthree\nfour\n");
    EXPECT_THROW(TAppendFile(folder.Path.string()), EFileError);
}

TEST(NewFiles, FileNameIsTheLastPart) {
    EXPECT_EQ(FileNameOf("ekl.txt"), "ekl.txt");
    EXPECT_EQ(FileNameOf("out/ekl.txt"), "ekl.txt");
    EXPECT_EQ(FileNameOf("/var/lib/ekl/ekl.txt"), "ekl.txt");
}

TEST(LocalTime, IsoFormHasTheOffset) {
    EXPECT_EQ(IsoLocalTime({2027, 1, 3, 2, 0, 5, 60}), "2027-01-03T02:00:05+01:00");
    EXPECT_EQ(IsoLocalTime({2026, 12, 31, 23, 59, 59, -330}), "2026-12-31T23:59:59-05:30");
    EXPECT_EQ(IsoLocalTime({2027, 7, 1, 0, 0, 0, 0}), "2027-07-01T00:00:00+00:00");
    // Now, as the system's zone has it: a date a run can have.
    const TLocalTime now = LocalTimeOf(std::chrono::system_clock::now());
    EXPECT_GE(now.Year, 2020);
    EXPECT_TRUE(now.Month >= 1 && now.Month <= 12 && now.Day >= 1 && now.Day <= 31);
}
