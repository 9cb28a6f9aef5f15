#pragma once
// What the main window knows between clicks, whatever toolkit draws it: the
// register it works on, how the last read ended and with how many lines, the
// status text of the button panel, and the captions and the clear question
// that follow from them. Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/EcrSrvConstants.h"

// How a read ended: all of the EKL read, stopped by the operator with the lines
// read until then, or failed (the text area kept what it showed).
enum class TReadEnd { Whole, Cancelled, Failed };

// 24308 as a person reads it: "24,308".
std::string GroupedNumber(std::size_t n);

class TMainState {
public:
    explicit TMainState(std::uint8_t ecr = EcrCommand::EcrNumber) : FEcr(ecr) {}

    std::uint8_t Ecr() const noexcept { return FEcr; }
    std::string ReadCaption() const;
    std::string ClearCaption() const;
    // The clear question, with the warning when the text area does not hold
    // the whole EKL.
    std::string ClearQuestion() const;

    // A read ended; lines: the lines it shows (Whole, Cancelled).
    void ReadEnded(TReadEnd end, std::size_t lines = 0);
    // A clear was answered by the server.
    void Cleared();
    // Whether the text area holds the whole EKL as far as the window knows: no
    // read yet, or the last read ended Whole.
    bool WholeShown() const noexcept { return FWholeShown; }
    // The status text of the button panel, in the system's code page; empty
    // before the first job ends.
    const std::string& Status() const noexcept { return FStatus; }

private:
    std::uint8_t FEcr;
    bool FWholeShown = true;
    std::string FStatus;
};
