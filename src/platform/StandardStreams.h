#pragma once
// What the standard streams are connected to, and how bytes pass through them.
// Main thread; OpenStandardStreams before any other thread exists.

// Makes sure descriptors 0, 1 and 2 are open before a program opens anything else.
// A program started with one of them closed would otherwise get its first socket
// or file on that number, and text meant for stderr or stdout would go into the
// connection. A closed one is opened on /dev/null. Windows keeps sockets and
// files apart from the C runtime's numbers 0 to 2: nothing to do there. Call
// first thing in main.
void OpenStandardStreams() noexcept;

// Whether fd (0, 1 or 2) is a terminal a person watches: a tty on Linux, a
// console on Windows (not NUL, which the C runtime also calls a character
// device).
bool IsConsole(int fd);

// Makes fd pass bytes unchanged: Windows' C runtime would turn "\n" into
// "\r\n" on the way out and "\r\n" into "\n" on the way in. Nothing to do on
// Linux.
void SetBinary(int fd);

// Makes the system load the libraries the program asks for at run time only
// from its own folder of system files, so a DLL dropped beside the program or in
// the working folder is never loaded in a system DLL's place (Windows:
// SetDefaultDllDirectories, looked up at run time, since Windows 7 has it only
// with an update; without it nothing changes). Nothing to do on Linux. Call
// first thing in main, before anything loads a library.
void RestrictLibrarySearch() noexcept;
