// What each compression level does: the match finder, how far it searches, and the parse.
#pragma once

#include <cstdint>

namespace codec {

inline constexpr int kFastestLevel = 1;
inline constexpr int kBestLevel = 9;
inline constexpr int kDefaultLevel = 5;

enum class Parse {
    Greedy,   // the longest match at each position
    Lazy,     // a match is put off by one byte when the next position has a longer one
    Optimal,  // the cheapest sequence of items under cost estimates, over a whole segment
};

struct LevelParameters {
    Parse parse;
    bool binaryTree;         // binary-tree match finder instead of hash chains
    int searchLimit;         // hash-chain links or tree depth per position
    uint32_t niceLength;     // a match this long ends the search
    uint32_t lazyLimit;      // lazy parse: a match this long is taken at once
    bool insertLongMatches;  // greedy parse: enter the positions inside long matches too
    int passes;              // optimal parse: parses per segment, each priced by the last
    int pieceParses;         // optimal parse: parses of the whole piece, each segment of the
                             // later ones priced by the block the one before put it in
};

// level is clamped to 1..9.
LevelParameters ParametersOf(int level);

}  // namespace codec
