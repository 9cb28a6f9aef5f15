#pragma once
// The program's command-line arguments, without the program's name, as UTF-8:
// on Linux argv as given; on Windows the wide command line the system kept,
// converted, since main's argv there is in the ANSI code page and loses what it
// cannot hold (a Cyrillic file name on a Western system). Main thread, at the
// start of main.

#include <string>
#include <vector>

std::vector<std::string> ProgramArguments(int argc, char** argv);
