#include "jobs/EcrReadEKLThread.h"

#include <charconv>

#include "protocol/EcrSrvConstants.h"
#include "protocol/Tools.h"

namespace {

constexpr std::uint8_t EcrNumber = 1;
constexpr std::int32_t DataCode = 35;
constexpr std::uint8_t FieldsPerReply = 4;

// Closes the channel however the job body is left.
struct ClosesChannel {
    TEcrCommands& Commands;
    ~ClosesChannel() { Commands.Close(); }
};

// Connects and takes the SET for ECR 1, or raises with nothing left to close.
[[nodiscard]] ClosesChannel OpenChannel(TEcrCommands& commands, const TEcrEndpoint& endpoint) {
    commands.Open(endpoint.Host, endpoint.Port, "", EcrNumber);
    return ClosesChannel{commands};
}

bool IsEndMarker(const ShortString& field) { return field.view().starts_with("00"); }

}  // namespace

TEcrReadEKLThread::~TEcrReadEKLThread() { StopAndWait(); }

void TEcrReadEKLThread::Run() {
    // Stopped before it started: no connection at all (the channel refuses one).
    if (Terminated()) return;
    const ClosesChannel closes = OpenChannel(Commands, Endpoint);
    if (Terminated()) return;

    Lines.Clear();
    char status[32] = "Read EKL Line ";
    constexpr std::size_t prefix = sizeof "Read EKL Line " - 1;
    ShortString data;
    bool end = false;
    for (std::int32_t index = 1; !end; ++index) {
        const char* digits = std::to_chars(status + prefix, status + sizeof status, index).ptr;
        SetStatus(std::string_view(status, static_cast<std::size_t>(digits - status)));
        try {
            Commands.ReadData(DataCode, index, data, ShortString::Capacity);
            for (std::uint8_t i = 1; i <= FieldsPerReply; ++i) {
                const ShortString field = GetField(data, i);
                if (IsEndMarker(field)) {
                    end = true;
                    break;
                }
                Lines.Add(field.view());
            }
        } catch (const EEcrCommand& e) {
            // The server says there is nothing after the last line.
            if (e.ErrorCode != EcrError::EcrReports) throw;
            end = true;
        }
        if (Terminated()) return;
    }
}

void TEcrClearEKLThread::Run() {
    if (Terminated()) return;
    const ClosesChannel closes = OpenChannel(Commands, Endpoint);
    if (Terminated()) return;
    SetStatus("Clear EKL");
    Commands.ClearEKL();
}
