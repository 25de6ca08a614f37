// Faults caught: blocks that our own decoder (and so any lh6/lh7 reader) reads differently
// from what the encoder meant — items that decode to other bytes, blocks that end early or
// late, tables the decoder refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "EncoderHarness.h"

namespace {

using encoder_test::PrintTo;

using namespace encoder_test;

// Decodes a whole stream with the engine's decompressor, handing the input over in blocks of
// the announced size and taking every output ring.
bool Decode(const std::vector<uint8_t>& stream, uint32_t method, size_t expectedSize, std::vector<uint8_t>& decoded) {
    LZHCoderFrozen engine;
    CoderBufferInfo info{};
    // The announced size is split into two 32-bit halves. The info block goes in filled this far,
    // and the buffer and block sizes below are read from it only after InitUncompress has
    // returned.
    info.outputSize64Low = static_cast<uint32_t>(expectedSize);
    info.outputSize64High = static_cast<uint32_t>(static_cast<uint64_t>(expectedSize) >> 32);
    EXPECT_EQ(engine.InitUncompress(&info, method), ResultOk);
    std::vector<uint8_t> out(info.outputBufferSize);
    const size_t blockSize = info.inputBlockSize;

    size_t inputPos = 0;
    bool inputEnded = false;
    // A block shorter than blockSize marks the end of the input. When the stream length is an
    // exact multiple of blockSize, the last full block leaves inputEnded false, and one more call
    // hands over zero bytes and sets it.
    auto handOver = [&] {
        const size_t n = std::min(blockSize, stream.size() - inputPos);
        engine.PrepareUncompressBuffer(stream.data() + inputPos, static_cast<uint32_t>(n));
        inputPos += n;
        inputEnded = n < blockSize;
    };
    handOver();
    // The guard bounds the loop, so a decoder that keeps returning ResultOk cannot hang the test.
    for (int guard = 0; guard < 100000; ++guard) {
        uint32_t produced = 0;
        const CoderResult r = engine.UncompressBuffer(out.data(), static_cast<uint32_t>(out.size()), &produced);
        if (r == ResultNotImplemented) return false;
        // Output is taken before the result is judged, because a call that ends with
        // ResultInputConsumed may also have produced bytes.
        decoded.insert(decoded.end(), out.begin(), out.begin() + produced);
        if (r == ResultOk) continue;
        EXPECT_EQ(r, ResultInputConsumed) << "the decoder refused the stream";
        // New input is given only when the decoder asks for it and bytes are still expected. With
        // an expected size of 0 the first such request ends the loop.
        if (r != ResultInputConsumed || inputEnded || decoded.size() >= expectedSize) break;
        handOver();
    }
    engine.FinalUncompress();
    return true;
}

// About one item in four is a match, of length 3 to 256 and position 0 to positionRange - 1;
// literals stay below literalRange.
std::vector<Item> RandomItems(size_t count, uint32_t seed, int literalRange, uint16_t positionRange) {
    std::mt19937 random(seed);
    std::vector<Item> items;
    while (items.size() < count) {
        if (random() % 4 == 0) {
            items.push_back(Match(3 + static_cast<int>(random() % 254), static_cast<uint16_t>(random() % positionRange)));
        } else {
            items.push_back(Literal(static_cast<uint8_t>(random() % literalRange)));
        }
    }
    return items;
}

struct RoundTripCase {
    const char* name;
    std::vector<Item> items;
};

class DecoderRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(DecoderRoundTrip, StreamDecodesToTheItemsBytes) {
    const RoundTripCase& c = GetParam();
    const std::vector<uint8_t> stream = Encode(c.items);
    const std::vector<uint8_t> expected = Expand(c.items);
    // One stream must give the same bytes under both methods.
    for (uint32_t method : {6u, 7u}) {
        SCOPED_TRACE("method " + std::to_string(method));
        std::vector<uint8_t> decoded;
        if (!Decode(stream, method, expected.size(), decoded)) GTEST_SKIP() << "no decoder in this build";
        ASSERT_EQ(decoded.size(), expected.size());
        EXPECT_TRUE(decoded == expected) << "decoded bytes differ";
    }
}

// Gives 510 different symbols of equal frequency. Some matches reach back before the first output
// byte: the one of length 5 has position 305 when only 256 + 3 + 4 = 263 bytes exist.
std::vector<Item> OneOfEach() {
    std::vector<Item> items;
    for (int b = 0; b < 256; ++b) items.push_back(Literal(static_cast<uint8_t>(b)));
    for (int length = 3; length <= 256; ++length) items.push_back(Match(length, static_cast<uint16_t>(length * 61 % 16383)));
    return items;
}

// Positions below 16 with lengths up to 256 make long matches copy bytes they have just written
// themselves.
INSTANTIATE_TEST_SUITE_P(
    Streams, DecoderRoundTrip,
    testing::Values(RoundTripCase{"NoItems", {}},
                    RoundTripCase{"OneLiteralRepeated", std::vector<Item>(10, Literal(65))},
                    RoundTripCase{"MatchIntoTheInitialSpaces", {Match(3, 0), Literal('x'), Match(40, 200)}},
                    RoundTripCase{"EverySymbolOnce", OneOfEach()},
                    RoundTripCase{"FewLiteralsNearPositions", RandomItems(5000, 3, 4, 16)},
                    // Many blocks and many output chunks.
                    RoundTripCase{"ManyBlocks", RandomItems(120000, 11, 256, 16383)}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

}  // namespace
