#pragma once
// A locale generated for a test with localedef into a fresh folder of its own,
// so that no installed locale is needed: LOCPATH points a program at it. The
// system's messages for it come from the installed libc translations.
//
//   GeneratedLocale russian("ru_RU", "UTF-8");   // the locale "ru_RU.UTF-8"
//   ScopedLocale in(russian);                     // this process runs in it
//
// Threads: one test thread; ScopedLocale changes the whole process's locale and
// environment, so no other thread may read them meanwhile.

#include <string>

class GeneratedLocale {
public:
    // Throws std::runtime_error with localedef's words when it fails.
    GeneratedLocale(const std::string& source, const std::string& charmap);
    ~GeneratedLocale();
    GeneratedLocale(const GeneratedLocale&) = delete;
    GeneratedLocale& operator=(const GeneratedLocale&) = delete;

    const std::string& Name() const { return FName; }      // "ru_RU.UTF-8"
    const std::string& Folder() const { return FFolder; }  // for LOCPATH

private:
    std::string FName, FFolder;
};

// For its lifetime: LOCPATH, LANG and LC_ALL name the locale and LANGUAGE is unset
// (so a child process started meanwhile runs in it, messages included), and this
// process's locale is set from them as a program's setlocale(LC_ALL, "") would.
// Restores all of it afterwards.
class ScopedLocale {
public:
    explicit ScopedLocale(const GeneratedLocale& locale);
    ~ScopedLocale();
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    struct Saved {
        const char* Name;
        bool Set;
        std::string Value;
    };
    Saved FSaved[4];
    std::string FLocale;  // this process's locale before
};
