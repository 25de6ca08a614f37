// Lost or corrupted data in compression, found by decoding through the plug-in: every stream
// must decode with the method 6 and method 7 parameters to exactly the bytes compressed, and
// must be the same bytes however the input is cut into blocks, however the end is told and
// wherever the output chunks fill.
#include "ModuleDriver.h"

namespace compressor_test {
namespace {

struct RoundTripCase {
    const char* name;
    Bytes input;
};

// GoogleTest finds this overload through the namespace of RoundTripCase and uses it whenever it
// prints the parameter, so a failure shows the name and size instead of a dump of the input bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name << " (" << c.input.size() << " bytes)"; }

// Long runs of the byte values 0, 1 and 2 in turn, so two neighbouring runs never merge. A length
// byte of 10 gives a run of 1 + 10 * 5 = 51 bytes, and the range is 1 to 1276. Since each run adds
// at least one byte, i stays below size and lengths is never read past its end. The last run is
// cut to fit.
Bytes Runs(size_t size) {
    const Bytes lengths = RandomBytes(size, 21);
    Bytes out;
    for (size_t i = 0; out.size() < size; ++i) out.insert(out.end(), 1 + lengths[i] * 5u, static_cast<uint8_t>(i % 3));
    out.resize(size);
    return out;
}

class RoundTrip : public ModuleTest, public testing::WithParamInterface<RoundTripCase> {};

TEST_P(RoundTrip, DecodesToTheInputWithMethods6And7) { ExpectRoundTrip(GetParam().input); }

// The sizes sit on and next to the 16,384-byte block limit, and at 33,024 bytes, two blocks plus
// 256. The last argument turns each case name into a test name suffix, so the names must be unique
// and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    EdgeSizes, RoundTrip,
    testing::Values(RoundTripCase{"Empty", {}}, RoundTripCase{"OneByte", {0x7F}},
                    RoundTripCase{"OneBlockLessOne", Words(16383, 1)},
                    RoundTripCase{"OneBlock", Words(16384, 2)},
                    RoundTripCase{"OneBlockPlusOne", Words(16385, 3)},
                    RoundTripCase{"WindowPlusLookahead", Words(32768 + 256, 4)},
                    RoundTripCase{"LongRunOfOneByte", Bytes(300000, 0xEE)},
                    RoundTripCase{"RunsOfThreeBytes", Runs(200000)},
                    // Incompressible: many output chunks, filled inside every kind of item.
                    RoundTripCase{"RandomBytes", RandomBytes(150000, 7)}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

// Every corpus file but the three large ones, which have a test of their own.
class CorpusRoundTrip : public ModuleTest, public testing::WithParamInterface<const char*> {};

TEST_P(CorpusRoundTrip, DecodesToTheFile) {
    const Bytes input = CorpusFile(GetParam());
    // CorpusFile returns no bytes for a file it cannot open, so a missing corpus skips the test
    // rather than passing as a round trip of empty input.
    if (input.empty()) GTEST_SKIP() << GetParam() << " not found in " << LZH_CORPUS_DIR;
    ExpectRoundTrip(input);
}

INSTANTIATE_TEST_SUITE_P(Files, CorpusRoundTrip,
                         testing::Values("alice29.txt", "asyoulik.txt", "fireworks.jpeg", "geo.protodata",
                                         "html", "html_x_4", "kppkn.gtb", "lcet10.txt", "paper-100k.pdf",
                                         "plrabn12.txt", "urls.10K", "README.md"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Test names may not hold dots or dashes, so "paper-100k.pdf" becomes
                             // "paper_100k_pdf". Two files that differ only in such characters
                             // would get the same name, which GoogleTest rejects.
                             std::string name;
                             for (const char* p = info.param; *p != 0; ++p) {
                                 // The cast matters because std::isalnum is undefined for negative
                                 // values, which a plain char can hold.
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

using LargeCorpusRoundTrip = ModuleTest;

TEST_F(LargeCorpusRoundTrip, DickensMrOoffice) {
    for (const char* name : {"dickens", "mr", "ooffice"}) {
        SCOPED_TRACE(name);
        const Bytes input = CorpusFile(name);
        if (input.empty()) GTEST_SKIP() << name << " not found in " << LZH_CORPUS_DIR;
        const Bytes stream = Compress(input);
        // Decoding alone would not notice a stream that grew, so the size is checked as well.
        EXPECT_LT(stream.size(), input.size());
        EXPECT_TRUE(Decompress(stream, 6, input.size()) == input);
        EXPECT_TRUE(Decompress(stream, 7, input.size()) == input);
    }
}

// The same input, handed over in many different ways, gives the same stream.
struct SplitCase {
    const char* name;
    Plan plan;
};

std::vector<SplitCase> Splits() {
    auto fixed = [](size_t n, EndSignal end, OutputBuffers out = OutputBuffers::Same) {
        return Plan{FixedBlocks(n), end, out};
    };
    // In OddSizesFreshOutputBuffers the sizes start 1, 7920, 15839, 7374; as 7919 is odd, every
    // size from 1 to 16,384 comes up once before the sequence repeats. EmptyBlocksBetween hands
    // over an empty block at numbers 1, 4, 7 and so on, which must not be taken for the end of the
    // input. ExactRefills completes the first window fill with 16,384 + 256 bytes, so later full
    // blocks match the refill size exactly.
    return {
        {"Blocks16384EndWithLastBlock", fixed(16384, EndSignal::WithLastBlock)},
        {"Blocks1", fixed(1, EndSignal::EmptyBlock)},
        {"Blocks3", fixed(3, EndSignal::WithLastBlock)},
        {"Blocks1001", fixed(1001, EndSignal::EmptyBlock)},
        {"Blocks16383", fixed(16383, EndSignal::WithLastBlock)},
        {"Blocks16384FreshOutputBuffers", fixed(16384, EndSignal::EmptyBlock, OutputBuffers::FreshAfterChunk)},
        {"OddSizesFreshOutputBuffers",
         Plan{[](size_t i) { return static_cast<size_t>(1 + (i * 7919) % 16384); }, EndSignal::WithLastBlock,
              OutputBuffers::FreshAfterChunk}},
        {"EmptyBlocksBetween",
         Plan{[](size_t i) { return i % 3 == 1 ? size_t{0} : size_t{16384}; }, EndSignal::EmptyBlock}},
        {"ExactRefills",
         Plan{[](size_t i) { return i == 1 ? size_t{256} : size_t{16384}; }, EndSignal::EmptyBlock}},
    };
}

struct SplitInput {
    const char* name;
    Bytes input;
};

void PrintTo(const SplitInput& c, std::ostream* os) { *os << c.name; }

class SplitInvariance : public ModuleTest, public testing::WithParamInterface<SplitInput> {};

TEST_P(SplitInvariance, SameStreamForEveryBlockSplit) {
    const Bytes& input = GetParam().input;
    if (input.empty()) GTEST_SKIP() << "corpus file not found in " << LZH_CORPUS_DIR;
    const Bytes expected = Compress(input);
    // Only the reference stream is decoded; a split that yields the same bytes needs no decoding
    // of its own.
    EXPECT_TRUE(Decompress(expected, 6, input.size()) == input);
    for (const SplitCase& split : Splits()) {
        SCOPED_TRACE(split.name);
        const Bytes got = Compress(input, split.plan);
        // Compared apart from the contents so that a mismatch reports both lengths; the check
        // below only says true or false.
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
    }
}

// The inputs are built while the tests are being registered, so an unreadable corpus file arrives
// as an empty parameter and is skipped in the test body.
INSTANTIATE_TEST_SUITE_P(
    Inputs, SplitInvariance,
    testing::Values(SplitInput{"RandomBytes", RandomBytes(120000, 9)},
                    SplitInput{"Words", Words(150000, 10)},
                    SplitInput{"Text", CorpusFile("alice29.txt")}),
    [](const testing::TestParamInfo<SplitInput>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace compressor_test
