#pragma once
// What the window remembers between runs, under HKEY_CURRENT_USER\Software\readekl:
// the main window's placement (WindowPlacement, the WINDOWPLACEMENT of its last
// close) and the folder of the last file dialog (LastFolder). A value that is
// missing or malformed reads as none; a write that fails is dropped, since the
// window works without it. Main thread only.

#include <windows.h>

#include <optional>
#include <string>

inline constexpr wchar_t SettingsKey[] = L"Software\\readekl";

std::optional<WINDOWPLACEMENT> StoredPlacement();
void StorePlacement(const WINDOWPLACEMENT& placement);
// The folder, or empty for none.
std::wstring StoredFolder();
void StoreFolder(const std::wstring& folder);
