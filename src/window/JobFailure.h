#pragma once
// A job's failure as the window's box says it, for every front end: the
// explanation ekl gives too (jobs/EcrJobFailure), decoded by where the
// message came from, and the failure box's period rule. No state; any thread.

#include <string>

#include "jobs/EcrThreads.h"

// A job's failure (its End() after WaitFor, or a failure before it ran)
// explained; line breaks stay CR LF. The server's and the connection's
// messages are in CP1251, the register's code page on every system; the
// job's own and the file system's (which name files) in UTF-8.
std::u16string JobFailureMessage(const TEcrInLineThread& job, const TEcrJobEnd& end);
// The same with the failure box's period rule: the box's text.
std::u16string JobFailureText(const TEcrInLineThread& job, const TEcrJobEnd& end);

