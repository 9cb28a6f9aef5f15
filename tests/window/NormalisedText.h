#pragma once
// What the text area's tests compare with: a text as an edit control keeps
// it, every CR LF, lone CR and lone LF a CR LF, a NUL shown as U+FFFD.

#include <string>
#include <string_view>

inline std::u16string Normalised(std::u16string_view text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            out += u"\r\n";
        } else {
            out += text[i] == u'\0' ? u'\ufffd' : text[i];
        }
    }
    return out;
}
