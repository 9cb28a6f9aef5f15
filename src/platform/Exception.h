#pragma once
// Base class of every failure in readekl: an exception that carries its complete
// message text. Any thread may create, copy or throw one.

#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::string message);
    const std::string& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override;

private:
    std::string FMessage;
};
