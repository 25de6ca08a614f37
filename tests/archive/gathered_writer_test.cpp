// Faults caught in gathering extracted data into whole-buffer writes: bytes lost, repeated or
// reordered across buffer edges, a piece held back at the end, writes that are not whole
// buffers (which would lose the point), and a failed write that is not reported or is
// followed by more writes.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "tools/archive/GatheredWriter.h"

namespace {

struct Sink {
    std::vector<uint8_t> bytes;
    std::vector<size_t> writes;
    size_t failAtWrite = SIZE_MAX;  // the index of the write that fails
    size_t attempts = 0;

    host::ByteWriter Writer() {
        return [this](const uint8_t* data, size_t size) {
            if (attempts++ == failAtWrite) return false;
            writes.push_back(size);
            bytes.insert(bytes.end(), data, data + size);
            return true;
        };
    }
};

std::vector<uint8_t> Counting(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 31 + i / 251);
    return bytes;
}

TEST(GatheredWriter, PiecesComeOutWholeInBufferSizedWrites) {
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
        std::vector<uint8_t> buffer(kCapacity);
        Sink sink;
        archive::GatheredWriter writer(buffer.data(), buffer.size(), sink.Writer());
        size_t at = 0;
        for (size_t piece : c.pieces) {
            ASSERT_TRUE(writer.Write(input.data() + at, piece));
            at += piece;
        }
        ASSERT_TRUE(writer.Flush());
        EXPECT_EQ(sink.bytes, input);
        // Every write but the last is a whole number of buffers, so the file offset of each
        // write stays a multiple of the buffer size.
        for (size_t i = 0; i + 1 < sink.writes.size(); ++i) {
            EXPECT_EQ(sink.writes[i] % kCapacity, 0u) << "write " << i << " of " << sink.writes[i];
        }
        for (size_t size : sink.writes) EXPECT_GT(size, 0u);
    }
}

TEST(GatheredWriter, AFailedWriteIsReportedAndNothingIsWrittenAfterIt) {
    const std::vector<uint8_t> input = Counting(1000);
    for (size_t failAt : {size_t{0}, size_t{1}, size_t{3}}) {
        SCOPED_TRACE("failing write " + std::to_string(failAt));
        std::vector<uint8_t> buffer(100);
        Sink sink;
        sink.failAtWrite = failAt;
        archive::GatheredWriter writer(buffer.data(), buffer.size(), sink.Writer());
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
