#pragma once
// --trace: every block a job's socket client sends or receives, as one line on
// stderr: ">" or "<", the length in brackets, the bytes in hex, then the bytes as
// text, from CP1251 in UTF-8 with control bytes written as \xNN (VisibleText.h).
// A block is traced once it has gone out; one whose send failed gets
// " send failed" at the end of its line. Runs on the job's worker; each line
// leaves in one write, so lines never mix, and nothing is allocated. A stop
// signal drops a line that stderr's reader does not take.

#include "transport/BlockSocket.h"

TBlockObserver EklTraceObserver();
