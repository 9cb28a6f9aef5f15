#include "platform/StandardStreams.h"

#include <unistd.h>

bool IsConsole(int fd) { return ::isatty(fd) == 1; }

void SetBinary(int) {}
