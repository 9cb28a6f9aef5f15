#pragma once
// The one loop in ekl that writes to a descriptor, and the failure of any of
// ekl's output. Every write that may wait for a reader (a pipe, a FIFO, a
// terminal) waits in EklWaitFor, so a stop signal ends it (EklStop.h).

#include <string_view>

#include "platform/Exception.h"

// The output (standard output, FILE, its temporary file, standard error) cannot
// be written; main answers it with exit status 5.
class EEklOutput : public Exception {
public:
    using Exception::Exception;
};

// Writes every byte of text to fd, retrying interrupted and partial writes.
// Throws EEklOutput naming name on a failure ("cannot write NAME: " and the
// system's reason), EEklCancelled when a stop signal ends a wait for the reader.
// Any thread.
void WriteAll(int fd, std::string_view text, std::string_view name);
