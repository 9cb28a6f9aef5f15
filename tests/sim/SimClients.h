#pragma once
// Clients of a running simulator for its tests: one raw request, and a whole read.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/EcrReadEKLThread.h"
#include "protocol/EcrSrvConstants.h"
#include "protocol/Tools.h"
#include "transport/BlockSocket.h"

// The error code of the reply to one request.
inline std::uint8_t Ask(TBlockSockClient& client, std::uint8_t command, std::string_view payload = "") {
    client.SendBlock(MakeBlock(EcrCommand::SetNumber, command, 0, 1, 0, ShortString(payload)));
    TBlock reply;
    client.ReceiveBlock(reply);
    return reply.size() >= BlockHeaderSize ? reply.Raw()[5] : 255;
}

// Every line of the journal of the simulator on port, read by the read job;
// failure is the job's message, empty when it succeeded.
inline std::vector<std::string> ReadAll(std::uint16_t port, std::string& failure, std::size_t maxLines = 0) {
    TEcrReadEKLThread job;
    job.Endpoint.Port = port;
    if (maxLines) job.MaxLines = maxLines;
    job.Resume();
    job.WaitFor();
    failure = job.FatalError ? job.FatalError->Message() : "";
    return job.Lines.Items();
}
