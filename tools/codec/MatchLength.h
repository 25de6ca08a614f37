// A match of the match finders, the extension of a candidate (Coders/LZH/format/MatchLength.h)
// and the hash of the three bytes that start a match.
#pragma once

#include <cstdint>

#include "Coders/LZH/format/MatchLength.h"

namespace codec {

using LZHFormat::CommonLength;

struct Match {
    uint32_t length = 0;
    uint32_t distance = 0;
};

inline uint32_t Hash3(const uint8_t* p, int bits) {
    const uint32_t v = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    return (v * 2654435761u) >> (32 - bits);
}

}  // namespace codec
