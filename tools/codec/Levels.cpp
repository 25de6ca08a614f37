/*
 * Looks up a level's row in a fixed table and returns it by value.
 */
#include "tools/codec/Levels.h"

namespace codec {

LevelParameters ParametersOf(int level) {
    static constexpr LevelParameters kLevels[] = {
        {Parse::Greedy, false, 4, 16, 0, false, 1, 1},
        {Parse::Lazy, false, 8, 32, 16, true, 1, 1},
        {Parse::Lazy, false, 24, 64, 32, true, 1, 1},
        {Parse::Optimal, false, 16, 64, 0, true, 1, 1},
        {Parse::Optimal, false, 32, 256, 0, true, 1, 1},
        {Parse::Optimal, true, 32, 256, 0, true, 1, 1},
        {Parse::Optimal, true, 32, 256, 0, true, 1, 2},
        {Parse::Optimal, true, 64, 256, 0, true, 1, 2},
        {Parse::Optimal, true, 64, 256, 0, true, 1, 3},
    };
    // Out-of-range levels move to the nearest end, 0 to 1 and 12 to 9, which keeps the index below
    // within the nine rows.
    if (level < kFastestLevel) level = kFastestLevel;
    if (level > kBestLevel) level = kBestLevel;
    return kLevels[level - 1];
}

}  // namespace codec
