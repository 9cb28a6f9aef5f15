#pragma once
// A job's failure explained as a technician needs it, for every program that
// shows one (ekl and both windows): the system's message as it is, and beside
// it whose the SET is, the register the server does not serve, the address and
// port of a connection that failed, a connection the server closed before it
// answered. Bytes in, bytes out, line breaks CR LF: each program decodes and
// lays it out its own way. No state; any thread.

#include <string>
#include <string_view>

#include "jobs/EcrThreads.h"

// end's message (job's End() after WaitFor, or a failure before it ran) with the
// explanations; job gives the register and the endpoint.
std::string ExplainedJobFailure(const TEcrInLineThread& job, const TEcrJobEnd& end);

// The text the socket layer gives a connection the peer closed; it reads like
// a success to a technician.
inline constexpr std::string_view GracefulCloseText = "Socket - Graceful close!";
