// Drives the decompressor engine directly through a whole run, the way a host does, with the
// compressed input cut into pieces of any size: every piece but the last is handed over as if
// it were a full block (the engine is told no end has come yet), so a suspension can be forced
// at every byte of the stream.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Coders/LZH/engine/LZHCoderFrozen.h"
#include "tests/support/EngineProbe.h"

namespace decoder_test {

struct RunResult {
    std::vector<uint8_t> output;   // every delivered byte, in order
    CoderResult result = 0;        // the result that ended the run
    bool hung = false;             // the run did not end within a generous number of calls
    std::vector<uint32_t> pieces;  // the produced count of every ResultOk
};

// The cut points of a stream: the ends of its pieces, the last one at stream.size().
using Cuts = std::vector<size_t>;

inline Cuts PiecesOf(size_t streamSize, size_t pieceSize) {
    Cuts cuts;
    for (size_t end = pieceSize; end < streamSize; end += pieceSize) cuts.push_back(end);
    cuts.push_back(streamSize);
    return cuts;
}

// Protocol blocks: windowSize bytes each, the last shorter (empty when the size is a multiple).
inline Cuts ProtocolBlocks(size_t streamSize, int method) {
    const size_t block = static_cast<size_t>(LZHEngine::WindowSizeOf(static_cast<uint32_t>(method)));
    Cuts cuts;
    for (size_t end = block; end <= streamSize; end += block) cuts.push_back(end);
    cuts.push_back(streamSize);
    return cuts;
}

// Runs the engine over the pieces; the engine can be inspected afterwards.
inline RunResult RunEngine(LZHCoderFrozen& engine, int method, uint64_t expectedSize,
                           const std::vector<uint8_t>& stream, const Cuts& cuts) {
    RunResult run;
    CoderBufferInfo info{};
    info.outputSize64Low = static_cast<uint32_t>(expectedSize);
    info.outputSize64High = static_cast<uint32_t>(expectedSize >> 32);
    if (engine.InitUncompress(&info, static_cast<uint32_t>(method)) != ResultOk) {
        run.result = ResultNoEngine;
        return run;
    }
    std::vector<uint8_t> out(info.outputBufferSize);
    const uint32_t window = info.inputBlockSize;

    size_t next = 0;  // index into cuts of the piece to hand over next
    size_t from = 0;
    auto handOver = [&] {
        const size_t to = cuts[next];
        const bool last = next + 1 == cuts.size();
        engine.PrepareUncompressBuffer(stream.data() + from, static_cast<uint32_t>(to - from));
        // A short piece that is not the last stands for a full block.
        if (!last && to - from < window) LZHEngineProbe(engine).Decoder().lastBlockHandedOver = 0;
        from = to;
        ++next;
    };
    handOver();
    const size_t limit = stream.size() * 4 + expectedSize / 1000 + 1000;
    for (size_t call = 0; call < limit; ++call) {
        uint32_t produced = 0;
        run.result = engine.UncompressBuffer(out.data(), static_cast<uint32_t>(out.size()), &produced);
        run.output.insert(run.output.end(), out.begin(), out.begin() + produced);
        if (run.result == ResultOk) {
            run.pieces.push_back(produced);
            continue;
        }
        if (run.result != ResultInputConsumed) return run;
        if (next == cuts.size()) return run;  // all input given: this is the end
        handOver();
    }
    run.hung = true;
    return run;
}

inline RunResult RunPieces(int method, uint64_t expectedSize, const std::vector<uint8_t>& stream, const Cuts& cuts) {
    LZHCoderFrozen engine;
    return RunEngine(engine, method, expectedSize, stream, cuts);
}

// The whole stream in protocol blocks (long runs take the fast path).
inline RunResult RunWhole(int method, uint64_t expectedSize, const std::vector<uint8_t>& stream) {
    return RunPieces(method, expectedSize, stream, ProtocolBlocks(stream.size(), method));
}

// One byte at a time: every field of the stream is split (only the resumable path runs).
inline RunResult RunBytewise(int method, uint64_t expectedSize, const std::vector<uint8_t>& stream) {
    return RunPieces(method, expectedSize, stream, PiecesOf(stream.size(), 1));
}

}  // namespace decoder_test
