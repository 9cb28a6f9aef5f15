#include "cli/EklOutputFile.h"

#include <stdexcept>

#include "cli/EklStop.h"

namespace {

// Runs call, turning the platform's failure into ekl's and a stop into a cancel.
template <class Call>
void Output(Call call) {
    bool done = false;
    try {
        done = call();
    } catch (const EFileError& e) {
        throw EEklOutput(e.Message());
    } catch (const EFileBusy& e) {
        throw EEklOutput(e.Message());
    } catch (const EFileTaken& e) {
        throw EEklOutput(e.Message());
    }
    if (!done) throw EEklCancelled();
}

}  // namespace

TEklOutputFile::TEklOutputFile(std::string path) : FPath(std::move(path)) {
    if (FPath.empty()) return;
    Output([&] {
        FFile.emplace(FPath);
        return true;
    });
}

void TEklOutputFile::Discard() noexcept {
    if (FFile) FFile->Discard();
}

bool TEklOutputFile::HoldsData() const {
    bool holds = false;
    Output([&] {
        holds = FFile && !FFile->Direct() && FFile->TargetHoldsData();
        return true;
    });
    return holds;
}

void TEklOutputFile::Commit(std::string_view text, TDeadline deadline) {
    if (!FFile) {
        Output([&] { return WriteAll(1, text, "standard output"); });
        return;
    }
    if (FFile->Direct()) {
        try {
            Output([&] { return FFile->WriteDirect(text, deadline); });
        } catch (const EFileTimedOut& e) {
            throw EEklTimedOut(e.Message());
        }
        return;
    }
    Stage(text);
    Place();
}

void TEklOutputFile::Stage(std::string_view text) {
    if (!Replaces()) throw std::logic_error("TEklOutputFile::Stage without a temporary file");
    Output([&] {
        FFile->Stage(text);
        return true;
    });
}

void TEklOutputFile::Place() {
    Output([&] {
        FFile->Place();
        return true;
    });
}
