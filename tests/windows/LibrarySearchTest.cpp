// Once restricted, a program loads no library from its own folder: a DLL
// dropped beside the unzipped programs stays unloaded.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/StandardStreams.h"

TEST(LibrarySearch, NothingBesideTheProgramIsLoadedOnceRestricted) {
    // windows_child_echo.exe lies beside this test program: a module found by
    // name the way a DLL is (an EXE's entry point is not run by a load).
    const wchar_t* beside = L"windows_child_echo.exe";
    HMODULE before = ::LoadLibraryW(beside);
    ASSERT_NE(before, nullptr) << "the probe is not beside the test program";
    ::FreeLibrary(before);
    RestrictLibrarySearch();
    EXPECT_EQ(::LoadLibraryW(beside), nullptr);
    // The system's own are still found.
    HMODULE system = ::LoadLibraryW(L"version.dll");
    EXPECT_NE(system, nullptr);
    if (system) ::FreeLibrary(system);
}
