// The run coding of a block's symbol lengths: each length L is the length-code symbol L + 2;
// zero lengths go as symbol 0 one at a time, as symbol 1 with a 4-bit count for runs of 3 to 18,
// and as symbol 2 with a 9-bit count for runs of 20 or more. A run of 19 is one zero alone and
// a run of 18. The writers and the counters of the length code's frequencies all take their
// code words from here, so every symbol written has a code.
#pragma once

#include <cstdint>

#include "Coders/LZH/format/StreamFormat.h"

namespace LZHFormat {

// The code words of one stretch of the lengths: first `singleZeros` times symbol 0, then, unless
// it is NoRunSymbol, `symbol` with `extraValue` in `extraWidth` bits after it.
struct LengthRun {
    int singleZeros;
    int symbol;
    int extraWidth;
    uint32_t extraValue;
};
inline constexpr int NoRunSymbol = -1;

// The code words of a run of `run` zero lengths (the whole run, 1 or more).
constexpr LengthRun ZeroRunCode(int run) {
    if (run < ShortRunMin) return {run, NoRunSymbol, 0, 0};
    if (run <= ShortRunMax) return {0, ShortZeroRunSymbol, ShortRunWidth, static_cast<uint32_t>(run - ShortRunMin)};
    if (run == ShortRunMax + 1) {
        return {1, ShortZeroRunSymbol, ShortRunWidth, static_cast<uint32_t>(ShortRunMax - ShortRunMin)};
    }
    return {0, LongZeroRunSymbol, LongRunWidth, static_cast<uint32_t>(run - LongRunMin)};
}

// The code word of a non-zero length.
constexpr int LengthSymbol(int length) { return length + LengthSymbolOffset; }

// The number of zero lengths from lengths[at] on, below count.
template <class Length>
constexpr int ZeroRunAt(const Length* lengths, int at, int count) {
    int end = at;
    while (end < count && lengths[end] == 0) ++end;
    return end - at;
}

// The number of lengths a table stores: trailing zero lengths are dropped.
template <class Length>
constexpr int TrimmedCount(const Length* lengths, int count) {
    while (count > 0 && lengths[count - 1] == 0) --count;
    return count;
}

// Calls emit(symbol, extraWidth, extraValue) for each code word of lengths[0..count), in order.
template <class Length, class Emit>
constexpr void ForEachLengthCode(const Length* lengths, int count, Emit&& emit) {
    int i = 0;
    while (i < count) {
        const int length = lengths[i];
        if (length != 0) {
            emit(LengthSymbol(length), 0, 0u);
            ++i;
            continue;
        }
        const int run = ZeroRunAt(lengths, i, count);
        i += run;
        const LengthRun code = ZeroRunCode(run);
        for (int k = 0; k < code.singleZeros; ++k) emit(ZeroLengthSymbol, 0, 0u);
        if (code.symbol != NoRunSymbol) emit(code.symbol, code.extraWidth, code.extraValue);
    }
}

}  // namespace LZHFormat
