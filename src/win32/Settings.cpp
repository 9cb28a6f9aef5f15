/*
 * Keeps two values under one per-user registry key. Both writers go through Store, which creates
 * the key if it is absent and closes its handle again on each call. The readers ask for one
 * registry type each and turn a failure into an empty result.
 */
#include "win32/Settings.h"

namespace {

constexpr wchar_t PlacementValue[] = L"WindowPlacement";
constexpr wchar_t FolderValue[] = L"LastFolder";

void Store(const wchar_t* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, SettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                          &key, nullptr) != ERROR_SUCCESS)
        return;
    ::RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
    ::RegCloseKey(key);
}

}  // namespace

std::optional<WINDOWPLACEMENT> StoredPlacement() {
    WINDOWPLACEMENT placement{};
    DWORD size = sizeof placement;
    // A value of another type or a longer one makes the call fail, but a shorter one succeeds, so
    // size is compared too, as is the structure's own length field.
    if (::RegGetValueW(HKEY_CURRENT_USER, SettingsKey, PlacementValue, RRF_RT_REG_BINARY, nullptr, &placement,
                       &size) != ERROR_SUCCESS ||
        size != sizeof placement || placement.length != sizeof placement)
        return std::nullopt;
    return placement;
}

void StorePlacement(const WINDOWPLACEMENT& placement) {
    Store(PlacementValue, REG_BINARY, &placement, sizeof placement);
}

std::wstring StoredFolder() {
    std::wstring folder(32768, L'\0');  // the longest path the wide calls take
    DWORD size = static_cast<DWORD>(folder.size() * sizeof(wchar_t));
    // RRF_RT_REG_SZ: the text comes back ended by a NUL whatever was stored.
    if (::RegGetValueW(HKEY_CURRENT_USER, SettingsKey, FolderValue, RRF_RT_REG_SZ, nullptr, folder.data(), &size) !=
        ERROR_SUCCESS)
        return L"";
    // size comes back in bytes with the ending NUL counted: C:\a gives 10, so 5 units are kept and
    // the loop drops the NUL, leaving 4.
    folder.resize(size / sizeof(wchar_t));
    while (!folder.empty() && folder.back() == L'\0') folder.pop_back();
    return folder;
}

void StoreFolder(const std::wstring& folder) {
    Store(FolderValue, REG_SZ, folder.c_str(), static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
}
