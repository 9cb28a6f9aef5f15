#pragma once
// Counts this process's open descriptors, for tests that check nothing is left
// open: compare a count before and after, never against a fixed number.

// Open descriptors of this process that are sockets, and all of them.
int OpenSockets();
int OpenDescriptors();
