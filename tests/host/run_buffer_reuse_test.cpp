// Faults caught: a run that sees what an earlier run of the same coder left in the buffers the
// driver keeps from run to run — matches reaching before the first byte that copy an earlier
// member's bytes instead of spaces, or a run after a failed one that goes wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/CoderSession.h"
#include "host/StreamDriver.h"
#include "tests/decoder/StreamBuilder.h"
#include "tests/host/StreamFixtures.h"

namespace {

using namespace decoder_test;

// 'X' over more than the largest ring (lh7's), so that every byte of the output buffer the
// decoder uses has held an 'X'.
std::vector<Block> FillerBlocks() {
    std::vector<Item> items{Literal('X')};
    for (int k = 0; k < 400; ++k) items.push_back(Match(256, 0));
    return {Block{items}};
}

// Matches before the first byte, near and at the farthest position of the method.
std::vector<Block> ReachBackBlocks(int method) {
    const int largest = method == 4 ? 4095 : method == 5 ? 8191 : method == 6 ? 32767 : 65535;
    return {Block{{Match(10, 100), Literal('z'), Match(20, largest), Match(256, largest / 2), Literal('!'),
                   Match(5, 0)}}};
}

host::StreamOutcome Decode(host::CoderSession& session, int method, const std::vector<Block>& blocks,
                           std::vector<uint8_t>& out, size_t keepBytes = SIZE_MAX) {
    std::vector<uint8_t> stream = BuildStream(MethodOf(method), blocks);
    if (keepBytes < stream.size()) stream.resize(keepBytes);
    return host::DecompressStream(session, method, Expand(blocks).size(), MemoryReader(stream), MemoryWriter(out));
}

TEST(RunBufferReuse, MatchesBeforeTheStartCopySpacesAfterAnyEarlierRun) {
    std::string error;
    auto session = host::CoderSession::Open(LZH_PLUGIN_PATH, error);
    ASSERT_NE(session, nullptr) << error;
    // Each method after a filler of every other method, and after a compression run.
    for (int before : {4, 5, 6, 7, 0}) {
        for (int method = 4; method <= 7; ++method) {
            SCOPED_TRACE("lh" + std::to_string(method) + " after " +
                         (before == 0 ? std::string("a compression run") : "lh" + std::to_string(before)));
            std::vector<uint8_t> filler;
            if (before == 0) {
                const std::vector<uint8_t> input(100000, 'X');
                ASSERT_TRUE(host::CompressStream(*session, MemoryReader(input), MemoryWriter(filler)).ok);
            } else {
                ASSERT_TRUE(Decode(*session, before, FillerBlocks(), filler).ok);
                ASSERT_EQ(filler, Expand(FillerBlocks()));
            }
            std::vector<uint8_t> out;
            const host::StreamOutcome outcome = Decode(*session, method, ReachBackBlocks(method), out);
            ASSERT_TRUE(outcome.ok) << outcome.error;
            EXPECT_EQ(out, Expand(ReachBackBlocks(method)));
        }
    }
}

TEST(RunBufferReuse, ARunAfterAFailedOneDecodesCompletely) {
    std::string error;
    auto session = host::CoderSession::Open(LZH_PLUGIN_PATH, error);
    ASSERT_NE(session, nullptr) << error;
    for (int method = 4; method <= 7; ++method) {
        SCOPED_TRACE("lh" + std::to_string(method));
        std::vector<uint8_t> partial;
        EXPECT_FALSE(Decode(*session, method, FillerBlocks(), partial, 12).ok);
        std::vector<uint8_t> out;
        const host::StreamOutcome outcome = Decode(*session, method, ReachBackBlocks(method), out);
        ASSERT_TRUE(outcome.ok) << outcome.error;
        EXPECT_EQ(out, Expand(ReachBackBlocks(method)));
    }
}

}  // namespace
