#pragma once
// The exit statuses of ekl, as --help and the README list them.

namespace EklExit {
constexpr int Ok = 0;
constexpr int ServerError = 1;  // the server answered an error code (or the job failed otherwise)
constexpr int Usage = 2;
constexpr int Connection = 3;
constexpr int Timeout = 4;
constexpr int Output = 5;
constexpr int NotCleared = 6;   // archive: FILE is complete, but the clear failed or was stopped
constexpr int Cancelled = 130;  // 128 + SIGINT, what a shell reports for Ctrl-C
}  // namespace EklExit
