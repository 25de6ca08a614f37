// Faults caught: the decoder reading input bytes past the end of the block handed over (the
// fast paths load ahead of what they consume, and an input copy far larger than any block
// would hide such a read: the sanitizer build marks the bytes past the block unreadable), and
// writing past the end of an output buffer of exactly one ring (the fast path's match copies
// may only run over into buffer bytes past the ring when the buffer has them).
//
// Every case runs over real streams made by jlha and built streams of every method, in block
// schedules that put the end of a block at other places of the stream, and into a ring-sized
// buffer that ends where an inaccessible page begins.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Coders/LZH/engine/InputPoisoning.h"
#include "EngineHarness.h"
#include "Expectations.h"
#include "JlhaMembers.h"
#include "RandomItems.h"
#include "StreamBuilder.h"

namespace {

using namespace decoder_test;
namespace fs = std::filesystem;

// An output buffer of `size` bytes whose last byte is followed by a page that may not be
// touched: a write or read past it stops the process in every build.
class GuardedBuffer {
public:
    explicit GuardedBuffer(size_t size) {
        const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        mapped = (size + page - 1) / page * page + page;
        void* base = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) return;
        mapping = static_cast<uint8_t*>(base);
        if (::mprotect(mapping + mapped - page, page, PROT_NONE) != 0) return;
        data = mapping + mapped - page - size;
        this->size = static_cast<uint32_t>(size);
    }
    ~GuardedBuffer() {
        if (mapping != nullptr) ::munmap(mapping, mapped);
    }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    OutputBuffer Buffer() const { return OutputBuffer{data, size}; }

private:
    uint8_t* mapping = nullptr;
    size_t mapped = 0;
    uint8_t* data = nullptr;
    uint32_t size = 0;
};

struct Stream {
    std::string name;
    int method = 0;
    std::vector<uint8_t> data;
    std::vector<uint8_t> original;
};

size_t WindowOf(int method) { return static_cast<size_t>(MethodOf(method).windowSize); }

// Pieces of the given lengths in turn until the stream is used up. A piece shorter than the
// window that is not the last stands for a full block (EngineHarness); the input ends with a
// short piece, an empty one where the lengths left none.
Cuts Schedule(size_t streamSize, size_t window, const std::vector<size_t>& lengths, size_t repeatFrom) {
    Cuts cuts;
    size_t end = 0;
    for (size_t k = 0;; ++k) {
        const size_t index = k < lengths.size() ? k : repeatFrom + (k - repeatFrom) % (lengths.size() - repeatFrom);
        if (streamSize - end <= lengths[index]) break;
        end += lengths[index];
        cuts.push_back(end);
    }
    if (streamSize - end >= window) cuts.push_back(streamSize);
    cuts.push_back(streamSize);
    return cuts;
}

struct BlockSchedule {
    const char* name;
    std::function<Cuts(size_t streamSize, size_t window)> cuts;
};

const std::vector<BlockSchedule>& Schedules() {
    static const std::vector<BlockSchedule> schedules{
        {"full blocks", [](size_t n, size_t w) { return Schedule(n, w, {w}, 0); }},
        {"full blocks and one byte", [](size_t n, size_t w) { return Schedule(n, w, {w + 1}, 0); }},
        {"alternating full and one byte more", [](size_t n, size_t w) { return Schedule(n, w, {w, w + 1}, 0); }},
        {"a short block first", [](size_t n, size_t w) { return Schedule(n, w, {37, w}, 1); }},
        {"a short block after one full block", [](size_t n, size_t w) { return Schedule(n, w, {w, 1000, w}, 2); }},
    };
    return schedules;
}

// The buffer a run decodes into: the announced size, or one ring before an inaccessible page.
enum class Buffer { Announced, GuardedRing };

RunResult Decode(const Stream& s, const std::vector<uint8_t>& data, const Cuts& cuts, Buffer kind) {
    LZHCoderFrozen engine;
    if (kind == Buffer::Announced) return RunEngine(engine, s.method, s.original.size(), data, cuts);
    const GuardedBuffer ring(WindowOf(s.method));
    EXPECT_NE(ring.Buffer().data, nullptr) << "no guarded buffer could be mapped";
    return RunEngine(engine, s.method, s.original.size(), data, cuts, ring.Buffer());
}

// A complete code over `count` symbols with the longest lengths it can have: 1, 2, ...,
// count - 1, and count - 1 once more.
std::vector<int> LongestCodeLengths(int count) {
    std::vector<int> lengths;
    for (int k = 1; k < count; ++k) lengths.push_back(k);
    lengths.push_back(count - 1);
    return lengths;
}

// Items that take the most bits the fast path's budget allows: a literal with a 12-bit code
// (the longest a table entry holds), then a match whose symbol and position code have 16-bit
// codes (the longest of the method) and whose position has every extra bit. Between two of its
// bound checks the fast path then moves through the input as far as it ever does.
std::vector<Block> LongestItemBlocks(int method, size_t pairs) {
    const MethodInfo m = MethodOf(method);
    // Lengths 1 .. 15 on literals ('a' at 12), 16 and 16 on two match symbols.
    std::vector<int> symbolLengths(LZHFormat::SymbolCount, 0);
    for (int k = 1; k <= 15; ++k) symbolLengths[static_cast<size_t>(k == 12 ? 'a' : 'a' + k)] = k;
    symbolLengths[256] = 16;  // a match of 3
    symbolLengths[257] = 16;
    const std::vector<int> positionLengths = LongestCodeLengths(m.positionCodes);
    const int position = (1 << (m.positionCodes - 1)) - 1;  // the last code, all its extra bits set
    std::vector<Block> blocks;
    const size_t perBlock = 6000;
    for (size_t done = 0; done < pairs; done += perBlock) {
        Block b;
        for (size_t k = done; k < std::min(pairs, done + perBlock); ++k) {
            b.items.push_back(Literal('a'));
            b.items.push_back(Match(3, position));
        }
        b.symbolLengths = symbolLengths;
        b.positionLengths = positionLengths;
        blocks.push_back(std::move(b));
    }
    return blocks;
}

class BlockEdgeReads : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const fs::path scratch = fs::temp_directory_path() / ("lzh-block-edge-" + std::to_string(::getpid()));
        fs::create_directories(scratch);
        std::ofstream(scratch / "run", std::ios::binary) << std::string(3000, 'r') << "end";
        const fs::path corpus = LZH_CORPUS_DIR;
        const std::vector<fs::path> files{corpus / "alice29.txt", corpus / "fireworks.jpeg", corpus / "kppkn.gtb",
                                          scratch / "run"};
        std::map<std::string, std::vector<uint8_t>> originals;
        for (const fs::path& f : files) originals[f.filename().string()] = ReadFile(f);
        for (int method : {5, 6, 7}) {
            for (Member& m : JlhaMembers(method, files, setupError)) {
                if (m.method == 0) continue;
                streams.push_back(Stream{"jlha lh" + std::to_string(method) + " " + m.name, m.method,
                                          std::move(m.data), originals[m.name]});
            }
        }
        fs::remove_all(scratch);
        if (!LZHInputPoisoning::Active()) {
            std::printf("this build does not mark the bytes past the block: the outputs are compared\n");
        }
        // Built streams: every method, long matches over the whole dictionary, many blocks.
        for (int method = 4; method <= 7; ++method) {
            const std::vector<Block> blocks = RandomBlocks(static_cast<uint32_t>(method) * 7919u, method, 150000, 6000, 3, 200);
            streams.push_back(Stream{"built lh" + std::to_string(method), method, BuildStream(MethodOf(method), blocks),
                                      Expand(blocks)});
            const std::vector<Block> longest = LongestItemBlocks(method, 20000);
            streams.push_back(Stream{"built lh" + std::to_string(method) + ", longest items", method,
                                      BuildStream(MethodOf(method), longest), Expand(longest)});
        }
    }
    static void TearDownTestSuite() { streams.clear(); }

    void SetUp() override {
        ASSERT_EQ(setupError, "");
        ASSERT_EQ(streams.size(), 3u * 4u + 4u * 2u);
    }

    static inline std::string setupError;
    static inline std::vector<Stream> streams;
};

TEST_F(BlockEdgeReads, EveryScheduleDecodesWithinTheBlocksAndTheRing) {
    for (const Stream& s : streams) {
        for (const BlockSchedule& schedule : Schedules()) {
            for (Buffer kind : {Buffer::Announced, Buffer::GuardedRing}) {
                SCOPED_TRACE(s.name + ", " + schedule.name +
                             (kind == Buffer::Announced ? ", announced buffer" : ", ring before a guard page"));
                const RunResult run = Decode(s, s.data, schedule.cuts(s.data.size(), WindowOf(s.method)), kind);
                ExpectRun(run, s.original, ResultInputConsumed);
                if (HasFailure()) return;
            }
        }
    }
}

// The input ends 1 to 257 bytes early: the last block ends inside the last items, where the
// fast paths' look-ahead meets the end of the input. The run fails, or, where only bits the
// decoder reads as zeros were cut, delivers the original; it never reads past the block.
TEST_F(BlockEdgeReads, AStreamCutShortIsNotReadPastItsEnd) {
    for (const Stream& s : streams) {
        if (s.data.size() < 300) continue;
        for (size_t cut = 1; cut <= 257; ++cut) {
            SCOPED_TRACE(s.name + ", the last " + std::to_string(cut) + " bytes cut");
            const std::vector<uint8_t> shorter(s.data.begin(), s.data.end() - static_cast<long>(cut));
            const Buffer kind = cut % 2 == 0 ? Buffer::Announced : Buffer::GuardedRing;
            const RunResult run = Decode(s, shorter, ProtocolBlocks(shorter.size(), s.method), kind);
            ASSERT_FALSE(run.hung);
            EXPECT_LE(run.output.size(), s.original.size());
            if (run.result == ResultInputConsumed) {
                EXPECT_TRUE(run.output == s.original) << Describe(run);
            } else {
                EXPECT_EQ(run.result, ResultCorruptData) << Describe(run);
            }
            if (HasFailure()) return;
        }
    }
}

}  // namespace
