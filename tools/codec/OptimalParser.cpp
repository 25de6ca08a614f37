/*
 * Turns a segment of the window into items by a shortest-path search run backwards over the
 * matches found at each position. Parse drives the rest: matches are collected once, then each
 * pass prices them under the current model, and the passes before the last write only to a scratch
 * chunk from which the model is rebuilt. The finder and the model carry over from segment to
 * segment, so history is primed first and each call continues where the one before stopped.
 */
#include "tools/codec/OptimalParser.h"

#include <algorithm>
#include <type_traits>

namespace codec {

namespace {

// The most matches one position can have: one per length.
constexpr int kMatchesPerPosition = MaxMatch - MatchThreshold + 1;
// Matches kept per segment on average per position; a segment that needs more ends early.
constexpr size_t kMatchesPerPositionKept = 8;

}  // namespace

template <class Finder>
OptimalParser<Finder>::OptimalParser(const MethodFormat& format, const LevelParameters& level,
                                     uint32_t segmentLength)
    : format(format), level(level), finder(format.dictBits, MaxDistance(format)) {
    firstMatch.resize(segmentLength + 1);
    cost.resize(segmentLength + 1);
    choice.resize(segmentLength + 1);
    // The extra room for one position's matches means the first position of a segment always fits,
    // so CollectMatches advances by at least one byte when the segment is not empty.
    matches.resize(size_t{segmentLength} * kMatchesPerPositionKept + kMatchesPerPosition);
}

template <class Finder>
uint32_t OptimalParser<Finder>::CollectMatches(const uint8_t* window, uint32_t pos, uint32_t segmentEnd,
                                               uint32_t end) {
    matchCount = 0;
    uint32_t skipUntil = pos;
    uint32_t q = pos;
    for (; q < segmentEnd; ++q) {
        if (matchCount + kMatchesPerPosition > matches.size()) break;
        // Set before any skip below, so a position without matches gets an empty range instead of
        // a stale one.
        firstMatch[q - pos] = static_cast<uint32_t>(matchCount);
        const uint32_t limit = std::min<uint32_t>(MaxMatch, end - q);
        if (limit < MatchThreshold) continue;
        if (q < skipUntil) {
            // Inside a match long enough to be taken whole: enter the position, look no further.
            if constexpr (std::is_same_v<Finder, BinaryTreeFinder>) {
                finder.Insert(window, q, limit, level.searchLimit, level.niceLength);
            } else {
                finder.Insert(window, q, limit);
            }
            continue;
        }
        Match* found = matches.data() + matchCount;
        const int n = finder.FindAll(window, q, limit, level.searchLimit, level.niceLength, found);
        matchCount += static_cast<size_t>(n);
        // The last match found counts as the longest. Near the input's end the limit takes over:
        // with niceLength 64 and 40 bytes left, a match of 40 is enough to skip the searches
        // inside it.
        if (n > 0 && found[n - 1].length >= std::min(level.niceLength, limit)) {
            skipUntil = q + found[n - 1].length;
        }
    }
    firstMatch[q - pos] = static_cast<uint32_t>(matchCount);
    return q;
}

template <class Finder>
void OptimalParser<Finder>::Prime(const uint8_t* window, uint32_t from, uint32_t to, uint32_t end) {
    for (uint32_t q = from; q < to; ++q) {
        const uint32_t limit = std::min<uint32_t>(MaxMatch, end - q);
        if (limit < MatchThreshold) continue;
        if constexpr (std::is_same_v<Finder, BinaryTreeFinder>) {
            finder.Insert(window, q, limit, level.searchLimit, level.niceLength);
        } else {
            finder.Insert(window, q, limit);
        }
    }
}

template <class Finder>
void OptimalParser<Finder>::GreedyStats(const uint8_t* window, uint32_t pos, uint32_t length,
                                        BlockStats& stats) const {
    for (uint32_t i = 0; i < length;) {
        const uint32_t first = firstMatch[i];
        const uint32_t last = firstMatch[i + 1];
        if (first != last) {
            const Match& m = matches[last - 1];
            // Cut at the segment's end; a match left too short by this is counted as a literal.
            const uint32_t len = std::min(m.length, length - i);
            if (len >= MatchThreshold) {
                stats.Add(MatchItem(static_cast<int>(len), m.distance));
                i += len;
                continue;
            }
        }
        stats.Add(LiteralItem(window[pos + i]));
        ++i;
    }
}

template <class Finder>
void OptimalParser<Finder>::ChooseItems(const uint8_t* window, uint32_t pos, uint32_t length) {
    // Costs are filled from the end down, so cost[i + len] is final by the time position i reads
    // it.
    cost[length] = 0;
    for (uint32_t i = length; i-- > 0;) {
        uint32_t best = model.Literal(window[pos + i]) + cost[i + 1];
        uint32_t bestChoice = 1u << 16;
        const uint32_t remaining = length - i;
        uint32_t nextLength = MatchThreshold;
        // Relies on matches in order of rising length: with a match of 5 at distance 100 and one
        // of 9 at distance 3000, lengths up to 5 are priced at 100 and 6 to 9 at 3000.
        for (uint32_t k = firstMatch[i]; k < firstMatch[i + 1] && nextLength <= remaining; ++k) {
            const Match& m = matches[k];
            const uint32_t longest = std::min(m.length, remaining);
            const uint32_t distanceCost = model.Distance(m.distance);
            for (uint32_t len = nextLength; len <= longest; ++len) {
                const uint32_t c = model.Length(len) + distanceCost + cost[i + len];
                if (c < best) {
                    best = c;
                    // The distance has to fit in the low 16 bits, or it would spill into the
                    // length that Emit unpacks.
                    bestChoice = (len << 16) | m.distance;
                }
            }
            nextLength = longest + 1;
        }
        cost[i] = best;
        choice[i] = bestChoice;
    }
}

template <class Finder>
void OptimalParser<Finder>::Emit(const uint8_t* window, uint32_t pos, uint32_t length, Chunk& chunk) const {
    for (uint32_t i = 0; i < length;) {
        const uint32_t len = choice[i] >> 16;
        if (len == 1) {
            chunk.Literal(window[pos + i]);
        } else {
            chunk.Match(len, choice[i] & 0xFFFF);
        }
        i += len;
    }
}

template <class Finder>
uint32_t OptimalParser<Finder>::Parse(const uint8_t* window, uint32_t pos, uint32_t segmentEnd, uint32_t end,
                                      Chunk& chunk) {
    segmentEnd = CollectMatches(window, pos, segmentEnd, end);
    const uint32_t length = segmentEnd - pos;
    // The first segment has no parse before it: it is priced by its greedy parse, and parsed
    // once more priced by its own first parse.
    int passes = level.passes;
    if (!haveModel) {
        BlockStats greedy;
        GreedyStats(window, pos, length, greedy);
        model.FromStats(greedy, format);
        haveModel = true;
        passes = std::max(passes, 2);
    }
    // Runs passes - 1 times: with level.passes at 1, a first segment without a set model gets one
    // trial pass and later segments none.
    for (int pass = 1; pass < passes; ++pass) {
        ChooseItems(window, pos, length);
        trial.Clear();
        Emit(window, pos, length, trial);
        model.FromStats(trial.stats, format);
    }
    ChooseItems(window, pos, length);
    const size_t before = chunk.items.size();
    Emit(window, pos, length, chunk);
    // The next segment is priced by this one's items.
    BlockStats mine;
    for (size_t i = before; i < chunk.items.size(); ++i) mine.Add(chunk.items[i]);
    model.FromStats(mine, format);
    return segmentEnd;
}

// The template bodies live in this file, so a parser over another finder needs its own line here
// to link.
template class OptimalParser<DualHashFinder>;
template class OptimalParser<BinaryTreeFinder>;

}  // namespace codec
