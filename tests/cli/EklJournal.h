#pragma once
// The journal that ekl's tests script into a fake server: two requests with
// Cyrillic CP1251, an empty line and the end marker, and what ekl writes of it.

#include <string>

#include "FakeEcrServer.h"

inline void ScriptJournal(FakeEcrServer& server) {
    server.Reply(0)
        .Reply(0, "35;1;\xcf\xf0\xee\xe4\xe0\xe6\xe0 1;Total 10.00;;x;")
        .Reply(0, "35;2;\xc8\xf2\xee\xe3\xee;00;");
}
inline const std::string JournalUtf8 = "Продажа 1\nTotal 10.00\n\nx\nИтого\n";
inline const std::string JournalRaw = "\xcf\xf0\xee\xe4\xe0\xe6\xe0 1\r\nTotal 10.00\r\n\r\nx\r\n\xc8\xf2\xee\xe3\xee\r\n";
