#include "tools/codec/StreamEncoder.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <type_traits>
#include <variant>
#include <vector>

#include "tools/codec/BinaryTreeFinder.h"
#include "tools/codec/BlockPlanner.h"
#include "tools/codec/Chunk.h"
#include "tools/codec/DualHashFinder.h"
#include "tools/codec/LazyParser.h"
#include "tools/codec/Levels.h"
#include "tools/codec/OptimalParser.h"

namespace codec {

namespace {

// Positions parsed as one segment: the optimal parse's horizon and the grain of the blocks.
constexpr uint32_t kSegmentLength = 8 * 1024;
static_assert(kSegmentLength <= MaxBlockItems, "a chunk always fits in a block");
// Readable bytes beyond a piece's data, for the eight-byte compares of the match finders.
constexpr uint32_t kSlack = 8;

using AnyParser = std::variant<LazyParser, OptimalParser<DualHashFinder>, OptimalParser<BinaryTreeFinder>>;

std::unique_ptr<AnyParser> MakeParser(const MethodFormat& format, const LevelParameters& level) {
    if (level.parse != Parse::Optimal) {
        return std::make_unique<AnyParser>(std::in_place_index<0>, format, level);
    }
    if (!level.binaryTree) {
        return std::make_unique<AnyParser>(std::in_place_index<1>, format, level, kSegmentLength);
    }
    return std::make_unique<AnyParser>(std::in_place_index<2>, format, level, kSegmentLength);
}

// A piece: up to a window of history, then the bytes to compress.
struct Piece {
    std::vector<uint8_t> bytes;  // history and data, then kSlack zero bytes
    uint32_t history = 0;
    uint32_t end = 0;  // history + data
};

// What a piece compresses to: whole blocks as bits, and its last block, which is written when
// the pieces are joined (the stream's very last block may need its tables lengthened, and only
// the join knows where in a byte it starts).
struct PieceOutput {
    std::vector<uint8_t> bytes;
    uint64_t bits = 0;
    std::vector<Item> lastItems;
    BlockStats lastStats;
};

// Parses the piece segment by segment, one chunk each. With models, a segment is priced by
// the statistics of the block its first position fell in when the piece was parsed before
// (blockEnds: where each of those blocks ends in the input).
void ParsePiece(const MethodFormat& format, const LevelParameters& level, const Piece& piece,
                const std::vector<BlockStats>* models, const std::vector<uint32_t>& blockEnds,
                std::vector<Chunk>& chunks, std::vector<uint32_t>& chunkEnds) {
    std::unique_ptr<AnyParser> parser = MakeParser(format, level);
    const uint8_t* window = piece.bytes.data();
    std::visit([&](auto& p) { p.Prime(window, 0, piece.history, piece.end); }, *parser);
    chunks.clear();
    chunkEnds.clear();
    size_t block = 0;
    for (uint32_t pos = piece.history; pos < piece.end;) {
        const uint32_t segmentEnd = std::min(piece.end, pos + kSegmentLength);
        if (models != nullptr) {
            while (blockEnds[block] <= pos) ++block;
            std::visit(
                [&](auto& p) {
                    if constexpr (!std::is_same_v<std::decay_t<decltype(p)>, LazyParser>) p.SetModel((*models)[block]);
                },
                *parser);
        }
        chunks.emplace_back();
        pos = std::visit([&](auto& p) { return p.Parse(window, pos, segmentEnd, piece.end, chunks.back()); }, *parser);
        chunkEnds.push_back(pos);
    }
}

PieceOutput EncodePiece(const MethodFormat& format, const LevelParameters& level, const Piece& piece) {
    std::vector<Chunk> chunks;
    std::vector<uint32_t> chunkEnds;  // where each chunk's input ends
    ParsePiece(format, level, piece, nullptr, {}, chunks, chunkEnds);
    std::vector<uint32_t> blocks = PlanBlocks(chunks, format);  // each block's end, in chunks
    std::vector<BlockStats> models;
    std::vector<uint32_t> blockEnds;  // the same in input positions
    for (int round = 1; round < level.pieceParses; ++round) {
        // Parse again, each segment priced by the block the last parse put it in.
        models.assign(blocks.size(), BlockStats{});
        blockEnds.clear();
        uint32_t first = 0;
        for (size_t b = 0; b < blocks.size(); ++b) {
            for (uint32_t c = first; c < blocks[b]; ++c) models[b].Add(chunks[c].stats);
            blockEnds.push_back(chunkEnds[blocks[b] - 1]);
            first = blocks[b];
        }
        ParsePiece(format, level, piece, &models, blockEnds, chunks, chunkEnds);
        blocks = PlanBlocks(chunks, format);
    }

    PieceOutput output;
    BitWriter bits;
    BlockCode code;
    std::vector<Item> items;
    uint32_t first = 0;
    for (size_t b = 0; b < blocks.size(); ++b) {
        items.clear();
        BlockStats stats;
        for (uint32_t c = first; c < blocks[b]; ++c) {
            items.insert(items.end(), chunks[c].items.begin(), chunks[c].items.end());
            stats.Add(chunks[c].stats);
        }
        first = blocks[b];
        if (b + 1 == blocks.size()) {
            output.lastItems = std::move(items);
            output.lastStats = stats;
            break;
        }
        BuildBlockCode(stats, format, code);
        WriteBlock(bits, items.data(), static_cast<uint32_t>(items.size()), code, format);
    }
    output.bits = bits.TotalBits();
    bits.PadToByte();
    output.bytes = bits.Bytes();
    return output;
}

}  // namespace

EncodeOutcome EncodeStream(Method method, int levelNumber, const host::ByteReader& source, const host::ByteWriter& sink,
                           unsigned threads) {
    const MethodFormat format = FormatOf(method);
    const LevelParameters level = ParametersOf(levelNumber);
    const uint32_t windowSize = format.DictSize();
    EncodeOutcome outcome;

    BitWriter out;
    BlockCode code;
    bool wroteBlock = false;
    // Joins a piece's bits and writes its last block.
    const auto join = [&](PieceOutput& piece, bool last) {
        out.AppendBits(piece.bytes.data(), piece.bits);
        if (piece.bits != 0) wroteBlock = true;
        if (!piece.lastItems.empty() || (last && !wroteBlock)) {
            BuildBlockCode(piece.lastStats, format, code);
            if (last) LengthenEndingBlock(out, piece.lastStats, code, format);
            WriteBlock(out, piece.lastItems.data(), static_cast<uint32_t>(piece.lastItems.size()), code, format);
            wroteBlock = true;
        }
        if (last) out.PadToByte();
    };
    const auto drain = [&]() {
        if (out.Bytes().empty()) return true;
        if (!sink(out.Bytes().data(), out.Bytes().size())) {
            outcome.sinkStopped = true;
            return false;
        }
        outcome.bytesOut += out.Bytes().size();
        out.Drain();
        return true;
    };

    std::deque<std::future<PieceOutput>> working;
    const size_t inFlight = std::max(1u, threads);
    std::vector<uint8_t> previous;  // the data of the piece before, for the next one's history
    bool ended = false;
    bool failed = false;
    PieceOutput pendingLast;  // sequential runs keep the piece here until the next one is read
    bool havePending = false;

    while (!ended && !failed) {
        auto piece = std::make_shared<Piece>();
        piece->history = static_cast<uint32_t>(std::min<size_t>(windowSize, previous.size()));
        piece->bytes.resize(piece->history + kPieceSize + kSlack, 0);
        if (piece->history != 0) {
            std::memcpy(piece->bytes.data(), previous.data() + previous.size() - piece->history, piece->history);
        }
        size_t got = 0;
        if (host::ReadFull(source, piece->bytes.data() + piece->history, kPieceSize, got, ended) != host::ReadResult::Ok) {
            outcome.readFailed = true;
            failed = true;
            break;
        }
        outcome.bytesIn += got;
        piece->end = piece->history + static_cast<uint32_t>(got);
        previous.assign(piece->bytes.begin() + piece->history, piece->bytes.begin() + piece->end);
        if (got == 0) break;

        if (inFlight == 1) {
            // One thread: the piece before is joined once this one shows it was not the last.
            if (havePending) {
                join(pendingLast, false);
                if (!drain()) return outcome;
            }
            pendingLast = EncodePiece(format, level, *piece);
            havePending = true;
            continue;
        }
        while (working.size() >= inFlight) {
            PieceOutput done = working.front().get();
            working.pop_front();
            join(done, false);
            if (!drain()) failed = true;
        }
        if (failed) break;
        // Where no thread can be started, the piece is compressed when its turn comes.
        working.push_back(std::async(std::launch::async | std::launch::deferred,
                                     [format, level, piece] { return EncodePiece(format, level, *piece); }));
    }
    // Finish what is in work (also after a failure: the threads use the pieces until they end).
    std::vector<PieceOutput> rest;
    for (auto& future : working) rest.push_back(future.get());
    if (failed) return outcome;
    if (havePending) rest.push_back(std::move(pendingLast));
    if (rest.empty()) rest.emplace_back();  // an empty input: one empty block
    for (size_t i = 0; i < rest.size(); ++i) {
        join(rest[i], i + 1 == rest.size());
        if (!drain()) return outcome;
    }
    outcome.ok = true;
    return outcome;
}

}  // namespace codec
