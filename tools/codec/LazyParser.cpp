#include "tools/codec/LazyParser.h"

#include <algorithm>

namespace codec {

namespace {

// A match of three or four bytes with a distance of more than these many bits costs more
// than its bytes as literals in typical data.
constexpr int kFarBitsForThree = 11;
constexpr int kFarBitsForFour = 14;

bool WorthTaking(const Match& m) {
    if (m.length < MatchThreshold) return false;
    const int bits = PositionCode(m.distance - 1);
    if (m.length == 3) return bits <= kFarBitsForThree;
    if (m.length == 4) return bits <= kFarBitsForFour;
    return true;
}

}  // namespace

LazyParser::LazyParser(const MethodFormat& format, const LevelParameters& level)
    : level(level), finder(format.dictBits, MaxDistance(format)) {}

Match LazyParser::Find(const uint8_t* window, uint32_t pos, uint32_t end) {
    const uint32_t limit = std::min<uint32_t>(MaxMatch, end - pos);
    if (limit < MatchThreshold) return {};
    for (; nextInsert < pos; ++nextInsert) {
        if (end - nextInsert >= MatchThreshold) finder.Insert(window, nextInsert);
    }
    nextInsert = pos + 1;
    Match m = finder.FindLongest(window, pos, limit, level.searchLimit, level.niceLength);
    if (!WorthTaking(m)) m = {};
    return m;
}

uint32_t LazyParser::Parse(const uint8_t* window, uint32_t pos, uint32_t segmentEnd, uint32_t end,
                           Chunk& chunk) {
    while (pos < segmentEnd) {
        Match m = Find(window, pos, end);
        if (m.length == 0) {
            chunk.Literal(window[pos++]);
            continue;
        }
        if (level.parse == Parse::Lazy) {
            while (m.length < level.lazyLimit && pos + 1 < end) {
                const Match next = Find(window, pos + 1, end);
                if (next.length <= m.length) break;
                chunk.Literal(window[pos++]);
                m = next;
            }
        }
        chunk.Match(m.length, m.distance);
        pos += m.length;
        // The positions inside a long match are left out of the fastest level's chains.
        if (!level.insertLongMatches && m.length > level.niceLength) nextInsert = std::max(nextInsert, pos);
    }
    return pos;
}

void LazyParser::Prime(const uint8_t* window, uint32_t from, uint32_t to, uint32_t end) {
    for (uint32_t q = from; q < to; ++q) {
        if (end - q >= MatchThreshold) finder.Insert(window, q);
    }
    nextInsert = to;
}

}  // namespace codec
