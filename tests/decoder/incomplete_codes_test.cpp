// Faults caught: code-length tables that do not form a complete prefix code being accepted
// (and then decoded into garbage or out of the tables), complete ones being refused, a refused
// table reported as a successful end, and all-zero tables refused although no item uses them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Expectations.h"
#include "StreamBuilder.h"
#include "tests/support/EngineProbe.h"

namespace {

using namespace decoder_test;

class IncompleteCodesTable : public ::testing::Test {
protected:
    void SetUp() override {
        CoderBufferInfo info{};
        ASSERT_EQ(engine.InitUncompress(&info, 6), ResultOk);
    }
    bool Build(const std::vector<uint16_t>& lengths, int t) {
        table.assign(static_cast<size_t>(1) << t, 0x1234);
        return LZHEngineProbe(engine).BuildDecodeTable(lengths.data(), static_cast<int>(lengths.size()), t, table.data());
    }
    LZHCoderFrozen engine;
    std::vector<LZHDecode::Entry> table;
};

TEST_F(IncompleteCodesTable, RefusesCodesThatAreNotCompleteAndLeavesEverythingAlone) {
    const std::vector<std::vector<uint16_t>> refused = {
        {1},                           // one code of one bit: half the code space
        {1, 2},                        // three quarters
        {1, 1, 1, 1},                  // twice the code space (sums past 65,536 must not wrap)
        {1, 1, 1},                     // over-full by half
        {2, 2, 2, 2, 16},              // over-full by one 16-bit code
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},  // one 16-bit code missing
    };
    for (const auto& lengths : refused) {
        SCOPED_TRACE(::testing::PrintToString(lengths));
        for (int t : {8, 12}) {
            EXPECT_FALSE(Build(lengths, t));
            EXPECT_EQ(engine.Status(), ResultOk) << "a refused code is not corrupt data by itself";
            EXPECT_EQ(table, std::vector<LZHDecode::Entry>(table.size(), 0x1234)) << "table touched";
        }
    }
}

TEST_F(IncompleteCodesTable, BuildsCompleteCodesAndAcceptsAnAllZeroTableAsUnused) {
    ASSERT_TRUE(Build({0, 1, 1}, 8));
    EXPECT_EQ(table[0], LZHDecode::SymbolEntry(1, 1));
    EXPECT_EQ(table[127], LZHDecode::SymbolEntry(1, 1));
    EXPECT_EQ(table[128], LZHDecode::SymbolEntry(2, 1));
    EXPECT_EQ(table[255], LZHDecode::SymbolEntry(2, 1));

    ASSERT_TRUE(Build(std::vector<uint16_t>(19, 0), 8));
    for (LZHDecode::Entry entry : table) {
        EXPECT_TRUE(LZHDecode::IsTree(entry) && LZHDecode::ValueOf(entry) >= LZHEngine::TreeNodeLimit)
            << "an unused code decodes nothing";
    }
}

// Streams: a refused table ends decoding; since the expected size is not reached, that is
// corrupt data and not a successful end. A refused table after the expected size is never read.
struct RefusedCase {
    const char* name;
    std::vector<int> symbolLengths;    // empty: the builder's complete code
    std::vector<int> positionLengths;  // empty: the builder's complete code
    std::vector<Item> items;           // of the block with the refused table
};

TEST(IncompleteCodesStreams, RefusedTableInALaterBlockIsCorruptDataNotAnEnd) {
    const std::vector<RefusedCase> cases = {
        {"incomplete symbol code", [] { std::vector<int> l(100, 0); l['a'] = 1; l['b'] = 2; return l; }(), {},
         {Literal('a'), Literal('b')}},
        {"over-full symbol code", [] { std::vector<int> l(100, 0); l['a'] = l['b'] = l['c'] = 1; return l; }(), {},
         {Literal('a'), Literal('b'), Literal('c')}},
        {"incomplete position code", {}, {0, 1, 2}, {Literal('a'), Match(3, 1), Match(3, 2)}},
        {"over-full position code", {}, {1, 1, 1}, {Literal('a'), Match(3, 0), Match(3, 1), Match(3, 2)}},
    };
    const MethodInfo m = MethodOf(5);
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Block first{{Literal('a'), Literal('b'), Match(3, 1)}};
        Block second{c.items};
        if (!c.symbolLengths.empty()) second.symbolLengths = c.symbolLengths;
        if (!c.positionLengths.empty()) second.positionLengths = c.positionLengths;
        BitWriter w;
        PutBlock(w, m, first);
        PutBlock(w, m, second);

        const std::vector<uint8_t> firstBytes = Expand({first});
        // Also with input to spare, so that the fast path of block headers meets the refused
        // table (it leaves it to the resumable routines).
        for (size_t spare : {size_t{0}, size_t{4096}}) {
            SCOPED_TRACE("bytes to spare: " + std::to_string(spare));
            std::vector<uint8_t> stream = w.Bytes();
            stream.resize(stream.size() + spare, 0x5A);
            ExpectCorruptEveryWay(5, firstBytes.size() + 9, stream);
            // Exactly the first block's bytes expected: the refused block is never reached.
            ExpectSameEveryWay(5, firstBytes.size(), stream, firstBytes);
        }
    }
}

TEST(IncompleteCodesStreams, AllZeroTablesThatNoItemUsesAreAccepted) {
    const MethodInfo m = MethodOf(6);
    // Only literals: a position table of five zero lengths is never decoded with.
    BitWriter w;
    w.Put(2, 16);
    PutAuxTable(w, DefaultLengthCode(), LZHFormat::LengthCountWidth, true);
    std::vector<int> lengths('o' + 1, 0);
    lengths['k'] = 1;
    lengths['o'] = 1;
    PutSymbolLengths(w, lengths, DefaultLengthCode());
    PutAuxTable(w, std::vector<int>(5, 0), m.positionWidth, false);
    w.Put(1, 1);  // 'o'
    w.Put(0, 1);  // 'k'
    ExpectSameEveryWay(6, 2, w.Bytes(), {'o', 'k'});
    std::vector<uint8_t> spare = w.Bytes();
    spare.resize(spare.size() + 4096, 0x5A);  // the fast path of block headers reads this one
    ExpectSameEveryWay(6, 2, spare, {'o', 'k'});

    // A length code of all-zero lengths ahead of a one-symbol symbol table, which needs none.
    BitWriter z;
    z.Put(3, 16);
    PutAuxTable(z, std::vector<int>(19, 0), LZHFormat::LengthCountWidth, true);
    PutSingle(z, 'z', LZHFormat::SymbolCountWidth);
    PutSingle(z, 0, m.positionWidth);
    ExpectSameEveryWay(6, 3, z.Bytes(), {'z', 'z', 'z'});
    spare = z.Bytes();
    spare.resize(spare.size() + 4096, 0x5A);
    ExpectSameEveryWay(6, 3, spare, {'z', 'z', 'z'});
}

}  // namespace
