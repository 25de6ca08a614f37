// Data lost or changed on its way through the stream drivers and the real plug-in: input
// sizes around the coder's block size (the end marked by a short block, or by an empty block
// after full ones), compressed with the driver and read back with both methods the stream
// form is read with. While a direction of the codec is not there yet, its test is skipped,
// never passed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/CoderSession.h"
#include "host/StreamDriver.h"
#include "tests/host/StreamFixtures.h"

namespace {

std::vector<uint8_t> MixedBytes(size_t n) {
    // Runs, repeats at varying distances and noise, so that literals and matches both occur.
    std::vector<uint8_t> bytes(n);
    uint32_t state = 12345;
    for (size_t i = 0; i < n; ++i) {
        state = state * 1103515245u + 12345u;
        uint32_t r = state >> 16;
        if (i >= 300 && r % 4 == 0) {
            bytes[i] = bytes[i - 1 - r % 300];
        } else if (r % 4 == 1) {
            bytes[i] = static_cast<uint8_t>(i / 64);
        } else {
            bytes[i] = static_cast<uint8_t>(r);
        }
    }
    return bytes;
}

TEST(StreamRoundTrip, DriversCarryEveryByteThroughTheRealCoder) {
    std::string error;
    auto session = host::CoderSession::Open(LZH_PLUGIN_PATH, error);
    ASSERT_NE(session, nullptr) << error;
    bool decoderMissing = false;
    for (size_t size : {0u, 1u, 16383u, 16384u, 16385u, 32768u, 100001u}) {
        SCOPED_TRACE("size " + std::to_string(size));
        std::vector<uint8_t> input = MixedBytes(size);
        std::vector<uint8_t> packed;
        // Odd reader pieces: the driver still hands over full blocks.
        host::StreamOutcome packing = host::CompressStream(*session, MemoryReader(input, 1000), MemoryWriter(packed));
        if (packing.result == ResultNotImplemented) GTEST_SKIP() << "compression not there yet";
        ASSERT_TRUE(packing.ok) << packing.error;
        EXPECT_EQ(packing.bytesIn, size);
        EXPECT_EQ(packing.bytesOut, packed.size());
        EXPECT_FALSE(packed.empty()) << "even an empty input gives a stream";

        for (int32_t method : {6, 7}) {
            std::vector<uint8_t> unpacked;
            host::StreamOutcome unpacking =
                host::DecompressStream(*session, method, size, MemoryReader(packed, 777), MemoryWriter(unpacked));
            if (unpacking.result == ResultNotImplemented) {
                decoderMissing = true;
                continue;
            }
            ASSERT_TRUE(unpacking.ok) << "method " << method << ": " << unpacking.error;
            EXPECT_TRUE(unpacked == input) << "method " << method;
        }
    }
    if (decoderMissing) GTEST_SKIP() << "compression checked; decompression not there yet";
}

TEST(StreamRoundTrip, TruncatedStreamIsAnErrorNotShortOutput) {
    std::string error;
    auto session = host::CoderSession::Open(LZH_PLUGIN_PATH, error);
    ASSERT_NE(session, nullptr) << error;
    std::vector<uint8_t> input = MixedBytes(50000);
    std::vector<uint8_t> packed;
    host::StreamOutcome packing = host::CompressStream(*session, MemoryReader(input), MemoryWriter(packed));
    if (packing.result == ResultNotImplemented) GTEST_SKIP() << "compression not there yet";
    ASSERT_TRUE(packing.ok) << packing.error;
    packed.resize(packed.size() / 2);
    std::vector<uint8_t> unpacked;
    host::StreamOutcome unpacking =
        host::DecompressStream(*session, 6, input.size(), MemoryReader(packed), MemoryWriter(unpacked));
    if (unpacking.result == ResultNotImplemented) GTEST_SKIP() << "decompression not there yet";
    EXPECT_FALSE(unpacking.ok);
    EXPECT_LT(unpacking.bytesOut, input.size());
    EXPECT_EQ(unpacking.bytesOut, unpacked.size());
}

}  // namespace
