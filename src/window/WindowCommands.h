#pragma once
// The window's commands, once for every front end: the menu each stands in, its
// caption and its shortcut, in the order of the menus. Each front end makes
// its menu bar, its shortcuts (Qt's actions, Win32's accelerator table) and
// the text area's context menu from WindowCommands, and so do the "Keyboard
// shortcuts" box and readekl --help (ShortcutList). No state; any thread.

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

enum class TWindowCommand {
    OpenExport,
    SaveEKLAs,
    ArchiveEKL,
    Print,
    Quit,
    Copy,
    SelectAll,
    Find,
    FindNext,
    FindPrevious,
    KeyboardShortcuts,
    About,
};

enum class TWindowMenu { File, Edit, Help };

// A key with Ctrl and Shift or not: a letter, or a function key; none when
// both are 0.
struct TShortcut {
    bool Ctrl = false, Shift = false;
    char Letter = 0;   // 'A' to 'Z'
    int Function = 0;  // 1 to 12: F1 to F12
    constexpr bool Empty() const noexcept { return !Letter && !Function; }
};

struct TWindowCommandInfo {
    TWindowCommand Command;
    TWindowMenu Menu;
    std::u16string_view Caption;  // '&' before the access key in the menu
    TShortcut Keys;
    bool GroupStart = false;      // a separator before it in its menu
    bool InContextMenu = false;   // in the text area's context menu too
};

inline constexpr TWindowCommandInfo WindowCommands[] = {
    {TWindowCommand::OpenExport, TWindowMenu::File, u"&Open export\u2026", {.Ctrl = true, .Letter = 'O'}},
    {TWindowCommand::SaveEKLAs, TWindowMenu::File, u"&Save EKL as\u2026", {.Ctrl = true, .Letter = 'S'}, false, true},
    {TWindowCommand::ArchiveEKL, TWindowMenu::File, u"A&rchive EKL\u2026", {.Ctrl = true, .Shift = true, .Letter = 'S'},
     false, true},
    {TWindowCommand::Print, TWindowMenu::File, u"&Print\u2026", {.Ctrl = true, .Letter = 'P'}},
    {TWindowCommand::Quit, TWindowMenu::File, u"&Quit", {.Ctrl = true, .Letter = 'Q'}, true},
    {TWindowCommand::Copy, TWindowMenu::Edit, u"&Copy", {.Ctrl = true, .Letter = 'C'}},
    {TWindowCommand::SelectAll, TWindowMenu::Edit, u"Select &All", {.Ctrl = true, .Letter = 'A'}},
    {TWindowCommand::Find, TWindowMenu::Edit, u"&Find\u2026", {.Ctrl = true, .Letter = 'F'}, true, true},
    {TWindowCommand::FindNext, TWindowMenu::Edit, u"Find &Next", {.Function = 3}},
    {TWindowCommand::FindPrevious, TWindowMenu::Edit, u"Find &Previous", {.Shift = true, .Function = 3}},
    {TWindowCommand::KeyboardShortcuts, TWindowMenu::Help, u"&Keyboard shortcuts", {}},
    {TWindowCommand::About, TWindowMenu::Help, u"&About readekl", {}},
};

inline constexpr TWindowMenu WindowMenus[] = {TWindowMenu::File, TWindowMenu::Edit, TWindowMenu::Help};

// The row of command.
const TWindowCommandInfo& CommandInfo(TWindowCommand command);
// A menu's title on the menu bar, '&' before its access key: "&File".
std::u16string_view MenuTitle(TWindowMenu menu);
// caption without its '&' ("Save EKL as…").
std::u16string PlainCaption(std::u16string_view caption);
// "Ctrl+Shift+S", "F3", "" for none.
std::u16string ShortcutText(const TShortcut& keys);
// Each command with a shortcut on a line of its own, in the menus' order:
// two spaces, the keys, then the caption in a column of its own.
std::u16string ShortcutList();
// The same in UTF-8, for readekl --help.
std::string ShortcutListUtf8();
// What Help's "About readekl" says: the program, its version and what it does.
std::u16string AboutText(std::string_view version);

// One row per command, in the order of TWindowCommand: a front end may keep
// its per-command objects in an array indexed by the command.
static_assert([] {
    for (std::size_t i = 0; i < std::size(WindowCommands); ++i)
        if (WindowCommands[i].Command != static_cast<TWindowCommand>(i)) return false;
    return std::size(WindowCommands) == static_cast<std::size_t>(TWindowCommand::About) + 1;
}());
