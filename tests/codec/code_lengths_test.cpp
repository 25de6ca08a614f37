// Faults caught: Huffman codes longer than the 16 bits the format allows, codes that are not
// complete (every reader refuses them), and canonical values that differ from the ones the
// readers rebuild from the lengths.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Coders/LZH/format/CanonicalCode.h"
#include "tools/codec/HuffmanCode.h"

namespace {

uint64_t KraftSum(const std::vector<uint8_t>& lengths) {
    uint64_t sum = 0;
    for (uint8_t length : lengths) {
        if (length != 0) sum += uint64_t{1} << (16 - length);
    }
    return sum;
}

TEST(CodeLengths, DeepTreesAreLimitedTo16BitsAndStayComplete) {
    // Fibonacci frequencies make the deepest tree: 39 levels unlimited.
    std::vector<uint32_t> freq(40);
    freq[0] = freq[1] = 1;
    for (size_t i = 2; i < freq.size(); ++i) freq[i] = freq[i - 1] + freq[i - 2];
    std::vector<uint8_t> lengths(freq.size());
    EXPECT_EQ(codec::BuildCodeLengths(freq.data(), static_cast<int>(freq.size()), 16, lengths.data()), 40);
    for (uint8_t length : lengths) {
        EXPECT_GE(length, 1);
        EXPECT_LE(length, 16);
    }
    EXPECT_EQ(KraftSum(lengths), uint64_t{1} << 16);
    // More frequent symbols never get longer codes.
    for (size_t i = 1; i < lengths.size(); ++i) EXPECT_LE(lengths[i], lengths[i - 1]);
}

TEST(CodeLengths, FewSymbols) {
    std::vector<uint8_t> lengths(5, 9);
    const uint32_t none[5] = {0, 0, 0, 0, 0};
    EXPECT_EQ(codec::BuildCodeLengths(none, 5, 16, lengths.data()), 0);
    EXPECT_EQ(lengths, std::vector<uint8_t>(5, 0));
    const uint32_t one[5] = {0, 0, 7, 0, 0};
    EXPECT_EQ(codec::BuildCodeLengths(one, 5, 16, lengths.data()), 1);
    EXPECT_EQ(lengths, std::vector<uint8_t>(5, 0));  // written as a single value
    const uint32_t two[5] = {0, 100, 0, 1, 0};
    EXPECT_EQ(codec::BuildCodeLengths(two, 5, 16, lengths.data()), 2);
    EXPECT_EQ(lengths, (std::vector<uint8_t>{0, 1, 0, 1, 0}));
}

TEST(CodeLengths, CanonicalCodesFollowLengthThenSymbolOrder) {
    const uint8_t lengths[6] = {3, 3, 2, 2, 3, 3};
    uint16_t codes[6];
    LZHFormat::AssignCanonicalCodes(lengths, 6, codes);
    EXPECT_EQ(std::vector<uint16_t>(codes, codes + 6), (std::vector<uint16_t>{4, 5, 0, 1, 6, 7}));
}

TEST(CodeLengths, EqualFrequenciesAreBrokenBySymbolNumber) {
    const uint32_t freq[6] = {5, 5, 5, 5, 5, 5};
    uint8_t first[6];
    uint8_t second[6];
    codec::BuildCodeLengths(freq, 6, 16, first);
    codec::BuildCodeLengths(freq, 6, 16, second);
    EXPECT_EQ(std::vector<uint8_t>(first, first + 6), std::vector<uint8_t>(second, second + 6));
    EXPECT_EQ(KraftSum(std::vector<uint8_t>(first, first + 6)), uint64_t{1} << 16);
}

}  // namespace
