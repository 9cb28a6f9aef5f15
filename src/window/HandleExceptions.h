#pragma once
// What a handler of the toolkit does with a failure, in every front end. No
// state; the thread of the handler.

#include <exception>

// Runs a handler of the toolkit (a signal, a window message) and shows any
// failure with show instead of letting it reach the toolkit's loop, which a C++
// exception must never cross.
template <class F, class Show>
void HandleExceptions(F&& handler, Show&& show) noexcept {
    try {
        handler();
    } catch (const std::exception& e) {
        show(e);
    }
}
