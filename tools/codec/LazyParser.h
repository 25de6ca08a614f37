// The parse of the fast levels over hash chains: greedy (the longest match at each position)
// or lazy (a match is put off by one byte when the next position starts a longer one). Short
// matches that reach far back are not taken: their position costs more than the literals.
#pragma once

#include <cstdint>

#include "tools/codec/Chunk.h"
#include "tools/codec/HashChainFinder.h"
#include "tools/codec/Levels.h"
#include "tools/codec/StreamFormat.h"

namespace codec {

class LazyParser {
public:
    LazyParser(const MethodFormat& format, const LevelParameters& level);

    // Parses the window from pos on until segmentEnd is reached (a match may pass it; the
    // window holds bytes up to end); returns where the next segment starts.
    uint32_t Parse(const uint8_t* window, uint32_t pos, uint32_t segmentEnd, uint32_t end, Chunk& chunk);

    // Enters the positions [from, to) of the history before the first segment.
    void Prime(const uint8_t* window, uint32_t from, uint32_t to, uint32_t end);

private:
    Match Find(const uint8_t* window, uint32_t pos, uint32_t end);

    LevelParameters level;
    HashChainFinder finder;
    uint32_t nextInsert = 0;  // positions below it are in the finder
};

}  // namespace codec
