#pragma once
// Bytes in wire form for tests that check what reached a peer: a helper to spell
// them as numbers, and the client's requests for ECR 1 (length byte, the 5-byte
// header, the payload).

#include <initializer_list>
#include <string>

// The bytes, each given as a number 0-255.
inline std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

inline const std::string CopReqOnWire = Bytes({5, 5, 1, 0, 1, 0});
inline const std::string ClearRequestOnWire = Bytes({5, 5, 11, 0, 1, 0});

// The data request for journal line index.
inline std::string DataRequestOnWire(int index) {
    const std::string payload = "35;" + std::to_string(index) + ";";
    return Bytes({static_cast<int>(5 + payload.size()), 5, 4, 0, 1, 0}) + payload;
}
