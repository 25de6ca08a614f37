// Faults caught: output that depends on where the input blocks end or where the output ring
// fills — a suspension that loses or repeats bits, a ring delivered at the wrong size, a match
// copy that goes wrong where it wraps or crosses the end of the ring — and buffer calls that
// re-read an old block or start over after the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Expectations.h"
#include "RandomItems.h"
#include "StreamBuilder.h"

namespace {

using namespace decoder_test;

int WindowOf(int method) { return LZHEngine::WindowSizeOf(static_cast<uint32_t>(method)); }

// Items that fill the ring to exactly `bytes` with matches of 256, the last `literalTail`
// bytes written as literals.
std::vector<Item> FillTo(size_t bytes, size_t literalTail) {
    std::vector<Item> items{Literal('#')};
    size_t produced = 1;
    while (produced + 256 <= bytes - literalTail) {
        items.push_back(Match(256, 0));
        produced += 256;
    }
    while (produced < bytes - literalTail) {
        items.push_back(Literal('.'));
        ++produced;
    }
    for (size_t k = 0; k < literalTail; ++k) items.push_back(Literal(static_cast<uint8_t>('0' + k % 10)));
    return items;
}

struct RingCase {
    const char* name;
    int method;
    std::vector<Item> items;
};

// The produced counts of the ResultOk calls: full rings, then the rest.
std::vector<uint32_t> RingPieces(size_t bytes, uint32_t window) {
    std::vector<uint32_t> pieces(bytes / window, window);
    if (bytes % window != 0) pieces.push_back(static_cast<uint32_t>(bytes % window));
    return pieces;
}

void PrintTo(const RingCase& c, std::ostream* os) { *os << c.name; }

std::vector<RingCase> RingCases() {
    std::vector<RingCase> cases;
    for (int method : {4, 6, 7}) {
        const uint32_t w = static_cast<uint32_t>(WindowOf(method));
        // The last byte of the stream is the last byte of the ring, written by a literal and by
        // a match: the ring is delivered full, and the end finds it empty.
        cases.push_back({"exactly one ring, literal last", method, FillTo(w, 3)});
        cases.push_back({"exactly one ring, match last", method, FillTo(w, 0)});
        // A match that fills the ring and goes on at index 0; then matches whose source wraps
        // around the end of the ring, and one reaching into the previous turn of the ring.
        std::vector<Item> items = FillTo(w - 100, 7);
        items.push_back(Match(250, 3));  // crosses the end of the ring
        items.push_back(Match(200, 300));  // source wraps
        items.push_back(Literal('w'));
        // The largest position: the source lies at or after the destination.
        items.push_back(Match(256, (1 << LZHFormat::Methods[method - 4].dictBits) - 1));
        items.push_back(Match(17, 0));
        cases.push_back({"match crosses the ring end, sources wrap", method, items});
    }
    return cases;
}

class BlockBoundariesRing : public ::testing::TestWithParam<RingCase> {};

TEST_P(BlockBoundariesRing, RingIsDeliveredFullAndMatchesCopyAcrossItsEnd) {
    const RingCase& c = GetParam();
    const std::vector<Block> blocks{Block{c.items}};
    const std::vector<uint8_t> expected = Expand(blocks);
    const std::vector<uint8_t> stream = BuildStream(MethodOf(c.method), blocks);
    ExpectSameEveryWay(c.method, expected.size(), stream, expected);
    const std::vector<uint32_t> pieces = RingPieces(expected.size(), static_cast<uint32_t>(WindowOf(c.method)));
    EXPECT_EQ(RunWhole(c.method, expected.size(), stream).pieces, pieces);
    EXPECT_EQ(RunBytewise(c.method, expected.size(), stream).pieces, pieces);
}

INSTANTIATE_TEST_SUITE_P(Streams, BlockBoundariesRing, ::testing::ValuesIn(RingCases()), CaseName());

// Long streams of many blocks over several ring turns, for every method: protocol blocks (the
// fast path), one byte at a time (only the resumable path) and odd piece sizes all agree.
TEST(BlockBoundariesLong, EveryPieceSizeGivesTheSameOutput) {
    for (int method = 4; method <= 7; ++method) {
        SCOPED_TRACE("method " + std::to_string(method));
        const std::vector<Block> blocks = RandomBlocks(static_cast<uint32_t>(method), method, 200000, 3000, 5, 64);
        const std::vector<uint8_t> expected = Expand(blocks);
        const std::vector<uint8_t> stream = BuildStream(MethodOf(method), blocks);
        ExpectSameEveryWay(method, expected.size(), stream, expected, ResultInputConsumed, 0);
        for (size_t piece : {size_t{2}, size_t{3}, size_t{7}, size_t{4093}}) {
            SCOPED_TRACE("pieces of " + std::to_string(piece));
            ExpectRun(RunPieces(method, expected.size(), stream, PiecesOf(stream.size(), piece)), expected,
                      ResultInputConsumed);
        }
    }
}

// Block headers that the end of an input block cuts: the header fast path reads a header while
// the input block holds the bytes it reads, and leaves a header that runs into the block's end
// to the resumable routines, wherever in it the end falls. Each stream's second header is cut at
// every byte: same bytes as when the stream comes whole or one byte at a time.
struct HeaderCutCase {
    const char* name;
    int method;
    std::vector<Block> blocks;
};

void PrintTo(const HeaderCutCase& c, std::ostream* os) { *os << c.name; }

std::vector<HeaderCutCase> HeaderCutCases() {
    std::vector<HeaderCutCase> cases;
    const std::vector<Item> opening{Literal('a'), Match(5, 0), Literal('b'), Literal('c')};

    // Every symbol used: 510 symbol lengths, each a length-code symbol of its own.
    std::vector<Item> every;
    for (int c = 0; c < 256; ++c) every.push_back(Literal(static_cast<uint8_t>(c)));
    for (int length = 3; length <= 256; ++length) every.push_back(Match(length, length * 7 % 8000));
    cases.push_back({"every symbol, lh5", 5, {Block{opening}, Block{every}, Block{opening}}});

    // A few symbols far apart: single zeros, short and long zero runs between the lengths; and
    // every position code of lh7.
    std::vector<Item> sparse{Literal(0), Literal(2), Literal(9), Literal(40), Literal(200)};
    for (int j = 0; j < 17; ++j) sparse.push_back(Match(j % 2 == 0 ? 3 : 140, j == 0 ? 0 : (1 << (j - 1)) + j));
    sparse.push_back(Match(256, 65535));
    cases.push_back({"zero runs and every position code, lh7", 7, {Block{opening}, Block{sparse}, Block{opening}}});

    // A code with lengths up to 16 (its long codes go through the tree), and a one-symbol
    // position code.
    Block deep;
    std::vector<int> lengths(LZHFormat::SymbolCount, 0);
    const std::string letters = "abcdefghijklmnop";
    for (int k = 0; k < 15; ++k) lengths[static_cast<size_t>(letters[k])] = k + 1;
    lengths[static_cast<size_t>('p')] = 16;
    lengths[259] = 16;  // the match of length 6
    deep.symbolLengths = lengths;
    for (int round = 0; round < 3; ++round) {
        for (char c : letters) deep.items.push_back(Literal(static_cast<uint8_t>(c)));
        deep.items.push_back(Match(6, 100));
    }
    cases.push_back({"codes of up to 16 bits, lh6", 6, {Block{opening}, deep, Block{opening}}});
    return cases;
}

class BlockBoundariesHeaderCuts : public ::testing::TestWithParam<HeaderCutCase> {};

TEST_P(BlockBoundariesHeaderCuts, EveryCutThroughAHeaderGivesTheSameOutput) {
    const HeaderCutCase& c = GetParam();
    const std::vector<uint8_t> expected = Expand(c.blocks);
    const std::vector<uint8_t> stream = BuildStream(MethodOf(c.method), c.blocks);
    ExpectSameEveryWay(c.method, expected.size(), stream, expected, ResultInputConsumed, stream.size());
}

INSTANTIATE_TEST_SUITE_P(Streams, BlockBoundariesHeaderCuts, ::testing::ValuesIn(HeaderCutCases()), CaseName());

// While suspended, the stacks hold no more than the deepest chain of the decoder (six tags,
// four values), whatever field a suspension falls into, and they are empty after the end.
TEST(BlockBoundariesStacks, SuspensionsStayWithinTheDeepestChainAndEndEmpty) {
    const std::vector<Block> blocks = RandomBlocks(11, 7, 30000, 700);
    const std::vector<uint8_t> expected = Expand(blocks);
    const std::vector<uint8_t> stream = BuildStream(MethodOf(7), blocks);

    LZHCoderFrozen engine;
    CoderBufferInfo info{};
    info.outputSize64Low = static_cast<uint32_t>(expected.size());
    ASSERT_EQ(engine.InitUncompress(&info, 7), ResultOk);
    std::vector<uint8_t> out(info.outputBufferSize);
    std::vector<uint8_t> decoded;
    int maxTags = 0;
    int maxValues = 0;
    size_t fed = 0;
    auto feed = [&] {
        engine.PrepareUncompressBuffer(stream.data() + fed, 1);
        ++fed;
        if (fed < stream.size()) LZHEngineProbe(engine).Decoder().lastBlockHandedOver = 0;
    };
    feed();
    CoderResult r = 0;
    for (size_t guard = 0; guard < stream.size() * 4; ++guard) {
        uint32_t produced = 0;
        r = engine.UncompressBuffer(out.data(), static_cast<uint32_t>(out.size()), &produced);
        decoded.insert(decoded.end(), out.begin(), out.begin() + produced);
        maxTags = std::max(maxTags, engine.TagStack().Size());
        maxValues = std::max(maxValues, engine.ValueStack().Size());
        if (r == ResultOk) continue;
        if (r != ResultInputConsumed || fed == stream.size()) break;
        feed();
    }
    EXPECT_EQ(r, ResultInputConsumed);
    EXPECT_TRUE(decoded == expected);
    EXPECT_LE(maxTags, 6);
    EXPECT_LE(maxValues, 4);
    EXPECT_TRUE(engine.TagStack().Empty());
    EXPECT_TRUE(engine.ValueStack().Empty());
}

class BlockBoundariesCalls : public ::testing::Test {
protected:
    void Init(int method, size_t expectedSize) {
        engine = std::make_unique<LZHCoderFrozen>();
        CoderBufferInfo info{};
        info.outputSize64Low = static_cast<uint32_t>(expectedSize);
        ASSERT_EQ(engine->InitUncompress(&info, static_cast<uint32_t>(method)), ResultOk);
        out.assign(info.outputBufferSize, 0);
        window = info.inputBlockSize;
    }
    CoderResult Call(uint32_t& produced) {
        produced = 12345;
        return engine->UncompressBuffer(out.data(), static_cast<uint32_t>(out.size()), &produced);
    }
    std::unique_ptr<LZHCoderFrozen> engine;
    std::vector<uint8_t> out;
    uint32_t window = 0;
};

// After ResultInputConsumed asked for the next block, a call without one asks again and does
// not read the old block a second time.
TEST_F(BlockBoundariesCalls, CallWithoutTheRequestedBlockAsksAgain) {
    const std::vector<Block> blocks = RandomBlocks(5, 4, 70000, 4000, 8, 256);
    const std::vector<uint8_t> expected = Expand(blocks);
    const std::vector<uint8_t> stream = BuildStream(MethodOf(4), blocks);
    Init(4, expected.size());
    ASSERT_GT(stream.size(), 2u * window);

    std::vector<uint8_t> decoded;
    size_t fed = 0;
    auto feed = [&] {
        const size_t n = std::min<size_t>(window, stream.size() - fed);
        ASSERT_EQ(engine->PrepareUncompressBuffer(stream.data() + fed, static_cast<uint32_t>(n)), ResultOk);
        fed += n;
    };
    feed();
    int askedAgain = 0;
    for (int guard = 0; guard < 10000; ++guard) {
        uint32_t produced = 0;
        const CoderResult r = Call(produced);
        decoded.insert(decoded.end(), out.begin(), out.begin() + produced);
        if (r == ResultOk) continue;
        ASSERT_EQ(r, ResultInputConsumed);
        if (fed == stream.size()) break;
        const std::vector<uint8_t> ring = out;
        for (int again = 0; again < 2; ++again) {
            EXPECT_EQ(Call(produced), ResultInputConsumed);
            EXPECT_EQ(produced, 0u);
            ++askedAgain;
        }
        EXPECT_TRUE(out == ring) << "a repeated request touched the ring";
        feed();
    }
    EXPECT_GE(askedAgain, 4);
    EXPECT_TRUE(decoded == expected);
}

// A call made before the first block has been handed over asks for it and consumes nothing:
// the run then decodes the block as its first, not as input that follows a made-up zero byte.
TEST_F(BlockBoundariesCalls, CallBeforeTheFirstBlockAsksForIt) {
    for (int method : {4, 7}) {
        SCOPED_TRACE("method " + std::to_string(method));
        const std::vector<Block> blocks = RandomBlocks(9, method, 3000, 200);
        const std::vector<uint8_t> expected = Expand(blocks);
        const std::vector<uint8_t> stream = BuildStream(MethodOf(method), blocks);
        Init(method, expected.size());
        std::fill(out.begin(), out.end(), uint8_t{0x5A});
        uint32_t produced = 0;
        for (int call = 0; call < 2; ++call) {
            EXPECT_EQ(Call(produced), ResultInputConsumed);
            EXPECT_EQ(produced, 0u);
        }
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0x5A; }))
            << "a call without input wrote into the buffer";
        ASSERT_EQ(engine->PrepareUncompressBuffer(stream.data(), static_cast<uint32_t>(stream.size())), ResultOk);
        std::vector<uint8_t> decoded;
        CoderResult r = ResultOk;
        for (int guard = 0; guard < 100 && r == ResultOk; ++guard) {
            r = Call(produced);
            decoded.insert(decoded.end(), out.begin(), out.begin() + produced);
        }
        EXPECT_EQ(r, ResultInputConsumed);
        EXPECT_TRUE(decoded == expected) << decoded.size() << " bytes decoded";
    }
}

// After the end was reported, further calls report it again and touch nothing.
TEST_F(BlockBoundariesCalls, CallsAfterTheEndChangeNothing) {
    for (size_t size : {size_t{0}, size_t{5}, size_t{26624}}) {
        SCOPED_TRACE("expected size " + std::to_string(size));
        const std::vector<Block> blocks{Block{FillTo(std::max<size_t>(size, 1), 1)}};
        const std::vector<uint8_t> stream = BuildStream(MethodOf(5), blocks);
        Init(5, size);
        ASSERT_EQ(engine->PrepareUncompressBuffer(stream.data(), static_cast<uint32_t>(stream.size())), ResultOk);
        uint32_t produced = 0;
        CoderResult r = ResultOk;
        size_t total = 0;
        while ((r = Call(produced)) == ResultOk) total += produced;
        ASSERT_EQ(r, ResultInputConsumed);
        EXPECT_EQ(produced, 0u);
        EXPECT_EQ(total, size);
        const std::vector<uint8_t> after = out;
        for (int call = 0; call < 3; ++call) {
            EXPECT_EQ(Call(produced), ResultInputConsumed);
            EXPECT_EQ(produced, 0u);
        }
        EXPECT_TRUE(out == after) << "a call after the end wrote into the buffer";
        EXPECT_TRUE(engine->TagStack().Empty());
    }
}

}  // namespace
