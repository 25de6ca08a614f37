#include "tools/codec/StreamEncoder.h"

#include <memory>
#include <variant>

#include "tools/codec/BinaryTreeFinder.h"
#include "tools/codec/BlockSplitter.h"
#include "tools/codec/Chunk.h"
#include "tools/codec/HashChainFinder.h"
#include "tools/codec/LazyParser.h"
#include "tools/codec/Levels.h"
#include "tools/codec/OptimalParser.h"

namespace codec {

namespace {

// Positions parsed as one piece: the optimal parse's horizon and the block splitter's grain.
constexpr uint32_t kSegmentLength = 16 * 1024;
// Bytes past a segment's end that its matches may read.
constexpr uint32_t kSegmentAhead = kSegmentLength + kMaxMatch;
// Room in front of the history: the buffer slides once per few segments.
constexpr uint32_t kLookahead = 4 * kSegmentAhead;
// Output is handed to the sink in pieces of about this size.
constexpr size_t kOutputPiece = 64 * 1024;

using AnyParser = std::variant<LazyParser, OptimalParser<HashChainFinder>, OptimalParser<BinaryTreeFinder>>;

std::unique_ptr<AnyParser> MakeParser(const MethodFormat& format, const LevelParameters& level) {
    if (level.parse != Parse::Optimal) {
        return std::make_unique<AnyParser>(std::in_place_index<0>, format, level);
    }
    if (!level.binaryTree) {
        return std::make_unique<AnyParser>(std::in_place_index<1>, format, level, kSegmentLength);
    }
    return std::make_unique<AnyParser>(std::in_place_index<2>, format, level, kSegmentLength);
}

}  // namespace

EncodeOutcome EncodeStream(Method method, int levelNumber, const Source& source, const Sink& sink) {
    const MethodFormat format = FormatOf(method);
    const LevelParameters level = ParametersOf(levelNumber);
    EncodeOutcome outcome;

    InputWindow window(format.WindowSize(), kLookahead);
    std::unique_ptr<AnyParser> parser = MakeParser(format, level);
    BitWriter bits;
    BlockSplitter splitter(format, bits);
    Chunk chunk;
    chunk.items.reserve(kSegmentLength);

    const auto drain = [&](size_t atLeast) {
        if (bits.Bytes().size() < atLeast || bits.Bytes().empty()) return true;
        if (!sink(bits.Bytes().data(), bits.Bytes().size())) {
            outcome.sinkStopped = true;
            return false;
        }
        outcome.bytesOut += bits.Bytes().size();
        bits.Drain();
        return true;
    };

    uint32_t pos = 0;
    for (;;) {
        uint32_t shift = 0;
        if (!window.Prepare(pos, kSegmentAhead, source, shift)) {
            outcome.readFailed = true;
            outcome.bytesIn = window.BytesRead();
            return outcome;
        }
        if (shift != 0) std::visit([shift](auto& p) { p.Rebase(shift); }, *parser);
        const uint32_t end = window.End();
        if (pos >= end) break;
        const uint32_t segmentEnd = std::min(end, pos + kSegmentLength);
        chunk.Clear();
        pos = std::visit([&](auto& p) { return p.Parse(window.Data(), pos, segmentEnd, end, chunk); }, *parser);
        splitter.AddChunk(chunk.items.data(), static_cast<uint32_t>(chunk.items.size()), chunk.stats);
        if (!drain(kOutputPiece)) {
            outcome.bytesIn = window.BytesRead();
            return outcome;
        }
    }
    splitter.Finish();
    outcome.bytesIn = window.BytesRead();
    if (!drain(1)) return outcome;
    outcome.ok = true;
    return outcome;
}

}  // namespace codec
