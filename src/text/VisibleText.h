#pragma once
// Bytes from outside (a server's reply, a client's request) made fit to show on a
// terminal or in a one-line log: read as CP1251 and written as UTF-8, with every
// control byte (0x00 to 0x1F and 0x7F, and 0x98, which CP1251 leaves undefined and
// converts to the C1 control U+0098) written as \xNN. So no byte from a peer can
// move the cursor, clear the screen, retitle the terminal, start a line of its own
// or cut a C string short. Any thread; no state.

#include <cstddef>
#include <string>
#include <string_view>

// The most bytes one input byte becomes: "\xNN".
constexpr std::size_t VisibleBytesPerByte = 4;

// Writes the visible form of bytes to out, which has room for
// VisibleBytesPerByte * bytes.size(); returns how many it wrote. No allocation.
std::size_t WriteVisibleText(std::string_view bytes, char* out);
std::string VisibleText(std::string_view bytes);
