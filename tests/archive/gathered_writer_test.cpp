// Faults caught in gathering extracted data into whole-buffer writes, on the caller's thread
// (GatheredWriter) and on a writing thread with two buffers (BackgroundWriter): bytes lost,
// repeated or reordered across buffer edges, a piece held back at the end, writes that are not
// whole buffers (which would lose the point), a failed write that is not reported or is
// followed by more writes, a buffer refilled while it is still being written.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include "tools/archive/BackgroundWriter.h"
#include "tools/archive/GatheredWriter.h"

namespace {

struct Sink {
    std::vector<uint8_t> bytes;
    std::vector<size_t> writes;
    size_t failAtWrite = SIZE_MAX;  // the index of the write that fails
    size_t attempts = 0;
    bool slow = false;  // each write takes a while, so that a writing thread lags behind
    std::thread::id writingThread;

    host::ByteWriter Writer() {
        return [this](const uint8_t* data, size_t size) {
            writingThread = std::this_thread::get_id();
            if (attempts++ == failAtWrite) return false;
            // Read the data twice, apart in time: a buffer refilled during the write shows.
            std::vector<uint8_t> early(data, data + size);
            if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (std::memcmp(early.data(), data, size) != 0) return false;
            writes.push_back(size);
            bytes.insert(bytes.end(), data, data + size);
            return true;
        };
    }
};

// The writers behind one interface: Write, Flush, and whether writes are made elsewhere.
struct Gathered {
    static constexpr bool kOwnThread = false;
    std::vector<uint8_t> buffer;
    archive::GatheredWriter writer;
    Gathered(size_t capacity, host::ByteWriter out) : buffer(capacity), writer(buffer.data(), capacity, std::move(out)) {}
};
struct Background {
    static constexpr bool kOwnThread = true;
    std::vector<uint8_t> buffer;
    archive::BackgroundWriter writer;
    Background(size_t capacity, host::ByteWriter out)
        : buffer(2 * capacity), writer(buffer.data(), buffer.data() + capacity, capacity, std::move(out)) {}
};

template <typename W>
class Writers : public testing::Test {};
using WriterKinds = testing::Types<Gathered, Background>;
TYPED_TEST_SUITE(Writers, WriterKinds);

std::vector<uint8_t> Counting(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 31 + i / 251);
    return bytes;
}

TYPED_TEST(Writers, PiecesComeOutWholeInBufferSizedWrites) {
    constexpr size_t kCapacity = 64;
    struct Case {
        const char* name;
        std::vector<size_t> pieces;
    };
    const Case cases[] = {
        {"nothing", {}},
        {"one short piece", {10}},
        {"pieces that fill the buffer exactly", {32, 32, 64}},
        {"pieces across buffer edges", {26, 26, 26, 26, 26, 26, 26}},
        {"empty pieces between", {0, 63, 0, 1, 0, 65}},
        {"a piece of several buffers while nothing is held", {200}},
        {"a piece of several buffers while some is held", {5, 200, 3}},
        {"a piece of exactly one buffer", {64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t total = std::accumulate(c.pieces.begin(), c.pieces.end(), size_t{0});
        const std::vector<uint8_t> input = Counting(total);
        Sink sink;
        sink.slow = true;
        TypeParam made(kCapacity, sink.Writer());
        auto& writer = made.writer;
        size_t at = 0;
        for (size_t piece : c.pieces) {
            ASSERT_TRUE(writer.Write(input.data() + at, piece));
            at += piece;
        }
        ASSERT_TRUE(writer.Flush());
        if (!sink.writes.empty()) {
            EXPECT_EQ(sink.writingThread != std::this_thread::get_id(), TypeParam::kOwnThread);
        }
        EXPECT_EQ(sink.bytes, input);
        // Every write but the last is a whole number of buffers, so the file offset of each
        // write stays a multiple of the buffer size.
        for (size_t i = 0; i + 1 < sink.writes.size(); ++i) {
            EXPECT_EQ(sink.writes[i] % kCapacity, 0u) << "write " << i << " of " << sink.writes[i];
        }
        for (size_t size : sink.writes) EXPECT_GT(size, 0u);
    }
}

TYPED_TEST(Writers, AFailedWriteIsReportedAndNothingIsWrittenAfterIt) {
    const std::vector<uint8_t> input = Counting(1000);
    for (size_t failAt : {size_t{0}, size_t{1}, size_t{3}}) {
        SCOPED_TRACE("failing write " + std::to_string(failAt));
        Sink sink;
        sink.failAtWrite = failAt;
        TypeParam made(100, sink.Writer());
        auto& writer = made.writer;
        bool allTaken = true;
        for (size_t at = 0; at < input.size(); at += 30) {
            allTaken = writer.Write(input.data() + at, std::min<size_t>(30, input.size() - at)) && allTaken;
        }
        const bool flushed = writer.Flush();
        EXPECT_FALSE(allTaken && flushed);
        EXPECT_EQ(sink.attempts, failAt + 1) << "a write was tried after the failed one";
        EXPECT_FALSE(writer.Write(input.data(), 1));
        EXPECT_FALSE(writer.Flush());
    }
}

}  // namespace
