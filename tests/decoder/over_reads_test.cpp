// Faults caught: writing past the expected size or outside the caller's buffer, reading input
// bytes that were never handed over or copied, and host mistakes (null pointers, a buffer
// shorter than the ring, an oversized block) that corrupt the run instead of being refused.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Expectations.h"
#include "RandomItems.h"
#include "StreamBuilder.h"

namespace {

using namespace decoder_test;

// The last match is cut so that the output stops exactly at the expected size, also where the
// match would have crossed the end of the ring.
TEST(OverReadsOutput, OutputStopsExactlyAtTheExpectedSize) {
    const uint32_t w = 26624;
    std::vector<Item> items{Literal('s')};
    for (int k = 0; k < 104; ++k) items.push_back(Match(256, 0));  // 26,625 bytes: crosses w
    items.push_back(Literal('t'));
    const std::vector<Block> blocks{Block{items}};
    const std::vector<uint8_t> all = Expand(blocks);
    const std::vector<uint8_t> stream = BuildStream(MethodOf(5), blocks);
    for (size_t expected : {all.size() - 1, all.size() - 2, size_t{w - 2}, size_t{w}, size_t{w + 1}, size_t{1000}}) {
        SCOPED_TRACE("expected size " + std::to_string(expected));
        const std::vector<uint8_t> prefix(all.begin(), all.begin() + static_cast<long>(expected));
        ExpectSameEveryWay(5, expected, stream, prefix, ResultInputConsumed, 0);
        LZHCoderFrozen engine;
        RunEngine(engine, 5, expected, stream, ProtocolBlocks(stream.size(), 5));
        EXPECT_EQ(LZHEngineProbe(engine).Decoder().producedTotal, expected);
    }
}

class OverReadsCalls : public ::testing::Test {
protected:
    void SetUp() override {
        blocks = RandomBlocks(21, 4, 70000, 5000, 8, 256);
        expected = Expand(blocks);
        stream = BuildStream(MethodOf(4), blocks);
        CoderBufferInfo info{};
        info.outputSize64Low = static_cast<uint32_t>(expected.size());
        ASSERT_EQ(engine.InitUncompress(&info, 4), ResultOk);
        out.assign(info.outputBufferSize, 0xEE);
        window = info.inputBlockSize;
        ASSERT_GT(stream.size(), 2u * window + 1);
    }
    // Runs to the end handing over blocks of `block` bytes; true when the output is right.
    bool Finish(size_t fed, size_t block) {
        std::vector<uint8_t> decoded;
        for (int guard = 0; guard < 10000; ++guard) {
            uint32_t produced = 0;
            const CoderResult r = engine.UncompressBuffer(out.data(), static_cast<uint32_t>(out.size()), &produced);
            decoded.insert(decoded.end(), out.begin(), out.begin() + produced);
            if (r == ResultOk) continue;
            if (r != ResultInputConsumed) return false;
            if (fed > stream.size()) break;
            const size_t n = std::min(block, stream.size() - fed);
            engine.PrepareUncompressBuffer(stream.data() + fed, static_cast<uint32_t>(n));
            fed += n;
            if (n < window) fed = stream.size() + 1;  // the end is marked
        }
        return decoded == expected;
    }
    LZHCoderFrozen engine;
    std::vector<Block> blocks;
    std::vector<uint8_t> expected;
    std::vector<uint8_t> stream;
    std::vector<uint8_t> out;
    uint32_t window = 0;
};

TEST_F(OverReadsCalls, RefusedBlocksAreNotKept) {
    // Longer than the bit input reads, or missing: refused, and the run goes on as if the call
    // had not been made.
    std::vector<uint8_t> junk(window + 2, 0x5A);
    EXPECT_EQ(engine.PrepareUncompressBuffer(junk.data(), window + 2), ResultInvalidArgument);
    EXPECT_EQ(engine.PrepareUncompressBuffer(nullptr, 10), ResultInvalidArgument);
    EXPECT_EQ(LZHEngineProbe(engine).Input().blockSize, 0);
    EXPECT_EQ(LZHEngineProbe(engine).Decoder().lastBlockHandedOver, 0u);
    ASSERT_EQ(engine.PrepareUncompressBuffer(stream.data(), window), ResultOk);
    EXPECT_EQ(engine.PrepareUncompressBuffer(junk.data(), window + 2), ResultInvalidArgument);
    EXPECT_TRUE(Finish(window, window));
}

TEST_F(OverReadsCalls, BlockOfWindowSizePlusOneIsReadWhole) {
    ASSERT_EQ(engine.PrepareUncompressBuffer(stream.data(), window + 1), ResultOk);
    EXPECT_EQ(LZHEngineProbe(engine).Decoder().lastBlockHandedOver, 0u);
    EXPECT_TRUE(Finish(window + 1, window));
}

TEST_F(OverReadsCalls, BufferCallsWithBadArgumentsAreRefusedAndWriteNothing) {
    ASSERT_EQ(engine.PrepareUncompressBuffer(stream.data(), window), ResultOk);
    uint32_t produced = 777;
    EXPECT_EQ(engine.UncompressBuffer(nullptr, static_cast<uint32_t>(out.size()), &produced), ResultInvalidArgument);
    EXPECT_EQ(produced, 777u);
    EXPECT_EQ(engine.UncompressBuffer(out.data(), static_cast<uint32_t>(out.size()), nullptr), ResultInvalidArgument);
    EXPECT_EQ(engine.UncompressBuffer(out.data(), window - 1, &produced), ResultInvalidArgument);
    EXPECT_EQ(produced, 777u);
    EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0xEE)) << "a refused call wrote into the buffer";
    EXPECT_TRUE(engine.TagStack().Empty());
    // A buffer of exactly the ring size is enough.
    out.resize(window);
    EXPECT_TRUE(Finish(window, window));
}

TEST_F(OverReadsCalls, BlocksAfterTheEndOfTheInputAreIgnored) {
    // The whole stream in blocks, the last one short; then more blocks of junk.
    size_t fed = 0;
    std::vector<uint8_t> decoded;
    std::vector<uint8_t> junk(window, 0xFF);
    for (int guard = 0; guard < 10000; ++guard) {
        if (fed <= stream.size() && guard % 2 == 0) {
            const size_t n = std::min<size_t>(window, stream.size() - fed);
            engine.PrepareUncompressBuffer(stream.data() + fed, static_cast<uint32_t>(n));
            fed += n;
            if (n < window) fed = stream.size() + 1;
        } else if (fed > stream.size()) {
            EXPECT_EQ(engine.PrepareUncompressBuffer(junk.data(), window), ResultOk);
        }
        uint32_t produced = 0;
        const CoderResult r = engine.UncompressBuffer(out.data(), static_cast<uint32_t>(out.size()), &produced);
        decoded.insert(decoded.end(), out.begin(), out.begin() + produced);
        if (r == ResultInputConsumed && fed > stream.size() && decoded.size() >= expected.size()) break;
        ASSERT_TRUE(r == ResultOk || r == ResultInputConsumed) << r;
    }
    EXPECT_TRUE(decoded == expected);
}

}  // namespace
