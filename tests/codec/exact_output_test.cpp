// Silent changes of the codec's compressed bytes. A change in how a block's tables are written
// (a zero run coded one length short, an aux length written the long way), in the parse or in
// the block split still gives streams that decode to the input, so the round trips cannot see
// it; only the bytes can. The sizes and fingerprints pin the output of every level family
// (the fastest, the default, the optimal parse) for both methods on text, a table, binary
// data and runs between noise.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ios>
#include <string>

#include "CodecInputs.h"

namespace codec_test {
namespace {

// FNV-1a over the stream.
uint64_t Fingerprint(const Bytes& bytes) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (uint8_t b : bytes) {
        h ^= b;
        h *= 0x100000001B3ull;
    }
    return h;
}

Bytes Synthetic(const std::string& name) {
    for (NamedInput& input : SyntheticInputs()) {
        if (input.name == name) return input.data;
    }
    return {};
}

struct ExactCase {
    const char* name;
    std::function<Bytes()> input;
    codec::Method method;
    int level;
    size_t streamSize;
    uint64_t fingerprint;
};

void PrintTo(const ExactCase& c, std::ostream* os) { *os << c.name; }

class CodecExactOutput : public testing::TestWithParam<ExactCase> {};

TEST_P(CodecExactOutput, StreamIsExactlyThePinnedBytes) {
    const ExactCase& c = GetParam();
    const Bytes stream = Encode(c.method, c.level, c.input());
    EXPECT_EQ(stream.size(), c.streamSize);
    EXPECT_EQ(Fingerprint(stream), c.fingerprint) << std::hex << "fingerprint 0x" << Fingerprint(stream);
}

Bytes Alice() { return CorpusFile("alice29.txt", 60000); }
Bytes Kppkn() { return CorpusFile("kppkn.gtb", 60000); }
Bytes Fireworks() { return CorpusFile("fireworks.jpeg", 30000); }
Bytes RunsAndNoise() { return Synthetic("runs_and_noise"); }

using codec::Method;

INSTANTIATE_TEST_SUITE_P(
    InputsMethodsLevels, CodecExactOutput,
    testing::Values(ExactCase{"Alice_lh5_level1", Alice, Method::Lh5, 1, 25928, 0x71CFF197F7A3987Aull},
                    ExactCase{"Alice_lh5_level5", Alice, Method::Lh5, 5, 23448, 0x3E4B19B735710C16ull},
                    ExactCase{"Alice_lh7_level9", Alice, Method::Lh7, 9, 21368, 0xF7B5DF84912B55B1ull},
                    ExactCase{"Kppkn_lh5_level9", Kppkn, Method::Lh5, 9, 10934, 0x19ECAB4F161D70F9ull},
                    ExactCase{"Kppkn_lh7_level1", Kppkn, Method::Lh7, 1, 14681, 0x8A9786BA73D094E1ull},
                    ExactCase{"Kppkn_lh7_level5", Kppkn, Method::Lh7, 5, 10876, 0x80CF8302EBD3B74Cull},
                    ExactCase{"Fireworks_lh5_level5", Fireworks, Method::Lh5, 5, 29694, 0x4A62402638BF189Bull},
                    ExactCase{"Fireworks_lh7_level9", Fireworks, Method::Lh7, 9, 29696, 0x587C89AC0600167Eull},
                    ExactCase{"RunsAndNoise_lh5_level1", RunsAndNoise, Method::Lh5, 1, 69738, 0x9D190A2F3CB6CAEAull},
                    ExactCase{"RunsAndNoise_lh7_level5", RunsAndNoise, Method::Lh7, 5, 69524, 0x57D9B790DD62C663ull},
                    ExactCase{"RunsAndNoise_lh7_level9", RunsAndNoise, Method::Lh7, 9, 69485, 0x39BD7779D0984577ull}),
    [](const testing::TestParamInfo<ExactCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace codec_test
