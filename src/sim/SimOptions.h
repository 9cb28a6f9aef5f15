#pragma once
// The command line of ecr-server-sim: what it serves, how the journal ends, and
// which faults it injects. Parsed once on the main thread before any other thread
// starts; read-only afterwards, which is why every thread may read it without a
// lock.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "protocol/EcrSrvConstants.h"
#include "sim/SimJournal.h"

// A command line that cannot be served; main answers it with exit status 2.
class ESimUsage : public Exception {
public:
    using Exception::Exception;
};

enum class SimJournalSource { Sample, File, Generated };

// What one data request index does instead of its usual reply.
struct SimFault {
    enum Kind { None, Fail, Stall, Drop, ShortReply } What = None;
    std::uint8_t Code = 0;  // for Fail
};

struct SimOptions {
    std::uint16_t Port = EcrServer::DefaultPort;
    // The registers served: ECR 1 to Ecrs, each with its own journal and SETs.
    std::uint8_t Ecrs = 1;
    // The journal of every register that has none of its own in EcrJournalFiles.
    SimJournalSource Source = SimJournalSource::Sample;
    std::string JournalFile;
    std::map<std::uint8_t, std::string> EcrJournalFiles;  // by ECR number
    std::string JournalEncoding = "utf-8";  // "utf-8" or "cp1251"
    std::uint32_t GenerateCount = 0;
    SimEndMode End = SimEndMode::Marker;

    // Each data or clear request first gets TransientCount replies with
    // TransientCode (10, 17 or 21); 0 replies when off.
    std::uint8_t TransientCode = 0;
    std::uint32_t TransientCount = 0;
    std::map<std::uint32_t, SimFault> Faults;  // by data request index
    SimFault ClearFault;                       // for every clear request
    std::map<std::uint32_t, std::uint32_t> Grow;  // lines added after data request INDEX
    // The one connection (as --log numbers them, from 1) that the faults above
    // apply to; 0: every connection. --grow and --deny-set apply to all.
    std::uint32_t FaultConnection = 0;
    bool DenySet = false;
    std::uint32_t DelayMs = 0;
    bool Log = false;

    bool Help = false;
    bool Version = false;

    // The fault for data request index, None when it has none. No allocation.
    SimFault FaultAt(std::uint32_t index) const;
    // The lines to add after data request index has been answered; 0 for none.
    std::uint32_t GrowAt(std::uint32_t index) const;
};

// Throws ESimUsage with a message that names the offending option.
SimOptions ParseSimOptions(const std::vector<std::string>& arguments);

std::string SimHelpText();
std::string SimVersionText();
