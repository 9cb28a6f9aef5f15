// A child for the process runner's tests: writes each argument it got (UTF-8,
// one a line) to stdout, "to stderr" to stderr, and exits with the status its
// first argument names; with "sleep" first it sleeps a minute instead.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/ProgramArguments.h"
#include "platform/StandardStreams.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments = ProgramArguments(argc, argv);
    SetBinary(1);
    for (const std::string& argument : arguments) std::printf("%s\n", argument.c_str());
    std::fputs("to stderr", stderr);
    std::fflush(stderr);
    if (!arguments.empty() && arguments[0] == "sleep") std::this_thread::sleep_for(std::chrono::minutes(1));
    return arguments.empty() ? 0 : std::atoi(arguments[0].c_str());
}
