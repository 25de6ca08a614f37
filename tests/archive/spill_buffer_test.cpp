// The buffer a worker packs a member into before its turn: bytes across the memory limit come
// back whole and in order, the memory part never exceeds the limit, and a buffer cleared after
// spilling (a file stored after its compression gave up) holds only what came after.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/archive/SpillBuffer.h"

namespace {

using archive::SpillBuffer;

std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = static_cast<uint8_t>(seed >> 24);
    }
    return bytes;
}

std::vector<uint8_t> Contents(SpillBuffer& buffer) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(buffer.CopyTo(
        [&](const uint8_t* data, size_t size, std::string&) {
            out.insert(out.end(), data, data + size);
            return true;
        },
        error))
        << error;
    return out;
}

TEST(SpillBuffer, BytesAcrossTheMemoryLimitComeBackInOrder) {
    for (size_t total : {size_t{0}, size_t{1000}, SpillBuffer::kMemoryLimit, SpillBuffer::kMemoryLimit + 1,
                         3 * SpillBuffer::kMemoryLimit + 12345}) {
        SCOPED_TRACE(total);
        const std::vector<uint8_t> bytes = Pattern(total, 7);
        SpillBuffer buffer;
        std::string error;
        // Pieces of odd sizes, one of them straddling the limit.
        for (size_t at = 0; at < total;) {
            const size_t piece = std::min<size_t>(total - at, 40000 + at % 777);
            ASSERT_TRUE(buffer.Append(bytes.data() + at, piece, error)) << error;
            at += piece;
        }
        EXPECT_EQ(buffer.Size(), total);
        EXPECT_EQ(buffer.Spilled(), total > SpillBuffer::kMemoryLimit ? total - SpillBuffer::kMemoryLimit : 0);
        EXPECT_TRUE(Contents(buffer) == bytes);
        // Read back twice: the same again.
        EXPECT_TRUE(Contents(buffer) == bytes);
    }
}

TEST(SpillBuffer, ClearedAfterSpillingHoldsOnlyWhatCameAfter) {
    SpillBuffer buffer;
    std::string error;
    const std::vector<uint8_t> first = Pattern(2 * SpillBuffer::kMemoryLimit, 1);
    ASSERT_TRUE(buffer.Append(first.data(), first.size(), error)) << error;
    buffer.Clear();
    EXPECT_EQ(buffer.Size(), 0u);
    const std::vector<uint8_t> second = Pattern(SpillBuffer::kMemoryLimit + 99, 2);
    ASSERT_TRUE(buffer.Append(second.data(), second.size(), error)) << error;
    EXPECT_TRUE(Contents(buffer) == second);
}

TEST(SpillBuffer, AFailingReaderStopsTheCopy) {
    SpillBuffer buffer;
    std::string error;
    const std::vector<uint8_t> bytes = Pattern(SpillBuffer::kMemoryLimit + 5000, 3);
    ASSERT_TRUE(buffer.Append(bytes.data(), bytes.size(), error));
    int calls = 0;
    EXPECT_FALSE(buffer.CopyTo(
        [&](const uint8_t*, size_t, std::string& why) {
            ++calls;
            why = "disk full";
            return false;
        },
        error));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(error, "disk full");
}

}  // namespace
