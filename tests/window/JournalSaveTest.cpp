// The window's Save: the bytes ekl read -o writes, through the durable replace.
#include "window/JournalSave.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "jobs/EcrArchiveFile.h"
#include "platform/Files.h"

namespace {

std::string Bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Folder {
    std::filesystem::path Path = std::filesystem::temp_directory_path() /
                                 ("readekl-save-" + std::to_string(std::random_device{}()));
    Folder() { std::filesystem::create_directories(Path); }
    ~Folder() { std::filesystem::remove_all(Path); }
    std::size_t Files() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(Path), {}));
    }
};

}  // namespace

TEST(JournalSave, WritesTheLinesInEitherCodePageAndReplacesAnEarlierFile) {
    TStringList lines;
    for (const char* line : {"\xd7\xc5\xca \xb9 1", "", "a\rb"}) lines.Add(line);
    Folder folder;
    const std::string file = (folder.Path / "ekl.txt").string();
    std::ofstream(file) << "an earlier save\n";
    const struct {
        TJournalEncoding encoding;
        const char* lineEnd;
        std::string bytes;
    } cases[] = {
        {TJournalEncoding::Utf8, "\n", "\xd0\xa7\xd0\x95\xd0\x9a \xe2\x84\x96 1\n\na\rb\n"},
        {TJournalEncoding::Utf8, "\r\n", "\xd0\xa7\xd0\x95\xd0\x9a \xe2\x84\x96 1\r\n\r\na\rb\r\n"},
        {TJournalEncoding::Cp1251, "\n", "\xd7\xc5\xca \xb9 1\r\n\r\na\rb\r\n"},  // CR LF whatever the UTF-8 end
    };
    for (const auto& c : cases) {
        SaveJournal(file, lines, c.encoding, c.lineEnd);
        EXPECT_EQ(Bytes(file), c.bytes);
        EXPECT_EQ(folder.Files(), 1u);  // no temporary file left beside it
    }
    SaveJournal(file, TStringList(), TJournalEncoding::Utf8, "\n");
    EXPECT_EQ(Bytes(file), "");
}

TEST(JournalSave, AFolderThatIsNotThereFailsAndLeavesNothing) {
    Folder folder;
    TStringList lines;
    lines.Add("x");
    EXPECT_THROW(SaveJournal((folder.Path / "missing" / "ekl.txt").string(), lines, TJournalEncoding::Utf8, "\n"),
                 EFileError);
    EXPECT_EQ(folder.Files(), 0u);
}

TEST(JournalSave, NeverReplacesAnArchivesExport) {
    // Its sales may be in no journal any more; the archive leaves it read-only.
    Folder folder;
    const std::string file = (folder.Path / "ekl.txt").string();
    TStringList lines;
    lines.Add("sale");
    {
        TEcrArchiveFile archive(file, TJournalEncoding::Utf8, "\n");
        archive.Stage(lines);
        archive.Commit();
    }
    try {
        SaveJournal(file, TStringList(), TJournalEncoding::Utf8, "\n");
        ADD_FAILURE() << "replaced";
    } catch (const EFileTaken& e) {
        EXPECT_EQ(e.Message(), "refusing to replace " + file +
                                   ": it is read-only, as an archive leaves its export, whose sales may be in no "
                                   "journal any more; choose another name");
    }
    EXPECT_EQ(Bytes(file), "sale\n");
    EXPECT_EQ(folder.Files(), 1u);
    std::filesystem::permissions(file, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

TEST(JournalSave, TheJobWritesThePiecesAndAStopBetweenTwoLeavesTheEarlierFile) {
    // More than one piece of the file's text.
    TStringList lines;
    for (int i = 0; i < 200000; ++i) lines.Add("\xd7\xc5\xca \xb9 " + std::to_string(i));
    Folder folder;
    const std::string file = (folder.Path / "ekl.txt").string();
    std::ofstream(file, std::ios::binary) << "an earlier save\n";
    {
        TJournalSaveThread job(file, lines, TJournalEncoding::Cp1251, "\n");
        // A status comes after each piece; the first one stops the job.
        job.OnStatus = [&](TEcrBaseThread*, const std::string& status) {
            if (status.find("MiB") != std::string::npos) job.Stop();
        };
        job.Resume();
        job.WaitFor();
        EXPECT_FALSE(job.FatalError);
        EXPECT_FALSE(job.Placed);
    }
    EXPECT_EQ(Bytes(file), "an earlier save\n");
    EXPECT_EQ(folder.Files(), 1u);
    TJournalSaveThread job(file, lines, TJournalEncoding::Cp1251, "\n");
    job.Resume();
    job.WaitFor();
    EXPECT_FALSE(job.FatalError);
    EXPECT_TRUE(job.Placed);
    EXPECT_EQ(Bytes(file), lines.Text());
    EXPECT_EQ(folder.Files(), 1u);
}
