#include "platform/Files.h"

EFileError::EFileError(const std::string& what, std::string systemText)
    : Exception(what + ": " + systemText), FSystemText(std::move(systemText)) {}
