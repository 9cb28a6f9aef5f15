#include "win32/ErrorBox.h"

#include <windows.h>

#include "platform/Exception.h"
#include "win32/Application.h"
#include "win32/FormControls.h"
#include "window/DisplayText.h"
#include "window/WindowTexts.h"

std::u16string ApplicationTitle() {
    // A path longer than this buffer is cut; the title needs only the name.
    wchar_t path[MAX_PATH * 4];
    const DWORD size = ::GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    std::u16string_view file(reinterpret_cast<const char16_t*>(path), size);
    if (const auto slash = file.find_last_of(u"\\/"); slash != file.npos) file.remove_prefix(slash + 1);
    return DefaultTitle(file);
}

std::u16string ExceptionBoxText(std::string_view message) { return WideDisplayText(FailureBoxText(message)); }

void ShowException(const std::exception& e) {
    const auto* own = dynamic_cast<const Exception*>(&e);
    const std::u16string text = ExceptionBoxText(own ? std::string_view(own->Message()) : std::string_view(e.what()));
    ::MessageBoxW(TApplication::MainForm(), Wide(text), Wide(ApplicationTitle()), MB_ICONERROR | MB_OK);
}
