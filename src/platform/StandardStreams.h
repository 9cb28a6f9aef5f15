#pragma once
// Makes sure descriptors 0, 1 and 2 are open before a program opens anything else.
// A program started with one of them closed would otherwise get its first socket
// or file on that number, and text meant for stderr or stdout would go into the
// connection. A closed one is opened on /dev/null. Call first thing in main, on
// the main thread, before any other thread exists.

void OpenStandardStreams() noexcept;
