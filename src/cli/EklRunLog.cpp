#include "cli/EklRunLog.h"

#include <nlohmann/json.hpp>

#include "cli/EklExitStatus.h"

std::string EklRunLogLine(const TEklRunRecord& r) {
    // ordered_json: the fields in the order a person reads them.
    nlohmann::ordered_json line;
    line["start"] = IsoLocalTime(r.Start);
    line["end"] = IsoLocalTime(r.End);
    line["command"] = r.Command;
    line["ecr"] = r.Ecr;
    line["server"] = r.Server;
    line["status"] = r.Status;
    line["meaning"] = std::string(EklExit::Meaning(r.Status));
    line["file"] = r.File.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(r.File);
    line["exported"] = r.Exported;
    line["cleared"] = r.Cleared ? nlohmann::ordered_json(*r.Cleared) : nlohmann::ordered_json();
    line["lines"] = r.Lines ? nlohmann::ordered_json(*r.Lines) : nlohmann::ordered_json();
    line["bytes"] = r.Bytes ? nlohmann::ordered_json(*r.Bytes) : nlohmann::ordered_json();
    line["sha256"] = r.Sha256.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(r.Sha256);
    line["messages"] = r.Messages;
    line["version"] = READEKL_VERSION;
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}
