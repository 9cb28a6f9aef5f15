#pragma once
// Find in the text area, whatever toolkit draws it: the next or previous place
// of a text, Latin and Cyrillic letters matched in either case (Ё with ё). The
// function is FindInText, since windows.h makes FindText a macro.
// Linear in the text: a journal of 400,000 lines is searched in a few
// milliseconds. No state; any thread.

#include <cstddef>
#include <optional>
#include <string_view>

// The start of the first match of what at or after from (forward), or the
// start of the last match that ends at or before from (backward); nullopt
// when there is none or what is empty. Positions count UTF-16 units, as the
// text areas' selections do.
std::optional<std::size_t> FindInText(std::u16string_view text, std::u16string_view what, std::size_t from,
                                    bool forward);
