#include "EklChild.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

std::filesystem::path PathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string ReadFileText(const std::string& path) {
    std::ifstream in(PathOf(path), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFileText(const std::string& path, const std::string& text) {
    std::ofstream(PathOf(path), std::ios::binary) << text;
}

TempFolder::TempFolder() {
    // A fresh name under the temporary folder; create_directory fails on one that
    // exists, so two tests never share a folder.
    std::random_device seed;
    std::mt19937_64 random(seed() ^ static_cast<std::uint64_t>(
                                         std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int tries = 0; tries < 100; ++tries) {
        const auto candidate = std::filesystem::temp_directory_path() / ("ekl-test-" + std::to_string(random() % 1000000000));
        if (std::filesystem::create_directory(candidate)) {
            const std::u8string name = candidate.generic_u8string();
            FPath.assign(name.begin(), name.end());
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // An archive's export is read-only, which Windows' removal refuses.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(PathOf(FPath), ignored))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(PathOf(FPath), ignored);
}

std::vector<std::string> TempFolder::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(PathOf(FPath))) {
        const std::u8string name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    return names;
}
