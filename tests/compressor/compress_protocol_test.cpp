// Unsafe input handling and calls out of the ordinary order in a compression run: arguments
// that would make the engine write outside its window or the host's buffer are refused and
// leave the run as it was, a finished run writes nothing more, and a run closed in the middle
// leaves nothing behind for the next one.
#include "ModuleDriver.h"

namespace compressor_test {
namespace {

using CompressProtocol = ModuleTest;

TEST_F(CompressProtocol, OversizedOrNullBlockIsRefusedAndNothingKept) {
    const Bytes input = Words(40000, 31);
    const Bytes expected = Compress(input);
    const Bytes big(kBlockSize + 1, 'x');

    InitCompress();
    Bytes stream;
    Bytes buffer(kChunkSize);
    size_t offset = 0;
    while (offset < input.size()) {
        EXPECT_EQ(F().PrepareCompressBuffer(Coder(), big.data(), kBlockSize + 1), ResultInvalidArgument);
        EXPECT_EQ(F().PrepareCompressBuffer(Coder(), nullptr, 5), ResultInvalidArgument);
        const size_t size = std::min<size_t>(kBlockSize, input.size() - offset);
        ASSERT_EQ(F().PrepareCompressBuffer(Coder(), input.data() + offset, static_cast<uint32_t>(size)), ResultOk);
        offset += size;
        Drain(stream, buffer, OutputBuffers::Same);
    }
    // Refused after the last block too: the empty block below is what ends the input.
    EXPECT_EQ(F().PrepareCompressBuffer(Coder(), big.data(), 0xFFFFFFFFu), ResultInvalidArgument);
    ASSERT_EQ(F().PrepareCompressBuffer(Coder(), nullptr, 0), ResultOk);
    ASSERT_EQ(F().FlushCompressBuffer(Coder()), ResultOk);
    Drain(stream, buffer, OutputBuffers::Same);
    FinalCompress();
    EXPECT_TRUE(stream == expected);
}

// Part of a block is kept back for the next window shift and read from the host's block later;
// a block handed over before the engine reported the current one used up is refused.
TEST_F(CompressProtocol, BlockHandedOverWhileTheCurrentIsInUseIsRefused) {
    const Bytes input = RandomBytes(100000, 36);  // output chunks fill between window shifts
    const Bytes expected = Compress(input);
    const Bytes other(100, 'z');

    InitCompress();
    Bytes stream;
    Bytes buffer(kChunkSize);
    int refused = 0;
    for (size_t offset = 0;; offset += kBlockSize) {
        const size_t size = std::min<size_t>(kBlockSize, input.size() - offset);
        ASSERT_EQ(F().PrepareCompressBuffer(Coder(), input.data() + offset, static_cast<uint32_t>(size)), ResultOk);
        if (size < kBlockSize) {
            ASSERT_EQ(F().FlushCompressBuffer(Coder()), ResultOk);
        }
        CoderResult r;
        do {
            uint32_t produced = 0;
            r = F().CompressBuffer(Coder(), buffer.data(), kChunkSize, &produced);
            ASSERT_TRUE(r == ResultOk || r == ResultInputConsumed);
            stream.insert(stream.end(), buffer.begin(), buffer.begin() + produced);
            if (r == ResultOk && F().PrepareCompressBuffer(Coder(), other.data(), 100) == ResultInvalidArgument) {
                ++refused;
            }
        } while (r == ResultOk);
        if (size < kBlockSize) break;
    }
    FinalCompress();
    EXPECT_GT(refused, 0) << "no chunk filled while part of a block was kept back";
    EXPECT_TRUE(stream == expected);
}

TEST_F(CompressProtocol, UnusableOutputArgumentsAreRefusedAndNothingWritten) {
    const Bytes input = RandomBytes(50000, 32);  // incompressible: more than one chunk
    const Bytes expected = Compress(input);

    InitCompress();
    Bytes stream;
    Bytes buffer(kChunkSize);
    size_t offset = 0;
    for (;;) {
        const size_t size = std::min<size_t>(kBlockSize, input.size() - offset);
        ASSERT_EQ(F().PrepareCompressBuffer(Coder(), input.data() + offset, static_cast<uint32_t>(size)), ResultOk);
        offset += size;
        if (size == 0) {
            ASSERT_EQ(F().FlushCompressBuffer(Coder()), ResultOk);
        }
        CoderResult r;
        do {
            // Before every real call: a buffer one byte short, no buffer, no count.
            Bytes small(kChunkSize - 1, 0x5A);
            uint32_t produced = 12345;
            EXPECT_EQ(F().CompressBuffer(Coder(), small.data(), kChunkSize - 1, &produced), ResultInvalidArgument);
            EXPECT_EQ(produced, 12345u);
            EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](uint8_t b) { return b == 0x5A; }));
            EXPECT_EQ(F().CompressBuffer(Coder(), nullptr, kChunkSize, &produced), ResultInvalidArgument);
            EXPECT_EQ(produced, 12345u);
            EXPECT_EQ(F().CompressBuffer(Coder(), buffer.data(), kChunkSize, nullptr), ResultInvalidArgument);

            produced = 0;
            r = F().CompressBuffer(Coder(), buffer.data(), kChunkSize, &produced);
            ASSERT_TRUE(r == ResultOk || r == ResultInputConsumed);
            stream.insert(stream.end(), buffer.begin(), buffer.begin() + produced);
        } while (r == ResultOk);
        if (size == 0) break;
    }
    FinalCompress();
    EXPECT_TRUE(stream == expected);
}

TEST_F(CompressProtocol, CompleteStreamWritesNothingMore) {
    const Bytes input = Words(1000, 33);
    InitCompress();
    ASSERT_EQ(F().PrepareCompressBuffer(Coder(), input.data(), static_cast<uint32_t>(input.size())), ResultOk);
    ASSERT_EQ(F().FlushCompressBuffer(Coder()), ResultOk);
    Bytes buffer(kChunkSize, 0);
    uint32_t produced = 0;
    ASSERT_EQ(F().CompressBuffer(Coder(), buffer.data(), kChunkSize, &produced), ResultInputConsumed);
    ASSERT_GT(produced, 0u);

    const Bytes stream(buffer.begin(), buffer.begin() + produced);
    for (int again = 0; again < 3; ++again) {
        Bytes fresh(kChunkSize, 0xC3);
        uint32_t count = 777;
        EXPECT_EQ(F().CompressBuffer(Coder(), fresh.data(), kChunkSize, &count), ResultInputConsumed);
        EXPECT_EQ(count, 0u);
        EXPECT_TRUE(std::all_of(fresh.begin(), fresh.end(), [](uint8_t b) { return b == 0xC3; }));
    }
    FinalCompress();
    EXPECT_TRUE(Decompress(stream, 7, input.size()) == input);
}

TEST_F(CompressProtocol, BufferCallBeforeAnyBlockTakesNothing) {
    const Bytes input = Words(20000, 34);
    const Bytes expected = Compress(input);

    InitCompress();
    Bytes buffer(kChunkSize);
    uint32_t produced = 99;
    EXPECT_EQ(F().CompressBuffer(Coder(), buffer.data(), kChunkSize, &produced), ResultInputConsumed);
    EXPECT_EQ(produced, 0u);
    Bytes stream;
    for (size_t offset = 0; offset < input.size(); offset += kBlockSize) {
        const size_t size = std::min<size_t>(kBlockSize, input.size() - offset);
        ASSERT_EQ(F().PrepareCompressBuffer(Coder(), input.data() + offset, static_cast<uint32_t>(size)), ResultOk);
        Drain(stream, buffer, OutputBuffers::Same);
    }
    ASSERT_EQ(F().PrepareCompressBuffer(Coder(), nullptr, 0), ResultOk);
    ASSERT_EQ(F().FlushCompressBuffer(Coder()), ResultOk);
    Drain(stream, buffer, OutputBuffers::Same);
    FinalCompress();
    EXPECT_TRUE(stream == expected);
}

// FinalCompress while the run waits for input, or while it waits for the host to take a full
// chunk; the next run on the same coder must be as clean as a fresh one.
TEST_F(CompressProtocol, RunClosedInTheMiddleLeavesNothingBehind) {
    const Bytes input = RandomBytes(100000, 35);
    const Bytes expected = Compress(input);

    for (bool waitForOutput : {false, true}) {
        SCOPED_TRACE(waitForOutput ? "closed while a chunk is pending" : "closed while waiting for input");
        InitCompress();
        Bytes buffer(kChunkSize);
        bool stopped = false;
        for (size_t offset = 0; !stopped && offset < input.size(); offset += kBlockSize) {
            const size_t size = std::min<size_t>(kBlockSize, input.size() - offset);
            ASSERT_EQ(F().PrepareCompressBuffer(Coder(), input.data() + offset, static_cast<uint32_t>(size)), ResultOk);
            for (;;) {
                uint32_t produced = 0;
                const CoderResult r = F().CompressBuffer(Coder(), buffer.data(), kChunkSize, &produced);
                ASSERT_TRUE(r == ResultOk || r == ResultInputConsumed);
                if (r == ResultOk && waitForOutput) stopped = true;
                if (r == ResultInputConsumed && !waitForOutput && offset >= 2 * kBlockSize) stopped = true;
                if (stopped || r == ResultInputConsumed) break;
            }
        }
        ASSERT_TRUE(stopped);
        FinalCompress();
        EXPECT_TRUE(Compress(input) == expected);
    }
}

}  // namespace
}  // namespace compressor_test
