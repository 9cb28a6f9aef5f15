#pragma once
// What the standard streams are connected to, and how bytes pass through them.
// Main thread.

// Whether fd (0, 1 or 2) is a terminal a person watches: a tty on Linux, a
// console on Windows (not NUL, which the C runtime also calls a character
// device).
bool IsConsole(int fd);

// Makes fd pass bytes unchanged: Windows' C runtime would turn "\n" into
// "\r\n" on the way out and "\r\n" into "\n" on the way in. Nothing to do on
// Linux.
void SetBinary(int fd);
