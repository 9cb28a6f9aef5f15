#pragma once
// The line end of the text files people open on this system: LF on Linux, CR LF
// on Windows (whose Notepad before Windows 10 1809 shows LF text as one line).
// Constants, initialised before any code runs; any thread.

#include <string_view>

extern const std::string_view SystemLineEnd;
// Its name as help texts write it: "LF" or "CR LF".
extern const std::string_view SystemLineEndName;
