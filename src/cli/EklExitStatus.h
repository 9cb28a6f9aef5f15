#pragma once
// The exit statuses of ekl, as --help and the README list them, and their
// meanings in a few words, for the run log and the system's logs.

#include <string_view>

namespace EklExit {
constexpr int Ok = 0;
constexpr int ServerError = 1;  // the server answered an error code (or the job failed otherwise)
constexpr int Usage = 2;
constexpr int Connection = 3;
constexpr int Timeout = 4;
constexpr int Output = 5;
constexpr int NotCleared = 6;   // archive: FILE is complete, but the clear failed or was stopped
constexpr int Cancelled = 130;  // 128 + SIGINT, what a shell reports for Ctrl-C

// What status means, so that nobody who reads a log has to look it up.
constexpr std::string_view Meaning(int status) {
    switch (status) {
    case Ok: return "success";
    case ServerError: return "the ECR Server answered an error, or the job failed";
    case Usage: return "bad usage";
    case Connection: return "no connection to the ECR Server";
    case Timeout: return "timed out";
    case Output: return "the output could not be written";
    case NotCleared: return "exported, not cleared";
    case Cancelled: return "cancelled";
    default: return "unknown exit status";
    }
}
}  // namespace EklExit
