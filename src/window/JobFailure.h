#pragma once
// A job's failure as the window's box says it, for every front end: the
// system's message as it is, decoded by where it came from, with what ekl adds
// beside it so that it explains itself (whose the SET is, the address and port
// of a connection, a register the server does not serve, a connection the
// server closed unanswered), and the failure box's period rule. No state; any
// thread.

#include <string>

#include "jobs/EcrThreads.h"

// job's failure (FatalError, after WaitFor, or failure when the job never
// ran) explained; line breaks stay CR LF. The server's and the connection's
// messages are in the system's code page; the job's own and the file
// system's (which name files) in UTF-8.
std::u16string JobFailureMessage(const TEcrInLineThread& job, const Exception& failure);
// The same with the failure box's period rule: the box's text.
std::u16string JobFailureText(const TEcrInLineThread& job, const Exception& failure);

// The text the socket layer gives a connection the peer closed; it reads like
// a success to a technician.
inline constexpr std::string_view GracefulCloseText = "Socket - Graceful close!";
