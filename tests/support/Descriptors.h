#pragma once
// Counts this process's open descriptors (on Windows: handles), for tests that
// check nothing is left open: compare a count before and after, never against a
// fixed number. One implementation file per system.

// Open descriptors of this process that are sockets, and all of them.
int OpenSockets();
int OpenDescriptors();
