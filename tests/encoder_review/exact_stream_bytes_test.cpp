// Silent changes of the compressed bytes. Every choice of the compressor is fixed (which of
// several equally long earlier strings a match refers to, the bytes the window holds beyond the
// end of the input, where a block ends, the Huffman tie rules), so the stream of a given input
// is one exact byte sequence. A compressor that decides one of these differently still
// produces streams that decode, keep every match the longest and do not depend on the block
// split, so round trips cannot see it; only the bytes themselves can.
//
// The sizes and fingerprints below were checked against a separate, literal model of the
// compressor written for this review. Inputs are chosen so that each of those decisions
// shows: small alphabets and word lists for deep trees with many equal candidates, long runs
// for identical 256-byte strings, inputs ending just after a window shift over older copies of
// the same data, all byte values for full literal blocks, and files of the shared corpus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <ios>
#include <memory>
#include <string>

#include "ReviewInputs.h"
#include "host/CoderSession.h"
#include "host/StreamDriver.h"

namespace encoder_review {
namespace {

constexpr size_t Dict = 16384;

struct ExactCase {
    const char* name;
    std::function<Bytes()> input;
    size_t streamSize;
    uint64_t fingerprint;
};

void PrintTo(const ExactCase& c, std::ostream* os) { *os << c.name; }

Bytes Corpus(const char* name) { return CorpusFile(LZH_CORPUS_DIR, name); }

class ExactStreamBytes : public testing::TestWithParam<ExactCase> {
protected:
    static void SetUpTestSuite() {
        std::string error;
        session = host::CoderSession::Open(LZH_PLUGIN_PATH, error);
        ASSERT_NE(session, nullptr) << error;
    }
    static void TearDownTestSuite() { session.reset(); }

    // The whole input through the exported functions, as the archiver's driver hands it over.
    static Bytes Compress(const Bytes& input) {
        size_t offset = 0;
        host::ByteReader reader = [&](uint8_t* data, size_t capacity) -> int64_t {
            const size_t n = std::min(capacity, input.size() - offset);
            if (n != 0) std::memcpy(data, input.data() + offset, n);
            offset += n;
            return static_cast<int64_t>(n);
        };
        Bytes stream;
        host::ByteWriter writer = [&](const uint8_t* data, size_t size) {
            stream.insert(stream.end(), data, data + size);
            return true;
        };
        const host::StreamOutcome outcome = host::CompressStream(*session, reader, writer);
        EXPECT_TRUE(outcome.ok) << outcome.error;
        return stream;
    }

    static std::unique_ptr<host::CoderSession> session;
};

std::unique_ptr<host::CoderSession> ExactStreamBytes::session;

TEST_P(ExactStreamBytes, StreamIsExactlyTheDefinedBytes) {
    ASSERT_NE(session, nullptr);
    const ExactCase& c = GetParam();
    const Bytes input = c.input();
    if (input.empty()) GTEST_SKIP() << "corpus file not found in " << LZH_CORPUS_DIR;
    const Bytes stream = Compress(input);
    EXPECT_EQ(stream.size(), c.streamSize);
    EXPECT_EQ(Fingerprint(stream), c.fingerprint) << std::hex << "fingerprint 0x" << Fingerprint(stream);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ExactStreamBytes,
    testing::Values(
        ExactCase{"FourLetters", [] { return Letters(60000, 1, 4); }, 17951, 0xEA2FD5A16D8B011Cull},
        ExactCase{"Words", [] { return Words(70000, 3); }, 10338, 0x588FAB95DBF9A1E1ull},
        ExactCase{"RunsBetweenNoise", [] { return RunsBetweenNoise(60000, 4); }, 1821, 0xAB78E2A9E68F6768ull},
        ExactCase{"AllByteValues", [] { return Letters(70000, 5, 256); }, 70154, 0x690C0811A3823D9Bull},
        // A 64-byte unit divides the window, so the bytes left beyond the end of the input
        // after the shift continue the data and take part in the last comparisons.
        ExactCase{"EndOverOlderCopies", [] { return RepeatedUnit(2 * Dict + 256 + 300, 6, 64); }, 349,
                  0xCCF79C80A5F18D7Full},
        ExactCase{"TwoLettersEndAfterShift", [] { return Letters(2 * Dict + 700, 7, 2); }, 5353,
                  0xA7699B256A08D0C3ull},
        ExactCase{"Alice29", [] { return Corpus("alice29.txt"); }, 56500, 0x5FE9385247A205B8ull},
        ExactCase{"Kppkn", [] { return Corpus("kppkn.gtb"); }, 38525, 0xC0B63631442EA5FDull},
        ExactCase{"Fireworks", [] { return Corpus("fireworks.jpeg"); }, 122951, 0x464DBBCA45D56150ull},
        ExactCase{"GeoProtodata", [] { return Corpus("geo.protodata"); }, 16763, 0xC335E3E7FE18F6ADull}),
    [](const testing::TestParamInfo<ExactCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace encoder_review
