#include "GeneratedLocale.h"

#include <stdlib.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

GeneratedLocale::GeneratedLocale(const std::string& source, const std::string& charmap)
    : FName(source + "." + charmap) {
    std::string pattern = (std::filesystem::temp_directory_path() / "locale-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    FFolder = pattern;
    const std::string command = "localedef -i " + source + " -f " + charmap + " " + FFolder + "/" + FName + " 2>&1";
    std::string output;
    int status = -1;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        status = ::pclose(pipe);
    }
    if (status != 0 || !std::filesystem::exists(FFolder + "/" + FName)) {
        std::filesystem::remove_all(FFolder);
        throw std::runtime_error("localedef failed for " + FName + ": " + output);
    }
}

GeneratedLocale::~GeneratedLocale() {
    std::error_code ignored;
    std::filesystem::remove_all(FFolder, ignored);
}

ScopedLocale::ScopedLocale(const GeneratedLocale& locale)
    : FSaved{{"LOCPATH", false, {}}, {"LANG", false, {}}, {"LC_ALL", false, {}}, {"LANGUAGE", false, {}}},
      FLocale(std::setlocale(LC_ALL, nullptr)) {
    for (Saved& saved : FSaved) {
        if (const char* value = ::getenv(saved.Name)) {
            saved.Set = true;
            saved.Value = value;
        }
    }
    ::setenv("LOCPATH", locale.Folder().c_str(), 1);
    ::setenv("LANG", locale.Name().c_str(), 1);
    ::setenv("LC_ALL", locale.Name().c_str(), 1);
    ::unsetenv("LANGUAGE");
    if (!std::setlocale(LC_ALL, "")) throw std::runtime_error("setlocale failed for " + locale.Name());
}

ScopedLocale::~ScopedLocale() {
    for (const Saved& saved : FSaved) {
        if (saved.Set) ::setenv(saved.Name, saved.Value.c_str(), 1);
        else ::unsetenv(saved.Name);
    }
    std::setlocale(LC_ALL, FLocale.c_str());
}
