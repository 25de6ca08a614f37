// Faults in the handoff of input blocks to the sliding window: items that change with the block
// split or with the way the end is told, bytes lost or read twice at a refill or a shift,
// matches whose distance is wrong after a shift.
#include <gtest/gtest.h>

#include "EngineDriver.h"

namespace compressor_test {
namespace {

constexpr size_t Dict = LZHEngine::EncoderDictSize;

// Text with long repeats and matches that span the window shifts.
Bytes Repetitive(size_t size) {
    const Bytes words = RandomBytes(3000, 11, 6);
    Bytes out;
    size_t i = 0;
    while (out.size() < size) {
        const size_t from = (words[i % words.size()] * 37u + i) % (words.size() - 300);
        const size_t length = 3 + words[(i + 1) % words.size()] * 20u % 290;
        out.insert(out.end(), words.begin() + static_cast<long>(from), words.begin() + static_cast<long>(from + length));
        out.push_back(static_cast<uint8_t>('A' + i % 26));
        ++i;
    }
    out.resize(size);
    return out;
}

struct Split {
    const char* name;
    BlockSizes sizes;
    EndSignal end;
};

std::vector<Split> Splits() {
    return {
        {"Blocks16384EmptyEnd", FixedBlocks(Dict), EndSignal::EmptyBlock},
        {"Blocks1", FixedBlocks(1), EndSignal::WithLastBlock},
        {"Blocks7", FixedBlocks(7), EndSignal::EmptyBlock},
        {"Blocks4095", FixedBlocks(4095), EndSignal::WithLastBlock},
        {"Blocks16383", FixedBlocks(Dict - 1), EndSignal::EmptyBlock},
        // The first fill completes exactly, then refills of exactly the missing size.
        {"ExactFits", [](size_t i) { return i == 0 ? Dict : i == 1 ? size_t{256} : Dict; },
         EndSignal::WithLastBlock},
        {"MixedWithEmptyBlocks",
         [](size_t i) {
             static constexpr size_t kSizes[] = {0, 16384, 1, 0, 9999, 16384, 256, 16128, 3, 16381};
             return kSizes[i % std::size(kSizes)];
         },
         EndSignal::EmptyBlock},
        {"Pseudorandom",
         [](size_t i) { return (static_cast<size_t>(i * 2654435761u) >> 7) % (Dict + 1); },
         EndSignal::WithLastBlock},
    };
}

struct HandoffInput {
    const char* name;
    Bytes data;
};

void PrintTo(const HandoffInput& c, std::ostream* os) { *os << c.name; }

class WindowHandoff : public testing::TestWithParam<HandoffInput> {};

TEST_P(WindowHandoff, ItemsAndBytesDoNotDependOnTheBlockSplit) {
    const Bytes& input = GetParam().data;
    if (input.empty()) GTEST_SKIP() << "corpus file not found in " << LZH_CORPUS_DIR;

    EngineDriver reference;
    const CompressOutcome expected = reference.Compress(input, FixedBlocks(Dict), EndSignal::WithLastBlock);
    ASSERT_EQ(Replay(expected.items), input);

    for (const Split& split : Splits()) {
        SCOPED_TRACE(split.name);
        EngineDriver driver;
        const CompressOutcome got = driver.Compress(input, split.sizes, split.end);
        EXPECT_TRUE(got.items == expected.items) << "items differ";
        EXPECT_TRUE(got.stream == expected.stream) << "stream bytes differ";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, WindowHandoff,
    testing::Values(HandoffInput{"Repetitive", Repetitive(5 * Dict + 77)},
                    HandoffInput{"FourLetters", RandomBytes(3 * Dict + 256, 5, 4)},
                    HandoffInput{"OneWindowPlusLookahead", RandomBytes(2 * Dict + 256, 6, 3)},
                    HandoffInput{"Text", CorpusFile("alice29.txt", 80000)}),
    [](const testing::TestParamInfo<HandoffInput>& info) { return std::string(info.param.name); });

// The results a host sees: one ResultInputConsumed per prepared block, whatever the blocks
// hold, and a refill block of exactly the size the window still wants is followed by one more
// request before the loop goes on.
TEST(WindowHandoffResults, OneInputRequestPerBlock) {
    const Bytes input = Repetitive(4 * Dict);
    EngineDriver driver;
    const CompressOutcome got = driver.Compress(input, FixedBlocks(Dict), EndSignal::EmptyBlock);
    const auto requests = std::count(got.results.begin(), got.results.end(), ResultInputConsumed);
    EXPECT_EQ(requests, 5);  // four blocks and the empty one that ends the input
    EXPECT_EQ(Replay(got.items), input);
}

TEST(WindowHandoffResults, ExactRefillAsksForOneMoreBlock) {
    const Bytes input = RandomBytes(4 * Dict, 8, 5);
    const uint8_t* p = input.data();
    EngineDriver driver;
    LZHCoderFrozen& e = driver.Engine();

    // First fill: 16,384 bytes, then the 256 that complete it.
    e.PrepareCompressBuffer(p, Dict);
    EXPECT_EQ(driver.Call(), ResultInputConsumed);
    e.PrepareCompressBuffer(p + Dict, 256);
    driver.CallUntilInputConsumed();  // runs to the first shift
    // The refill wants 16,384 bytes and gets exactly that: taken whole, one more request.
    e.PrepareCompressBuffer(p + Dict + 256, Dict);
    const size_t itemsBefore = driver.Items().size();
    EXPECT_EQ(driver.Call(), ResultInputConsumed);
    EXPECT_EQ(driver.Items().size(), itemsBefore) << "the loop went on before the extra request";
    // The next block is kept back whole until the following shift.
    e.PrepareCompressBuffer(p + 2 * Dict + 256, Dict - 256);
    driver.CallUntilInputConsumed();
    EXPECT_GT(driver.Items().size(), itemsBefore);
    e.PrepareCompressBuffer(p + 3 * Dict, Dict);
    e.FlushCompressBuffer();
    driver.CallUntilInputConsumed();
    EXPECT_EQ(Replay(driver.Items()), input);
    EXPECT_EQ(driver.Items(), ItemsOf(input));
}

// A buffer call before any block is prepared takes nothing; a host that calls again without
// preparing a new block, or that ends the input without an empty block, adds nothing: a block
// is read once.
TEST(WindowHandoffResults, BlockIsReadOnce) {
    const Bytes input = Repetitive(2 * Dict + 1000);
    const std::vector<Item> expected = ItemsOf(input);
    const uint8_t* p = input.data();

    EngineDriver driver;
    LZHCoderFrozen& e = driver.Engine();
    EXPECT_EQ(driver.Call(), ResultInputConsumed);
    size_t offset = 0;
    while (offset < input.size()) {
        const size_t size = std::min(Dict, input.size() - offset);
        e.PrepareCompressBuffer(p + offset, static_cast<uint32_t>(size));
        offset += size;
        driver.CallUntilInputConsumed();
        EXPECT_EQ(driver.Call(), ResultInputConsumed);  // the same block again: nothing new
    }
    e.FlushCompressBuffer();  // no empty block prepared
    driver.CallUntilInputConsumed();
    EXPECT_EQ(driver.Items(), expected);
}

}  // namespace
}  // namespace compressor_test
