#include "protocol/EcrClasses.h"

#include <charconv>

#include "protocol/EcrSrvConstants.h"
#include "protocol/Tools.h"
#include "text/VisibleText.h"

EEcrCommand::EEcrCommand(const std::string& text, std::uint8_t code)
    : Exception("ECR Server error code: " + std::to_string(code) + "\r\n" + text), ErrorCode(code) {}

void TEcrCommands::ReceiveReply(TBlock& buffer) {
    Client.ReceiveBlock(buffer);
    // Such a reply has no error code at all; it is a broken exchange, never resent.
    if (buffer.size() < BlockHeaderSize)
        throw EBlockSockException("Invalid reply from ECR Server: block of " +
                                  std::to_string(buffer.size()) +
                                  " bytes, shorter than its 5-byte header");
}

void TEcrCommands::Open(std::string_view host, std::uint16_t port, std::string_view openPayload,
                        std::uint8_t ecrNumber) {
    Client.Connect(host, port);
    try {
        TBlock block = MakeBlock(EcrCommand::SetNumber, EcrCommand::CopReq, 0, ecrNumber, 0,
                                 ShortString(openPayload));
        Client.SendBlock(block);
        ReceiveReply(block);
        std::uint8_t set, command, third, ecr, code;
        ShortString payload;
        SplitBlock(block, set, command, third, ecr, code, payload, ShortString::Capacity);
        if (code != EcrError::Ok) throw EEcrCommand("COP_REQ error: ", code);
    } catch (...) {
        Client.Disconnect();
        throw;
    }
    EcrNumber = ecrNumber;
}

void TEcrCommands::Transact(TBlock request, ShortString& reply, std::size_t capacity) {
    TBlock answer;
    std::uint8_t set, command, third, ecr, code;
    do {
        Client.SendBlock(request);
        ReceiveReply(answer);
        SplitBlock(answer, set, command, third, ecr, code, reply, capacity);
    } while (IsTransientEcrError(code));
    if (code == EcrError::Ok) return;

    std::string text = EcrErrorText(code);
    if (code == EcrError::EcrReports) {
        std::uint8_t rset, rcommand, rthird, recr, rcode;
        ShortString sent;
        SplitBlock(request, rset, rcommand, rthird, recr, rcode, sent, ShortString::Capacity);
        text += "\r\nSET: " + std::to_string(rset) + " CMD: " + std::to_string(rcommand) +
                " Block to ECR: ";
        text += sent.view();
        text += "\r\nBlock from ECR: ";
        text += reply.view();
    }
    throw EEcrCommand(text, code);
}

void TEcrCommands::ReadData(std::int32_t code, std::int32_t index, ShortString& data,
                            std::size_t capacity) {
    ShortString payload;
    AppendDataFields(payload, code, index);
    Transact(MakeBlock(EcrCommand::SetNumber, EcrCommand::Data, 0, EcrNumber, 0, payload), payload,
             ShortString::Capacity);
    CutField(payload, 1);
    // The reply names the index it answers: a reply sent twice, or one for
    // another request, would otherwise be taken for this one's, and every later
    // reply for the one before.
    const ShortString echoed = CutField(payload, 1);
    char asked[16];
    const std::string_view wanted(asked, static_cast<std::size_t>(std::to_chars(asked, asked + sizeof asked, index).ptr - asked));
    if (echoed.view() != wanted)
        throw Exception("the ECR Server answered the data request for index " + std::string(wanted) +
                        " with a reply for index " + VisibleText(echoed.view()));
    data.Assign(payload.view().substr(0, std::min(capacity, payload.size())));
}

void TEcrCommands::ClearEKL() {
    ShortString scratch;
    Transact(MakeBlock(EcrCommand::SetNumber, EcrCommand::Clear, 0, EcrNumber, 0, ShortString()),
             scratch, ShortString::Capacity);
}

void TEcrCommands::Close() noexcept {
    // Disconnect itself is safe against a second or concurrent call.
    if (Client.Connected()) Client.Disconnect();
}

void TEcrCommands::Cancel() noexcept { Client.Cancel(); }
