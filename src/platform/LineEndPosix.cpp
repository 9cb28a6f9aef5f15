#include "platform/LineEnd.h"

const std::string_view SystemLineEnd = "\n";
const std::string_view SystemLineEndName = "LF";
