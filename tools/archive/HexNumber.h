// Numbers in messages: stored and computed checksums, extended header types.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace archive {

// value as 0x and at least `digits` upper-case hex digits.
inline std::string Hex(uint64_t value, int digits) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "0x%0*llX", digits, static_cast<unsigned long long>(value));
    return buffer;
}

}  // namespace archive
