#include "window/WindowCommands.h"

#include <algorithm>
#include <iterator>

const TWindowCommandInfo& CommandInfo(TWindowCommand command) {
    return *std::find_if(std::begin(WindowCommands), std::end(WindowCommands),
                         [&](const TWindowCommandInfo& row) { return row.Command == command; });
}

std::u16string_view MenuTitle(TWindowMenu menu) {
    switch (menu) {
    case TWindowMenu::File: return u"&File";
    case TWindowMenu::Edit: return u"&Edit";
    case TWindowMenu::Help: return u"&Help";
    }
    return u"";
}

std::u16string PlainCaption(std::u16string_view caption) {
    std::u16string plain(caption);
    std::erase(plain, u'&');
    return plain;
}

std::u16string ShortcutText(const TShortcut& keys) {
    if (keys.Empty()) return u"";
    std::u16string text;
    if (keys.Ctrl) text += u"Ctrl+";
    if (keys.Shift) text += u"Shift+";
    if (keys.Letter) text += static_cast<char16_t>(keys.Letter);
    else {
        const std::string number = std::to_string(keys.Function);  // ASCII digits
        text += u'F';
        text.append(number.begin(), number.end());
    }
    return text;
}

std::u16string ShortcutList() {
    std::u16string list;
    for (const TWindowCommandInfo& row : WindowCommands) {
        if (row.Keys.Empty()) continue;
        std::u16string keys = ShortcutText(row.Keys);
        keys.resize(std::max<std::size_t>(keys.size() + 2, 14), u' ');
        list += u"  " + keys + PlainCaption(row.Caption) + u"\n";
    }
    return list;
}

std::string ShortcutListUtf8() {
    // The captions hold characters of the first plane only: one to three bytes each.
    std::string utf8;
    for (const char16_t c : ShortcutList()) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

std::u16string AboutText(std::string_view version) {
    return u"readekl " + std::u16string(version.begin(), version.end()) +
           u"\n\nReads and clears the electronic journal (EKL) of an ECR through the ECR Server.";
}
