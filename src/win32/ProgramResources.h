#pragma once
// The ids of the program's resources (readekl.rc), for the resource compiler and
// the C++ units alike.

#define IDI_PROGRAM 1
