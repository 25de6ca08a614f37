// Faults in how the stream drivers feed a coder: blocks of the wrong size (a short block in the
// middle ends the coder's input early), no empty block when the input is an exact multiple, a
// moved or disturbed output buffer (the coder keeps its history and partial chunks there), a
// block changed before it is used up, a flush in the wrong place, output beyond the expected
// size. The fake coder copies input to output and records what the driver did.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/StreamDriver.h"
#include "tests/host/FakeCoderFixture.h"
#include "tests/host/StreamFixtures.h"

namespace {

using DecompressProtocol = FakeCoderTest;
using CompressProtocol = FakeCoderTest;

// The blocks handed over: all full but the last, which is short (or empty).
void ExpectBlocks(const fake::Log& log, size_t total) {
    ASSERT_GT(log.preparedCount, 0u);
    ASSERT_LE(log.preparedCount, 256u);
    size_t sum = 0;
    for (uint32_t i = 0; i + 1 < log.preparedCount; ++i) {
        EXPECT_EQ(log.prepared[i], fake::kInputBlock) << "block " << i;
        sum += log.prepared[i];
    }
    uint32_t last = log.prepared[log.preparedCount - 1];
    sum += last;
    EXPECT_EQ(sum, total);
    EXPECT_LT(last, fake::kInputBlock);
}

TEST_F(DecompressProtocol, FullBlocksThenAShortOneWhateverPiecesTheReaderGives) {
    struct Case {
        size_t size;
        size_t piece;
    };
    const Case cases[] = {{0, 3}, {1, 1}, {9, 4}, {10, 3}, {11, 10}, {20, 7}, {37, 3}, {64, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size) + ", pieces of " + std::to_string(c.piece));
        *log = fake::Log{};
        std::vector<uint8_t> input = CountingBytes(c.size);
        std::vector<uint8_t> output;
        host::StreamOutcome outcome = host::DecompressStream(*session, fake::kMethodOvershoot, c.size,
                                                             MemoryReader(input, c.piece), MemoryWriter(output));
        ASSERT_TRUE(outcome.ok) << outcome.error;
        EXPECT_EQ(output, input);
        EXPECT_EQ(outcome.bytesIn, c.size);
        EXPECT_EQ(outcome.bytesOut, c.size);
        EXPECT_EQ(log->methodSeen, fake::kMethodOvershoot);
        EXPECT_EQ(log->expectedSeen, c.size);
        // This coder reads until its input ends, so an exact multiple needs an empty block.
        ExpectBlocks(*log, c.size);
        EXPECT_FALSE(log->outputMoved);
        EXPECT_FALSE(log->outputDisturbed);
        EXPECT_EQ(log->finalUncompress, 1u);
    }
}

TEST_F(DecompressProtocol, StopsAtTheExpectedSizeWithoutReadingFurther) {
    // Trailing input after the stream is not handed over once the expected size is reached.
    std::vector<uint8_t> input = CountingBytes(50);
    std::vector<uint8_t> output;
    host::StreamOutcome outcome =
        host::DecompressStream(*session, fake::kMethodCopy, 20, MemoryReader(input), MemoryWriter(output));
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(output, std::vector<uint8_t>(input.begin(), input.begin() + 20));
    EXPECT_EQ(log->preparedCount, 2u);
    EXPECT_EQ(outcome.bytesIn, 20u);
}

TEST_F(DecompressProtocol, NeverWritesBeyondTheExpectedSize) {
    for (size_t expected : {0u, 1u, 7u, 8u, 9u, 23u}) {
        SCOPED_TRACE("expected " + std::to_string(expected));
        *log = fake::Log{};
        std::vector<uint8_t> input = CountingBytes(24);  // the coder delivers all of it
        std::vector<uint8_t> output;
        size_t progressCalls = 0;
        uint64_t lastReported = 0;
        host::StreamOutcome outcome = host::DecompressStream(
            *session, fake::kMethodOvershoot, expected, MemoryReader(input), MemoryWriter(output),
            [&](uint64_t, uint64_t out) {
                EXPECT_GT(out, lastReported);
                lastReported = out;
                ++progressCalls;
            });
        ASSERT_TRUE(outcome.ok) << outcome.error;
        EXPECT_EQ(output, std::vector<uint8_t>(input.begin(), input.begin() + static_cast<long>(expected)));
        EXPECT_EQ(outcome.bytesOut, expected);
        EXPECT_EQ(lastReported, expected);
        EXPECT_EQ(progressCalls > 0, expected > 0);
    }
}

TEST_F(DecompressProtocol, ExpectedSizeReachesTheCoderInBothWords) {
    const uint64_t expected = (uint64_t{1} << 32) + 5;
    std::vector<uint8_t> input = CountingBytes(3);
    std::vector<uint8_t> output;
    host::StreamOutcome outcome = host::DecompressStream(*session, fake::kMethodUnimplemented, expected,
                                                         MemoryReader(input), MemoryWriter(output));
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(log->expectedSeen, expected);
}

TEST_F(CompressProtocol, BlocksFlushAndChunksFollowTheCoderContract) {
    struct Case {
        size_t size;
        size_t piece;
    };
    const Case cases[] = {{0, 3}, {1, 1}, {5, 2}, {6, 6}, {9, 4}, {10, 3}, {11, 10}, {20, 7}, {37, 3}, {60, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size) + ", pieces of " + std::to_string(c.piece));
        *log = fake::Log{};
        std::vector<uint8_t> input = CountingBytes(c.size);
        std::vector<uint8_t> output;
        host::StreamOutcome outcome =
            host::CompressStream(*session, MemoryReader(input, c.piece), MemoryWriter(output));
        ASSERT_TRUE(outcome.ok) << outcome.error;
        // The fake's chunks stay in the host's buffer across calls until delivered, so a
        // disturbed or moved buffer shows as wrong output as well as in the log.
        EXPECT_EQ(output, input);
        EXPECT_EQ(outcome.bytesIn, c.size);
        EXPECT_EQ(outcome.bytesOut, c.size);
        ExpectBlocks(*log, c.size);
        EXPECT_EQ(log->flushes, 1u);
        EXPECT_EQ(log->buffersBeforeFlush, 0u) << "the flush comes right after the last block";
        EXPECT_FALSE(log->blockDisturbed);
        EXPECT_FALSE(log->outputMoved);
        EXPECT_FALSE(log->outputDisturbed);
        EXPECT_EQ(log->finalCompress, 1u);
    }
}

TEST_F(CompressProtocol, ProgressFollowsTheOutput) {
    std::vector<uint8_t> input = CountingBytes(33);
    std::vector<uint8_t> output;
    uint64_t lastIn = 0;
    uint64_t lastOut = 0;
    host::StreamOutcome outcome = host::CompressStream(*session, MemoryReader(input), MemoryWriter(output),
                                                       [&](uint64_t in, uint64_t out) {
                                                           EXPECT_GE(in, lastIn);
                                                           EXPECT_GT(out, lastOut);
                                                           lastIn = in;
                                                           lastOut = out;
                                                       });
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(lastIn, 33u);
    EXPECT_EQ(lastOut, 33u);
}

TEST_F(CompressProtocol, RunsOneAfterAnotherOnOneSession) {
    // Each run opens and closes its own coder run; a second run starts clean.
    for (size_t size : {12u, 3u, 0u}) {
        std::vector<uint8_t> input = CountingBytes(size);
        std::vector<uint8_t> output;
        host::StreamOutcome outcome = host::CompressStream(*session, MemoryReader(input), MemoryWriter(output));
        ASSERT_TRUE(outcome.ok) << outcome.error;
        EXPECT_EQ(output, input);
        std::vector<uint8_t> back;
        outcome = host::DecompressStream(*session, fake::kMethodCopy, size, MemoryReader(output), MemoryWriter(back));
        ASSERT_TRUE(outcome.ok) << outcome.error;
        EXPECT_EQ(back, input);
    }
    EXPECT_EQ(log->finalCompress, 3u);
    EXPECT_EQ(log->finalUncompress, 3u);
    EXPECT_EQ(session->Host().LiveObjects(), 0u) << "every option bag is given back";
}

}  // namespace
