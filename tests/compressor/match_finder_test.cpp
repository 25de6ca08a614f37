// Missed, false or out-of-range matches of the dictionary: the window is walked position by
// position through the engine's own window routines, and the match found at each position is
// compared with a brute-force search over the strings the dictionary holds. Inputs are chosen
// to build deep trees (few letters), to collide in the shared child chains (all byte values),
// to replace identical 256-byte strings (long runs) and to cross several window shifts.
#include <gtest/gtest.h>

#include "EngineDriver.h"
#include "tests/support/EngineProbe.h"

namespace compressor_test {
namespace {

constexpr int32_t Dict = LZHEngine::EncoderDictSize;

int32_t CommonPrefix(const uint8_t* a, const uint8_t* b) {
    int32_t n = 0;
    while (n < LZHFormat::MaxMatch && a[n] == b[n]) ++n;
    return n;
}

// The match the dictionary found at the engine's current position, against a brute-force
// search over the strings it holds: the last min(DictSize - 1, inserted) positions.
testing::AssertionResult CheckPosition(const LZHEncoderState& e, size_t inserted) {
    const int32_t pos = e.curPos;
    const uint8_t* here = e.window + pos;
    const int32_t reach = static_cast<int32_t>(std::min<size_t>(Dict - 1, inserted));
    int32_t best = 0;
    for (int32_t d = 1; d <= reach && best < LZHFormat::MaxMatch; ++d) {
        // Candidates shorter than 2 bytes do not change the verdict below.
        if (here[-d] == here[0] && here[1 - d] == here[1]) best = std::max(best, CommonPrefix(here, here - d));
    }
    if (e.matchLen < 2) {
        if (e.matchLen != 1) return testing::AssertionFailure() << "matchLen " << e.matchLen;
        if (best > 1) return testing::AssertionFailure() << "missed a match of " << best;
        return testing::AssertionSuccess();
    }
    const int32_t distance = pos - e.matchPos;
    if (distance < 1 || distance > reach) {
        return testing::AssertionFailure() << "distance " << distance << " outside 1.." << reach;
    }
    if (CommonPrefix(here, e.window + e.matchPos) < e.matchLen) {
        return testing::AssertionFailure() << "false match of " << e.matchLen << " at distance " << distance;
    }
    if (e.matchLen != best) {
        return testing::AssertionFailure() << "match of " << e.matchLen << ", longest is " << best;
    }
    return testing::AssertionSuccess();
}

// Walks the whole input the way the compression loop does (minus the items) and checks the
// match at every position that `check` selects. Returns the number of positions checked.
size_t WalkAndCheck(const Bytes& input, const BlockSizes& sizes, const std::function<bool(int32_t, size_t)>& check) {
    LZHCoderFrozen e;
    const LZHEngineProbe probe(e);
    LZHEncoderState& state = probe.Encoder();
    CoderBufferInfo info{};
    EXPECT_EQ(e.InitCompress(&info, 0), ResultOk);

    size_t offset = 0;
    size_t blockIndex = 0;
    auto feed = [&] {
        probe.ReleaseBlock();
        if (offset < input.size()) {
            const size_t size = std::min(sizes(blockIndex++), input.size() - offset);
            EXPECT_EQ(e.PrepareCompressBuffer(input.data() + offset, static_cast<uint32_t>(size)), ResultOk);
            offset += size;
        } else {
            e.PrepareCompressBuffer(nullptr, 0);
            e.FlushCompressBuffer();
        }
    };

    feed();
    while (!probe.FirstFill()) feed();

    size_t inserted = 1;  // positions whose strings are in the dictionary
    size_t checked = 0;
    while (state.lookahead > 0) {
        while (probe.AdvanceWindow() != 0) feed();
        if (check(state.curPos, inserted)) {
            ++checked;
            const testing::AssertionResult verdict = CheckPosition(state, inserted);
            if (!verdict) {
                ADD_FAILURE() << verdict.message() << " (input offset " << inserted << ")";
                break;
            }
        }
        ++inserted;
        if (state.matchLen > state.lookahead) state.matchLen = state.lookahead;
    }
    EXPECT_EQ(inserted, input.size() + 1);  // one position past the end is walked too
    e.FinalCompress();
    return checked;
}

Bytes RunsAndNoise(size_t size, uint32_t seed) {
    const Bytes noise = RandomBytes(size, seed);
    Bytes out;
    size_t i = 0;
    while (out.size() < size) {
        const size_t run = 1 + (noise[i % size] * 7u + noise[(i + 1) % size]) % 600;
        out.insert(out.end(), run, static_cast<uint8_t>(noise[(i + 2) % size] & 3));
        for (int k = 0; k < 5; ++k) out.push_back(noise[(i + 3 + k) % size]);
        i += 8;
    }
    out.resize(size);
    return out;
}

Bytes Periodic(size_t size, size_t period) {
    const Bytes unit = RandomBytes(period, static_cast<uint32_t>(period), 3);
    Bytes out(size);
    for (size_t i = 0; i < size; ++i) out[i] = unit[i % period];
    return out;
}

struct WalkCase {
    const char* name;
    Bytes input;
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class MissedOrFalseMatches : public testing::TestWithParam<WalkCase> {};

// Blocks of changing sizes, empty ones included, so that refills and shifts fall at many
// different points.
size_t MixedBlockSize(size_t index) {
    static constexpr size_t kSizes[] = {16384, 1, 5000, 16384, 0, 333, 16383, 7, 12000, 16384};
    return kSizes[index % std::size(kSizes)];
}

TEST_P(MissedOrFalseMatches, EveryCheckedPositionGetsTheLongestMatch) {
    const Bytes& input = GetParam().input;
    if (input.empty()) GTEST_SKIP() << "corpus file not found in " << LZH_CORPUS_DIR;
    // Every position around the window shifts, and a sample elsewhere.
    auto check = [](int32_t pos, size_t inserted) {
        return inserted % 11 == 0 || pos < Dict + 200 || pos > 2 * Dict - 200;
    };
    EXPECT_GT(WalkAndCheck(input, MixedBlockSize, check), input.size() / 12);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, MissedOrFalseMatches,
    testing::Values(WalkCase{"TwoLetters", RandomBytes(40000, 1, 2)},
                    WalkCase{"FourLetters", RandomBytes(40000, 2, 4)},
                    WalkCase{"AllByteValues", RandomBytes(40000, 3)},
                    WalkCase{"RunsAndNoise", RunsAndNoise(40000, 4)},
                    WalkCase{"Period255", Periodic(40000, 255)},
                    WalkCase{"Period256", Periodic(40000, 256)},
                    WalkCase{"Period257", Periodic(40000, 257)},
                    WalkCase{"Text", CorpusFile("alice29.txt", 40000)},
                    WalkCase{"Binary", CorpusFile("kppkn.gtb", 40000)}),
    [](const testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace compressor_test
