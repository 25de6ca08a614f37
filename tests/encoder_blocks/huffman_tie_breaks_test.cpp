// Faults caught: ties between equal frequencies broken differently (which changes every code
// length and so every output byte), codes longer than 16 bits or not complete, codes that are
// not the canonical ones a decoder rebuilds from the lengths, and state left over from an
// earlier build.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "EncoderHarness.h"

namespace {

using encoder_test::PrintTo;

using encoder_test::EncoderRig;

struct Built {
    int root;
    std::vector<int> lengths;
    std::vector<uint16_t> codes;
};

// Builds a code over the given frequencies in the engine's own symbol arrays, as the block
// writer does.
Built Build(const LZHEngineProbe& probe, const std::vector<uint16_t>& freqs) {
    LZHEncoderState& e = probe.Encoder();
    const int n = static_cast<int>(freqs.size());
    std::copy(freqs.begin(), freqs.end(), e.symbolFreq);
    Built b;
    b.root = probe.BuildHuffmanCode(n, e.symbolFreq, e.symbolLen, e.symbolCode);
    b.lengths.assign(e.symbolLen, e.symbolLen + n);
    b.codes.assign(e.symbolCode, e.symbolCode + n);
    return b;
}

// The canonical codes the decoder derives from the lengths: codes of one length are consecutive
// in symbol order, and first[L + 1] = 2 * (first[L] + count[L]).
std::vector<uint16_t> CanonicalCodes(const std::vector<int>& lengths) {
    int count[18] = {};
    for (int l : lengths) ++count[l];
    uint32_t next[18] = {};
    uint32_t first = 0;
    for (int l = 1; l <= 16; ++l) {
        next[l] = first;
        first = (first + count[l]) << 1;
    }
    std::vector<uint16_t> codes(lengths.size(), 0);
    for (size_t s = 0; s < lengths.size(); ++s) {
        if (lengths[s] > 0) codes[s] = static_cast<uint16_t>(next[lengths[s]]++);
    }
    return codes;
}

uint32_t KraftSum(const std::vector<int>& lengths) {
    uint32_t sum = 0;
    for (int l : lengths) {
        if (l > 0) sum += 1u << (16 - l);
    }
    return sum;
}

std::vector<uint16_t> Bits(std::initializer_list<const char*> patterns) {
    std::vector<uint16_t> codes;
    for (const char* p : patterns) codes.push_back(static_cast<uint16_t>(std::stoul(p, nullptr, 2)));
    return codes;
}

struct TieCase {
    const char* name;
    std::vector<uint16_t> freqs;
    int root;
    std::vector<int> lengths;
    std::vector<uint16_t> codes;  // only the used symbols' codes are compared
};

class HuffmanTieBreaks : public testing::TestWithParam<TieCase> {};

TEST_P(HuffmanTieBreaks, GivesExactlyTheseLengthsAndCodes) {
    const TieCase& c = GetParam();
    EncoderRig rig;
    const Built b = Build(rig.probe, c.freqs);
    EXPECT_EQ(b.root, c.root);
    EXPECT_EQ(b.lengths, c.lengths);
    for (size_t s = 0; s < c.freqs.size(); ++s) {
        if (c.lengths[s] > 0) {
            EXPECT_EQ(b.codes[s], c.codes[s]) << "symbol " << s;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, HuffmanTieBreaks,
    testing::Values(
        TieCase{"TwoSymbolsGetOneBitEachInSymbolOrder", {0, 9, 0, 1, 0}, 5, {0, 1, 0, 1, 0}, {0, 0, 0, 1, 0}},
        TieCase{"FourEqual", {3, 3, 3, 3}, 6, {2, 2, 2, 2}, {0, 1, 2, 3}},
        TieCase{"OneHeavyFourLight", {2, 1, 1, 1, 1}, 8, {2, 3, 2, 2, 3}, Bits({"00", "110", "01", "10", "111"})},
        TieCase{"SixEqual", {1, 1, 1, 1, 1, 1}, 10, {3, 3, 2, 2, 3, 3},
                Bits({"100", "101", "00", "01", "110", "111"})}),
    [](const testing::TestParamInfo<TieCase>& info) { return info.param.name; });

TEST(HuffmanDegenerateAlphabets, NoUsedSymbolGivesZeroAndNoLengths) {
    EncoderRig rig;
    rig.probe.Encoder().symbolCode[0] = 0x5555;
    const Built b = Build(rig.probe, std::vector<uint16_t>(19, 0));
    EXPECT_EQ(b.root, 0);
    EXPECT_EQ(b.lengths, std::vector<int>(19, 0));
    EXPECT_EQ(b.codes[0], 0);
}

TEST(HuffmanDegenerateAlphabets, OneUsedSymbolIsReturnedWithCodeZero) {
    EncoderRig rig;
    std::vector<uint16_t> freqs(15, 0);
    freqs[7] = 40;
    rig.probe.Encoder().symbolCode[7] = 0x5555;
    const Built b = Build(rig.probe, freqs);
    EXPECT_EQ(b.root, 7) << "a single symbol is returned instead of a root";
    EXPECT_EQ(b.lengths, std::vector<int>(15, 0));
    EXPECT_EQ(b.codes[7], 0);
}

// Frequencies 1, 1, 2, 3, 5, ... make a tree 19 levels deep: the code must be cut to 16 bits
// and still be complete.
TEST(HuffmanLengthLimit, FibonacciFrequenciesAreCutToSixteenBits) {
    std::vector<uint16_t> freqs = {1, 1};
    while (freqs.size() < 20) freqs.push_back(static_cast<uint16_t>(freqs[freqs.size() - 1] + freqs[freqs.size() - 2]));
    EncoderRig rig;
    const Built b = Build(rig.probe, freqs);
    EXPECT_EQ(b.root, 20 + 20 - 2);
    EXPECT_EQ(b.lengths, (std::vector<int>{16, 16, 16, 16, 16, 16, 15, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(KraftSum(b.lengths), 65536u);
    EXPECT_EQ(b.codes, CanonicalCodes(b.lengths));
}

// Full symbol alphabets with skewed, flat and random weights: whatever the tree, the code is
// complete, at most 16 bits, canonical, and a more frequent symbol never has a longer code.
TEST(HuffmanLengthLimit, LargeAlphabetsGiveCompleteCanonicalCodes) {
    std::mt19937 random(12345);
    std::vector<std::vector<uint16_t>> alphabets;
    {
        std::vector<uint16_t> skewed(510, 1);  // 502 rare symbols and a steep tail
        uint16_t w = 1;
        for (int s = 502; s < 510; ++s) skewed[s] = w = static_cast<uint16_t>(w * 3);
        alphabets.push_back(skewed);
    }
    alphabets.push_back(std::vector<uint16_t>(510, 57));
    for (int round = 0; round < 6; ++round) {
        std::vector<uint16_t> freqs(510, 0);
        for (auto& f : freqs) f = random() % 3 == 0 ? 0 : static_cast<uint16_t>(1 + random() % (round < 3 ? 5 : 100));
        alphabets.push_back(freqs);
    }
    for (const auto& freqs : alphabets) {
        EncoderRig rig;
        const Built b = Build(rig.probe, freqs);
        ASSERT_GE(b.root, 510);
        EXPECT_EQ(KraftSum(b.lengths), 65536u);
        for (size_t s = 0; s < freqs.size(); ++s) {
            EXPECT_EQ(b.lengths[s] == 0, freqs[s] == 0) << "symbol " << s;
            EXPECT_LE(b.lengths[s], 16);
        }
        const std::vector<uint16_t> canonical = CanonicalCodes(b.lengths);
        for (size_t s = 0; s < freqs.size(); ++s) {
            if (b.lengths[s] > 0) {
                EXPECT_EQ(b.codes[s], canonical[s]) << "symbol " << s;
            }
        }
        for (size_t a = 0; a < freqs.size(); ++a) {
            for (size_t z = 0; z < freqs.size(); ++z) {
                if (freqs[a] > freqs[z] && freqs[z] > 0) {
                    ASSERT_LE(b.lengths[a], b.lengths[z]) << "symbols " << a << " and " << z;
                }
            }
        }
    }
}

// Internal weights, the heap and the depth counts are all rewritten by a build: an engine that
// has built other codes gives the same result as a fresh one.
TEST(HuffmanRebuild, SameFrequenciesGiveIdenticalCodesAfterOtherBuilds) {
    std::vector<uint16_t> fib = {1, 1};
    while (fib.size() < 20) fib.push_back(static_cast<uint16_t>(fib[fib.size() - 1] + fib[fib.size() - 2]));
    std::vector<uint16_t> wide(510, 0);
    for (size_t s = 0; s < wide.size(); s += 3) wide[s] = static_cast<uint16_t>(1 + s % 17);

    EncoderRig fresh;
    const Built expected = Build(fresh.probe, fib);

    EncoderRig reused;
    Build(reused.probe, wide);
    const Built first = Build(reused.probe, fib);
    Build(reused.probe, {2, 1, 1, 1, 1});
    const Built second = Build(reused.probe, fib);
    for (const Built* b : {&first, &second}) {
        EXPECT_EQ(b->root, expected.root);
        EXPECT_EQ(b->lengths, expected.lengths);
        EXPECT_EQ(b->codes, expected.codes);
    }
    EXPECT_EQ(reused.probe.Encoder().depth, 0) << "no depth count is left in progress";
}

}  // namespace
