#include "platform/LineEnd.h"

const std::string_view SystemLineEnd = "\r\n";
const std::string_view SystemLineEndName = "CR LF";
