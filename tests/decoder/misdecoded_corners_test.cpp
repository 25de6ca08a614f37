// Faults caught: valid streams at the corners of the format decoded to the wrong bytes —
// one-symbol tables that consume bits or skip the position, position codes 0 and 1, matches
// reaching before the start, codes of 16 bits through the trees, tables that store lengths up
// to the limits the format allows, and the parameters of each method.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "Expectations.h"
#include "StreamBuilder.h"

namespace {

using namespace decoder_test;

std::vector<Item> Text(const std::string& text) {
    std::vector<Item> items;
    for (char ch : text) items.push_back(Literal(static_cast<uint8_t>(ch)));
    return items;
}

std::vector<Item> Concat(std::vector<Item> a, const std::vector<Item>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Lengths 1, 2, ..., 15, 16, 16 for the given symbols: a complete code whose last two codes
// have 16 bits.
std::vector<int> SkewedLengths(size_t alphabet, const std::vector<int>& symbols) {
    std::vector<int> lengths(alphabet, 0);
    for (size_t k = 0; k < symbols.size(); ++k) {
        lengths[static_cast<size_t>(symbols[k])] = k + 1 < symbols.size() ? static_cast<int>(k) + 1 : 16;
    }
    return lengths;
}

struct CornerCase {
    const char* name;
    int method;
    std::vector<Block> blocks;
};

void PrintTo(const CornerCase& c, std::ostream* os) { *os << c.name; }

std::vector<CornerCase> CornerCases() {
    std::vector<CornerCase> cases;

    // One-symbol symbol code with a literal: every item is 'A' and consumes no bits.
    cases.push_back({"single literal symbol", 5, {Block{Text("AAAAAAA")}}});

    // One-symbol symbol code with a match symbol: the positions are still read, here with a
    // two-code position table and extra bits.
    {
        Block first{Text("abcd")};
        Block matches{{Match(4, 1), Match(4, 3), Match(4, 2), Match(4, 3)}};
        cases.push_back({"single match symbol, positions still read", 6, {first, matches}});
    }
    // Both tables one-symbol: a match with position code 1 repeats the last two bytes.
    cases.push_back({"single match symbol and single position", 6,
                     {Block{Text("xy")}, Block{{Match(5, 1), Match(5, 1), Match(5, 1)}}}});

    // A one-symbol position table whose code carries extra bits (code 6: positions 32 to 63)
    // and takes no bits itself, in a block long enough for the fast path: the match entries
    // that carry their position consume the match's code and the extra bits in one step.
    {
        std::vector<Item> items = Text("abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        for (int k = 0; k < 300; ++k) {
            items.push_back(Match(3 + k % 7, 32 + (k * 11) % 32));
            items.push_back(Literal(static_cast<uint8_t>('a' + k % 26)));
        }
        Block b{items};
        b.singlePosition = 6;
        cases.push_back({"single position code with extra bits, long block", 5, {b}});
    }

    // One-symbol length code: every stored symbol length has the same value (8 for all 256
    // literals, a complete code), and no bits are spent on the lengths.
    {
        Block b{Text("one-symbol length code: every literal has an 8-bit code")};
        b.symbolLengths = std::vector<int>(256, 8);
        b.singleLengthCode = 8 + 2;
        cases.push_back({"single length code", 7, {b}});
    }

    // Position code 0 (the byte just before) and 1 (two back), no extra bits.
    cases.push_back({"position codes 0 and 1", 5,
                     {Block{Concat(Text("q"), {Match(3, 0), Match(256, 0), Literal('r'), Match(3, 1),
                                               Match(10, 1)})}}});

    // Matches before the first output byte copy spaces, also from far back.
    cases.push_back({"first match copies spaces", 4,
                     {Block{{Match(10, 100), Literal('z'), Match(20, 4095), Match(5, 0)}}}});
    cases.push_back({"first match copies spaces, largest lh7 position", 7,
                     {Block{{Match(256, 65535), Literal('!'), Match(3, 40000)}}}});

    // lh6 and lh7 reach back a whole ring: a match at the largest position reads the bytes
    // just ahead of the output (here the initial spaces), right after a short match whose copy
    // may run past its end. Enough items follow for the fast path to take them all.
    for (int method : {6, 7}) {
        const int largest = method == 6 ? 32767 : 65535;
        std::vector<Item> items = Text("0123456789abcdefghijklmnopqrstuv");
        items.push_back(Match(5, 15));
        items.push_back(Match(8, largest));
        items.push_back(Match(3, 0));
        items.push_back(Match(20, largest));
        for (int k = 0; k < 400; ++k) items.push_back(Literal(static_cast<uint8_t>('A' + k % 26)));
        cases.push_back({method == 6 ? "largest position reads just ahead, lh6" : "largest position reads just ahead, lh7",
                         method, {Block{items}}});
    }

    // Match copies of every kind the fast path tells apart, over a ring whose previous turn
    // holds bytes that all differ from their neighbours: sources 1 to 7 bytes back (a pattern
    // repeated), 8 to 15 and 16 or more, of lengths around the copy's piece sizes, and for lh6
    // and lh7 the source a whole ring back, at the output itself (the bytes stay as they were).
    for (int method : {5, 6, 7}) {
        const int window = LZHEngine::WindowSizeOf(static_cast<uint32_t>(method));
        const int largest = (1 << LZHFormat::Methods[method - 4].dictBits) - 1;
        std::vector<Item> items;
        uint32_t noise = 12345;
        for (int k = 0; k < window + 300; ++k) {
            noise = noise * 1103515245u + 12345u;
            items.push_back(Literal(static_cast<uint8_t>(noise >> 24)));
        }
        for (int position = 0; position <= 17; ++position) {
            for (int length : {3, 4, 7, 8, 9, 15, 16, 17, 40}) {
                items.push_back(Match(length, position));
                items.push_back(Literal(static_cast<uint8_t>(position * 16 + length)));
            }
        }
        if (largest == window - 1) {
            for (int length : {3, 8, 9, 20, 100}) {
                items.push_back(Match(length, largest));
                items.push_back(Literal('!'));
            }
        }
        for (int k = 0; k < 400; ++k) items.push_back(Literal(static_cast<uint8_t>('A' + k % 26)));
        // Blocks of at most 20000 items (the item count has 16 bits).
        std::vector<Block> blocks;
        for (size_t k = 0; k < items.size(); k += 20000) {
            blocks.push_back(Block{std::vector<Item>(items.begin() + static_cast<ptrdiff_t>(k),
                                                     items.begin() + static_cast<ptrdiff_t>(std::min(items.size(), k + 20000)))});
        }
        cases.push_back({method == 5   ? "match copies of every distance class, lh5"
                         : method == 6 ? "match copies of every distance class, lh6"
                                       : "match copies of every distance class, lh7",
                         method, blocks});
    }

    // Symbol codes of up to 16 bits: 'p' and 'q' are reached through four tree steps below
    // the 12-bit table.
    {
        std::vector<int> symbols;
        for (char ch = 'a'; ch <= 'q'; ++ch) symbols.push_back(ch);
        Block b{Text("pqpaqbpqcqqpponmlkjihgfedcbaqp")};
        b.symbolLengths = SkewedLengths(LZHFormat::SymbolCount, symbols);
        cases.push_back({"16-bit symbol codes", 6, {b}});
    }
    // Position codes of up to 16 bits (lh7, 17 position codes): the tree below the 8-bit table.
    {
        std::vector<int> codes;
        for (int j = 0; j < 17; ++j) codes.push_back(j);
        std::vector<Item> items = Text("0123456789");
        for (int p : {0, 1, 2, 5, 9, 100, 1000, 32767, 32768, 40000, 65535, 3, 7}) items.push_back(Match(3, p));
        Block b{items};
        b.positionLengths = SkewedLengths(17, {16, 15, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
        cases.push_back({"16-bit position codes", 7, {b}});
    }

    // A zero run of the symbol lengths that ends exactly at index 510, and one that ends at
    // the spare index 510 (511 lengths stored).
    for (size_t stored : {size_t{510}, size_t{511}}) {
        Block b{Text("ab ba abba")};
        std::vector<int> lengths(stored, 0);
        lengths['a'] = 1;
        lengths['b'] = 2;
        lengths[' '] = 2;
        b.symbolLengths = lengths;
        b.keepTrailingZeros = true;
        cases.push_back({stored == 510 ? "zero run ends at index 510" : "zero run ends at spare index 510", 5, {b}});
    }

    // An aux table that stores 20 lengths: those beyond the alphabet are read and ignored.
    {
        std::vector<Item> items = Text("abcdefgh");
        items.push_back(Match(4, 3));
        items.push_back(Match(3, 1));
        Block b{items};
        std::vector<int> lengths(20, 5);  // indices 16 to 19 lie beyond lh6's 16 codes
        lengths[0] = 0;
        lengths[1] = 1;
        lengths[2] = 1;
        for (int j = 3; j < 16; ++j) lengths[static_cast<size_t>(j)] = 0;
        b.positionLengths = lengths;
        cases.push_back({"aux table with 20 lengths", 6, {b}});
    }

    // A length-code table whose zero count after index 2 skips three lengths and passes the
    // stored count, followed by the rest of a complete code.
    // (Written by PutAuxTable whenever indices 3 to 5 are zero.)
    {
        Block b{Text("zero count after the special index")};
        cases.push_back({"length code with zero count", 5, {b}});
    }

    // Several blocks, each with its own codes, the later ones reading history of the earlier.
    {
        std::vector<Block> blocks;
        blocks.push_back(Block{Text("The quick brown fox jumps over the lazy dog. ")});
        blocks.push_back(Block{{Match(44, 44), Literal('!'), Match(9, 13)}});
        blocks.push_back(Block{Concat(Text("END"), {Match(3, 2), Match(100, 0)})});
        for (int method = 4; method <= 7; ++method) {
            cases.push_back({method == 4   ? "three blocks, lh4"
                             : method == 5 ? "three blocks, lh5"
                             : method == 6 ? "three blocks, lh6"
                                           : "three blocks, lh7",
                             method, blocks});
        }
    }
    return cases;
}

class MisdecodedCorners : public ::testing::TestWithParam<CornerCase> {};

TEST_P(MisdecodedCorners, DecodesToTheItemsBytesHoweverTheInputIsCut) {
    const CornerCase& c = GetParam();
    const std::vector<uint8_t> stream = BuildStream(MethodOf(c.method), c.blocks);
    const std::vector<uint8_t> expected = Expand(c.blocks);
    ExpectSameEveryWay(c.method, expected.size(), stream, expected);
}

INSTANTIATE_TEST_SUITE_P(Streams, MisdecodedCorners, ::testing::ValuesIn(CornerCases()), CaseName());

// The length code written with the special zero count covering indices 3 to 5, and a count
// that stops right after the zero count (n = 3 still reads it).
TEST(MisdecodedCornersTables, ZeroCountAfterTheSpecialIndexIsReadEvenAtTheStoredCount) {
    // Length code with lengths only for x = 0, 1, 2 and for x = 6 .. (no codes for 3 to 5):
    // x = 0, 1 length 2; x = 2 length 3; x = 6 (length 4) length 3; x = 10 (length 8) 2 bits.
    std::vector<int> lengthCode(LZHFormat::LengthCodeCount, 0);
    lengthCode[0] = 2;
    lengthCode[1] = 2;
    lengthCode[2] = 3;
    lengthCode[6] = 3;
    lengthCode[10] = 2;
    // 256 literals of length 8 need symbol lengths of x = 10 only.
    BitWriter w;
    w.Put(3, 16);  // three items
    PutAuxTable(w, lengthCode, LZHFormat::LengthCountWidth, true);
    PutSymbolLengths(w, std::vector<int>(256, 8), lengthCode);
    PutSingle(w, 0, 4);
    const std::vector<uint32_t> codes = CanonicalCodes(std::vector<int>(LZHFormat::SymbolCount - 254, 8));
    for (uint8_t ch : {'x', 'y', 'z'}) w.Put(codes[ch], 8);
    ExpectSameEveryWay(5, 3, w.Bytes(), {'x', 'y', 'z'});

    // n = 3: lengths for x = 0, 1, 2 only (a complete code of three), the 2-bit zero count
    // after them is still read; symbol lengths then use only runs, so give the literal the
    // one-symbol form instead and check only that the header is read right.
    BitWriter v;
    v.Put(2, 16);
    v.Put(3, 5);
    PutAuxLength(v, 1);
    PutAuxLength(v, 2);
    PutAuxLength(v, 2);
    v.Put(3, 2);  // zero count: three more zero lengths, beyond n
    PutSingle(v, 'k', 9);
    PutSingle(v, 0, 4);
    ExpectSameEveryWay(5, 2, v.Bytes(), {'k', 'k'});
}

// Methods differ in the position table's count width and alphabet: the same items decode
// under each method's parameters.
TEST(MisdecodedCornersMethods, EveryMethodReadsItsOwnPositionTable) {
    for (int method = 4; method <= 7; ++method) {
        SCOPED_TRACE("method " + std::to_string(method));
        const MethodInfo m = MethodOf(method);
        const int largest = method == 4 ? 4095 : method == 5 ? 8191 : method == 6 ? 32767 : 65535;
        std::vector<Item> items = Text("method");
        for (int p : {0, 1, 5, 255, 256, largest / 2, largest}) items.push_back(Match(7, p));
        const std::vector<Block> blocks{Block{items}};
        const std::vector<uint8_t> expected = Expand(blocks);
        ExpectSameEveryWay(method, expected.size(), BuildStream(m, blocks), expected);
    }
}

}  // namespace
