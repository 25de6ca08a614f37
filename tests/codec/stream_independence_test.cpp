// Faults caught: output that depends on how the input arrives (the pieces the source hands
// out), on the number of threads or on earlier runs; pieces joined in the wrong order or at
// the wrong bit; failures of the source or the sink that are not reported.
#include <gtest/gtest.h>

#include <cstring>

#include "CodecInputs.h"
#include "tools/codec/Levels.h"
#include "tools/codec/StreamEncoder.h"

namespace {

using namespace codec_test;

TEST(CodecStreaming, OutputIsTheSameWhateverPiecesTheSourceHandsOut) {
    Bytes data = CorpusFile("alice29.txt", 90000);
    const Bytes noise = SyntheticInputs()[5].data;
    data.insert(data.end(), noise.begin(), noise.begin() + 30000);
    for (codec::Method method : {codec::Method::Lh5, codec::Method::Lh7}) {
        for (int level : {codec::kFastestLevel, codec::kDefaultLevel, codec::kBestLevel}) {
            SCOPED_TRACE(std::string(MethodName(method)) + " level " + std::to_string(level));
            const Bytes whole = Encode(method, level, data);
            EXPECT_TRUE(Encode(method, level, data, 1) == whole);
            EXPECT_TRUE(Encode(method, level, data, 4093) == whole);
            EXPECT_TRUE(Encode(method, level, data) == whole) << "a second run differs";
        }
    }
}

TEST(CodecStreaming, OutputIsTheSameOnAnyNumberOfThreads) {
    // Two pieces and a bit: the last one short, the joins at arbitrary bit positions.
    Bytes data;
    for (const char* name : {"html_x_4", "lcet10.txt", "urls.10K", "kppkn.gtb", "plrabn12.txt"}) {
        const Bytes file = CorpusFile(name);
        data.insert(data.end(), file.begin(), file.end());
    }
    data.resize(std::min<size_t>(data.size(), 2 * codec::kPieceSize + 12345));
    ASSERT_GT(data.size(), 2 * codec::kPieceSize);
    for (codec::Method method : {codec::Method::Lh5, codec::Method::Lh7}) {
        for (int level : {codec::kFastestLevel, codec::kDefaultLevel}) {
            SCOPED_TRACE(std::string(MethodName(method)) + " level " + std::to_string(level));
            const Bytes single = Encode(method, level, data);
            EXPECT_TRUE(Encode(method, level, data, SIZE_MAX, 2) == single);
            EXPECT_TRUE(Encode(method, level, data, 65536, 5) == single);
        }
    }
    // An input of exactly two pieces: the second piece is the last though the source has not
    // yet said so when it is read.
    data.resize(2 * codec::kPieceSize);
    EXPECT_TRUE(Encode(codec::Method::Lh7, codec::kDefaultLevel, data, SIZE_MAX, 3) ==
                Encode(codec::Method::Lh7, codec::kDefaultLevel, data));
}

TEST(CodecStreaming, ReadErrorIsReported) {
    // The fourth read fails: by an error, or by a count larger than the room it was given
    // (which, taken at its word, would run the piece past its buffer).
    const struct {
        const char* what;
        int64_t beyondCapacity;  // -1: the read returns -1
    } cases[] = {{"read error", -1}, {"count beyond the capacity", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int calls = 0;
        const codec::EncodeOutcome outcome = codec::EncodeStream(
            codec::Method::Lh7, codec::kDefaultLevel,
            [&](uint8_t* buffer, size_t capacity) -> int64_t {
                ++calls;
                std::memset(buffer, 'a' + calls, capacity);
                if (calls <= 3) return static_cast<int64_t>(capacity);
                return c.beyondCapacity < 0 ? -1 : static_cast<int64_t>(capacity) + c.beyondCapacity;
            },
            [](const uint8_t*, size_t) { return true; });
        EXPECT_FALSE(outcome.ok);
        EXPECT_TRUE(outcome.readFailed);
    }
}

TEST(CodecStreaming, SinkRefusalStopsTheRun) {
    // Random bytes, several pieces of them: every piece has output for the sink.
    Bytes data;
    while (data.size() < 8 * codec::kPieceSize) {
        const Bytes noise = SyntheticInputs()[5].data;
        data.insert(data.end(), noise.begin(), noise.end());
    }
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        size_t offset = 0;
        int writes = 0;
        const codec::EncodeOutcome outcome = codec::EncodeStream(
            codec::Method::Lh5, codec::kFastestLevel,
            [&](uint8_t* buffer, size_t capacity) -> int64_t {
                const size_t n = std::min(capacity, data.size() - offset);
                std::memcpy(buffer, data.data() + offset, n);
                offset += n;
                return static_cast<int64_t>(n);
            },
            [&](const uint8_t*, size_t) {
                ++writes;
                return false;
            },
            threads);
        EXPECT_FALSE(outcome.ok);
        EXPECT_TRUE(outcome.sinkStopped);
        EXPECT_EQ(writes, 1);
        EXPECT_LT(offset, data.size()) << "reading goes on after the sink stopped";
    }
}

}  // namespace
