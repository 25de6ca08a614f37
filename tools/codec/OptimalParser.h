// The parse of the strong levels. For a segment of the input it first collects the matches of
// every position (each length with the nearest distance the finder saw), then chooses, from the
// segment's end backwards, the cheapest item at each position under a cost model: literal, or
// a match of any length up to the longest found. The model comes from the statistics of the
// previous segment's parse, or from those its caller sets (the block a segment fell in when
// the piece was parsed before); with several passes each pass is priced by the one before.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/codec/BinaryTreeFinder.h"
#include "tools/codec/Chunk.h"
#include "tools/codec/CostModel.h"
#include "tools/codec/DualHashFinder.h"
#include "tools/codec/Levels.h"
#include "tools/codec/StreamFormat.h"

namespace codec {

template <class Finder>
class OptimalParser {
public:
    OptimalParser(const MethodFormat& format, const LevelParameters& level, uint32_t segmentLength);

    // Parses [pos, segmentEnd) of the window (which holds bytes up to end); no match passes
    // segmentEnd. Returns where the parse stopped: segmentEnd, or earlier when the segment's
    // matches filled the match buffer.
    uint32_t Parse(const uint8_t* window, uint32_t pos, uint32_t segmentEnd, uint32_t end, Chunk& chunk);

    // Enters the positions [from, to) of the history before the first segment.
    void Prime(const uint8_t* window, uint32_t from, uint32_t to, uint32_t end);

    // Prices the next segment by stats instead of the segment before it.
    void SetModel(const BlockStats& stats) {
        model.FromStats(stats, format);
        haveModel = true;
    }

private:
    uint32_t CollectMatches(const uint8_t* window, uint32_t pos, uint32_t segmentEnd, uint32_t end);
    void GreedyStats(const uint8_t* window, uint32_t pos, uint32_t length, BlockStats& stats) const;
    void ChooseItems(const uint8_t* window, uint32_t pos, uint32_t length);
    void Emit(const uint8_t* window, uint32_t pos, uint32_t length, Chunk& chunk) const;

    MethodFormat format;
    LevelParameters level;
    Finder finder;
    CostModel model;
    bool haveModel = false;
    // Per position of the segment: its first match in matches; one more entry ends the list.
    std::vector<uint32_t> firstMatch;
    std::vector<Match> matches;  // a fixed buffer: matchCount entries are in use
    size_t matchCount = 0;
    Chunk trial;                 // the items of a pass that only prices the next one
    std::vector<uint32_t> cost;    // bits from a position to the segment's end
    std::vector<uint32_t> choice;  // the item chosen there: length << 16 | distance (length 1: literal)
};

extern template class OptimalParser<DualHashFinder>;
extern template class OptimalParser<BinaryTreeFinder>;

}  // namespace codec
