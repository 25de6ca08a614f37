// Wrong literal/match choices: the items that the compression loop hands to the block encoder
// for small inputs whose items are fully determined (lazy matching, the 3-byte threshold, the
// 256-byte cap, the most recent of equal matches, the cut at the end of the input).
#include <gtest/gtest.h>

#include "EngineDriver.h"

namespace compressor_test {
namespace {

std::vector<Item> Literals(const std::string& text) {
    std::vector<Item> items;
    for (char c : text) items.push_back(Literal(static_cast<uint8_t>(c)));
    return items;
}

// Items written as pieces: runs of literals and single matches, in stream order.
std::vector<Item> Seq(std::initializer_list<std::vector<Item>> pieces) {
    std::vector<Item> items;
    for (const auto& piece : pieces) items.insert(items.end(), piece.begin(), piece.end());
    return items;
}

Bytes Join(std::initializer_list<Bytes> pieces) {
    Bytes out;
    for (const auto& piece : pieces) out.insert(out.end(), piece.begin(), piece.end());
    return out;
}

struct ItemCase {
    const char* name;
    Bytes input;
    std::vector<Item> expected;
};

void PrintTo(const ItemCase& c, std::ostream* os) { *os << c.name; }

class MatchChoice : public testing::TestWithParam<ItemCase> {};

TEST_P(MatchChoice, ItemsAreExactlyTheDeterminedOnes) {
    const ItemCase& c = GetParam();
    const std::vector<Item> items = ItemsOf(c.input);
    EXPECT_EQ(items, c.expected);
    EXPECT_EQ(Replay(items), c.input);
}

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    SmallInputs, MatchChoice,
    testing::Values(
        ItemCase{"Empty", {}, {}},
        ItemCase{"OneByte", FromText("x"), Literals("x")},
        // A 2-byte match is never used.
        ItemCase{"ThreeEqualBytes", FromText("aaa"), Literals("aaa")},
        ItemCase{"FourEqualBytes", FromText("aaaa"), Seq({Literals("a"), {MatchAt(3, 1)}})},
        ItemCase{"AbTenTimes", FromText(Repeat("ab", 10)), Seq({Literals("ab"), {MatchAt(18, 2)}})},
        // Matches are capped at 256 bytes; the last one is cut to the end of the input.
        ItemCase{"ThousandZeros", Bytes(1000, 0),
                 Seq({{Literal(0)}, {MatchAt(256, 1), MatchAt(256, 1), MatchAt(256, 1)}, {MatchAt(231, 1)}})},
        // The 3-byte match at the second 'a' loses to the 4-byte one a position later.
        ItemCase{"LongerMatchOneLater", FromText("abcXbcdeYabcde"),
                 Seq({Literals("abcXbcdeYa"), {MatchAt(4, 6)}})},
        ItemCase{"TwoOverlappingMatches", FromText("abcabcdabcd"),
                 Seq({Literals("abc"), {MatchAt(3, 3)}, Literals("d"), {MatchAt(4, 4)}})},
        // Of two earlier strings with the same longest prefix, the most recent one is taken.
        ItemCase{"MostRecentOfEqualMatches", FromText("abcXabcYabcZ"),
                 Seq({Literals("abcX"), {MatchAt(3, 4)}, Literals("Y"), {MatchAt(3, 4)}, Literals("Z")})},
        // "bcde" one position later is as long as "abcd": the earlier match stands.
        ItemCase{"EqualLengthKeepsEarlierMatch", FromText("abcdQbcdeRabcde"),
                 Seq({Literals("abcdQ"), {MatchAt(3, 4)}, Literals("eR"), {MatchAt(4, 10)}, Literals("e")})},
        // The children of root 'A' under 'b' and of root 'a' under 'a' share one chain slot;
        // "Ab" must not be taken for the earlier "aa".
        ItemCase{"SharedChainSlot", FromText("aaaaAbab"), Seq({Literals("a"), {MatchAt(3, 1)}, Literals("Abab")})},
        // The zeros the window holds beyond the input would extend the last match to 10
        // bytes; it is cut to the 3 bytes that are left.
        ItemCase{"MatchCutAtEnd", Join({FromText("q"), Bytes(10, 0), FromText("r"), Bytes(3, 0)}),
                 Seq({Literals("q"), {Literal(0), MatchAt(9, 1)}, Literals("r"), {MatchAt(3, 11)}})}),
    [](const testing::TestParamInfo<ItemCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace compressor_test
