// Misdecoded -pm1-, -pm2- and -lk7- members: the real PMarc and LHARK archives must decode to
// their size and CRC-16 (and PMarc's GPL text to LHARK's plus its record padding); short
// streams built bit by bit must decode to the bytes their codes stand for, and be refused
// where they are invalid; the group codes of -pm1- must be complete prefix codes. Headers:
// LHARK's members are told from standard -lh7- ones, PMarc's extension area is a comment.
#include <gtest/gtest.h>

#include <functional>

#include "ArchiveBuilder.h"
#include "LegacyDecoding.h"
#include "PmarcLharkSamples.h"
#include "ReaderHelpers.h"
#include "tests/decoder/BitWriter.h"
#include "tools/archive/Lk7Decoder.h"
#include "tools/archive/Pm1Decoder.h"
#include "tools/archive/Pm2Decoder.h"

namespace {

using decoder_test::BitWriter;
using testarchive::RunDecoder;

class RealArchives : public ::testing::TestWithParam<testarchive::PmarcLharkSample> {};

TEST_P(RealArchives, DecodeToTheirSizeAndCrc) {
    const auto& sample = GetParam();
    const auto decoded = testarchive::DecodeBytes(testarchive::ReadSample(sample.file));
    ASSERT_TRUE(decoded.ended) << decoded.error;
    ASSERT_EQ(decoded.members.size(), 1u);
    const auto& member = decoded.members[0];
    EXPECT_EQ(member.header.method, sample.method);
    EXPECT_EQ(member.header.path, sample.name);
    EXPECT_EQ(member.header.originalSize, sample.size);
    EXPECT_EQ(member.header.crc, sample.crc);
    EXPECT_EQ(member.header.comment, sample.comment);
    ASSERT_TRUE(member.result.ok) << member.result.problem;
    EXPECT_EQ(member.output.size(), sample.size);
}

INSTANTIATE_TEST_SUITE_P(Samples, RealArchives,
                         ::testing::ValuesIn(testarchive::PmarcLharkSamples()),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             for (char& c : name) {
                                 if (c == '.') c = '_';
                             }
                             return name;
                         });

std::string DecodedSample(const std::string& file) {
    const auto decoded = testarchive::DecodeBytes(testarchive::ReadSample(file));
    return decoded.members.empty() ? std::string() : decoded.members[0].output;
}

// Two tools, two methods, one text: PMARC2 kept CP/M's record padding (84 zeros) after it.
TEST(RealArchives, PmarcAndLharkGiveTheSameText) {
    const std::string lhark = DecodedSample("lhark04d_lh7.lzh");
    const std::string pmarc = DecodedSample("pmarc2_pm2.pma");
    ASSERT_EQ(lhark.size(), 18092u);
    ASSERT_EQ(pmarc.size(), 18176u);
    EXPECT_TRUE(pmarc.substr(0, lhark.size()) == lhark);
    EXPECT_EQ(pmarc.substr(lhark.size()), std::string(84, '\0'));
    EXPECT_EQ(lhark.substr(0, 46), std::string(20, ' ') + "GNU GENERAL PUBLIC LICENSE");
    EXPECT_EQ(DecodedSample("pmarc2_comment.pma"), "hello world\n" + std::string(116, '\0'));
    EXPECT_EQ(DecodedSample("pmarc124_pm1.pma").substr(0, 15), "\t\t  GNU LIBRARY");
}

// A stream built bit by bit, the size to decode, and the bytes expected; an empty expected
// with a problem means the stream must be refused with a problem containing it.
struct HandMade {
    const char* name;
    std::function<void(BitWriter&)> bits;
    uint64_t size;
    std::string expected;
    std::string problem;
};

template <typename Decoder>
void CheckHandMade(const HandMade& stream) {
    BitWriter writer;
    stream.bits(writer);
    std::string output;
    const auto outcome = RunDecoder<Decoder>(writer.Bytes(), stream.size, output);
    if (stream.problem.empty()) {
        ASSERT_TRUE(outcome.ok) << outcome.problem;
        EXPECT_EQ(output, stream.expected);
    } else {
        EXPECT_FALSE(outcome.ok);
        EXPECT_NE(outcome.problem.find(stream.problem), std::string::npos) << outcome.problem;
    }
}

void PrintTo(const HandMade& stream, std::ostream* os) { *os << stream.name; }

auto HandMadeName = [](const auto& info) { return std::string(info.param.name); };

// -pm1-, start value 28: groups a `0` (ranks 0-15), b `10`, c `110` (32-63), d `111` (64-127).
void Pm1Literal28(BitWriter& w, uint32_t rank) {
    if (rank < 16) {
        w.Put(0, 1);
        w.Put(rank, 4);
    } else if (rank < 32) {
        w.Put(0b10, 2);
        w.Put(rank - 16, 4);
    } else if (rank < 64) {
        w.Put(0b110, 3);
        w.Put(rank - 32, 5);
    } else {
        w.Put(0b111, 3);
        w.Put(rank - 64, 6);
    }
}

// 0x09 (rank 105), 0x09 (now rank 0), 0x20 (rank 1): the start of pm1.pma's text.
void Pm1ThreeLiterals(BitWriter& w) {
    w.Put(28, 5);
    w.Put(1, 1);       // a block
    w.Put(0b10, 2);    // of 3
    Pm1Literal28(w, 105);
    Pm1Literal28(w, 0);
    Pm1Literal28(w, 1);
}

// 'A' (rank 33), then the copy after the block (P = 1: type `0`, L = 2, d = 0), then a copy
// of type 2 (`1`), length `10` = 5, d = 0: a run overlapping its own output.
void Pm1RunOfA(BitWriter& w) {
    w.Put(28, 5);
    w.Put(1, 1);
    w.Put(0b00, 2);  // a block of 1
    Pm1Literal28(w, 33);
    w.Put(0, 1);
    w.Put(0, 6);
    w.Put(0, 1);  // a copy command
    w.Put(1, 1);
    w.Put(0b10, 2);
    w.Put(0, 6);
}

class Pm1HandMade : public ::testing::TestWithParam<HandMade> {};
TEST_P(Pm1HandMade, DecodesOrIsRefused) { CheckHandMade<archive::Pm1Decoder>(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Streams, Pm1HandMade,
    ::testing::Values(
        // Real PMarc streams end after a literal block, without the copy that would follow.
        HandMade{"EndsAfterABlockWithoutItsCopy", Pm1ThreeLiterals, 3, "\t\t ", ""},
        HandMade{"CopiesOverlapTheirOutput", Pm1RunOfA, 8, "AAAAAAAA", ""},
        HandMade{"CopyCutAtTheSize", Pm1RunOfA, 6, "AAAAAA", ""},
        // Nothing before the member's first byte can be copied.
        HandMade{"CopyFromBeforeTheFirstByte",
                 [](BitWriter& w) {
                     w.Put(28, 5);
                     w.Put(1, 1);
                     w.Put(0b00, 2);
                     Pm1Literal28(w, 33);
                     w.Put(0, 1);
                     w.Put(1, 6);  // d = 1: distance 2, one byte decoded
                 },
                 10, "", "invalid data"},
        HandMade{"CopyAtTheStart",
                 [](BitWriter& w) {
                     w.Put(28, 5);
                     w.Put(0, 1);
                     w.Put(0, 1);
                     w.Put(0, 6);
                 },
                 10, "", "invalid data"},
        // A block of 216 is followed by another item, not by a copy: two blocks in a row.
        // Start value 31: the group code takes no bits, every rank is 0-15 in 4 bits.
        HandMade{"FullBlocksFollowEachOther",
                 [](BitWriter& w) {
                     w.Put(31, 5);
                     w.Put(1, 1);
                     w.Put(0b11, 2);
                     w.Put(0b111, 3);
                     w.Put(0b1111, 4);
                     w.Put(127, 7);  // 89 + 127 = 216 literals
                     for (int i = 0; i < 216; ++i) w.Put(1, 4);  // '!' and ' ' in turn
                     w.Put(1, 1);
                     w.Put(0b00, 2);
                     w.Put(2, 4);     // rank 2: '"'
                     w.Put(0b00, 2);  // P = 217: type 0, L = 2
                     w.Put(1, 6);     // distance 2
                 },
                 219, [] {
                     std::string text;
                     for (int i = 0; i < 108; ++i) text += "! ";
                     return text + "\" \"";
                 }(),
                 ""},
        // Row 17 as PMarc has it: d is `10` and `000`, e `11` and `001`.
        HandMade{"Row17WithTwoWordsForDAndE",
                 [](BitWriter& w) {
                     w.Put(17, 5);
                     w.Put(1, 1);
                     w.Put(0b11, 2);
                     w.Put(0, 3);  // a block of 4
                     w.Put(0b000, 3);
                     w.Put(1, 6);  // rank 65: 'a'
                     w.Put(0b10, 2);
                     w.Put(2, 6);  // rank 66: 'b' (ranks above 65 did not move)
                     w.Put(0b001, 3);
                     w.Put(0, 6);  // rank 128: 0xA0
                     w.Put(0b11, 2);
                     w.Put(0, 6);  // rank 128 again: now 0x1F, pushed down from 127
                 },
                 4, "ab\xA0\x1F", ""},
        HandMade{"EmptyMemberReadsNothing", [](BitWriter&) {}, 0, "", ""},
        // The 5 padding bits of the last byte cannot hold the copy after the block.
        HandMade{"DataEndsInACopy", Pm1ThreeLiterals, 10, "", "data ends early: 3 of 10"}),
    HandMadeName);

// Every row of the group codes is a complete prefix code: any bits decode, none is ambiguous.
TEST(Pm1GroupCodes, EveryRowIsACompletePrefixCode) {
    for (uint32_t s = 0; s < 32; ++s) {
        SCOPED_TRACE(s);
        std::vector<std::string> words;
        for (int group = 0; group < 6; ++group) {
            std::string text = archive::Pm1GroupCodes(s)[group];
            for (size_t at = 0; at < text.size();) {
                const size_t space = text.find(' ', at);
                words.push_back(text.substr(at, space - at));
                at = space == std::string::npos ? text.size() : space + 1;
            }
        }
        if (s == 31) {
            EXPECT_TRUE(words.empty());  // the one empty word
            continue;
        }
        double space = 0;
        for (const std::string& word : words) {
            space += 1.0 / static_cast<double>(1u << word.size());
            for (const std::string& other : words) {
                if (&word != &other) {
                    EXPECT_NE(other.rfind(word, 0), 0u) << word << " is a prefix of " << other;
                }
            }
        }
        EXPECT_EQ(space, 1.0);
    }
}

// -pm2-: the ignored first bit, a code tree of n symbols (5 bits), minimum length m (3 bits),
// m = 0: the single symbol n - 1; else an entry width (3 bits) and n entries.
void Pm2Tree(BitWriter& w, uint32_t n, uint32_t minimum, uint32_t width,
             const std::vector<uint32_t>& entries) {
    w.Put(n, 5);
    w.Put(minimum, 3);
    if (minimum == 0) return;
    w.Put(width, 3);
    for (uint32_t entry : entries) w.Put(entry, static_cast<int>(width));
}

// Symbols 0 (literal, ranks 0-7: `0` and 3 bits) and 28 (a run of 256 of the last byte: `1`)
// of one bit each; then an offset tree of 5 classes with class 0 alone.
void Pm2LiteralsAndRuns(BitWriter& w) {
    std::vector<uint32_t> entries(29, 0);
    entries[0] = entries[28] = 1;
    w.Put(1, 1);
    Pm2Tree(w, 29, 1, 1, entries);
    w.Put(0b001000000000000, 15);
}

class Pm2HandMade : public ::testing::TestWithParam<HandMade> {};
TEST_P(Pm2HandMade, DecodesOrIsRefused) { CheckHandMade<archive::Pm2Decoder>(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Streams, Pm2HandMade,
    ::testing::Values(
        // The single-symbol tree of symbol 28 takes no bits; its first run reads the history's
        // initial spaces.
        HandMade{"SingleSymbolRunsFromTheInitialSpaces",
                 [](BitWriter& w) {
                     w.Put(1, 1);
                     Pm2Tree(w, 29, 0, 0, {});
                 },
                 300, std::string(300, ' '), ""},
        // At 4 096 bytes a flag bit of 1 brings a new code tree (literals of ranks 0-7 and
        // 8-15); it needs no offset tree.
        HandMade{"NewCodeTreeAt4096",
                 [](BitWriter& w) {
                     w.Put(1, 1);
                     Pm2Tree(w, 29, 0, 0, {});
                     w.Put(1, 1);
                     Pm2Tree(w, 2, 1, 1, {1, 1});
                     w.Put(0b0001, 4);  // rank 1: '!'
                     w.Put(0b0001, 4);  // rank 1: ' ', pushed down by '!'
                     w.Put(0b1000, 4);  // rank 8: '(' (0x28, below the two moved values)
                 },
                 4099, std::string(4096, ' ') + "! (", ""},
        // The fourth run passes 1 024 bytes: an offset tree of 6 classes follows it, before
        // the next item.
        HandMade{"OffsetTreeOf6At1024",
                 [](BitWriter& w) {
                     Pm2LiteralsAndRuns(w);
                     w.Put(0b0001, 4);
                     w.Put(0b1111, 4);
                     w.Put(0b001000000000000000, 18);
                     w.Put(0b0001, 4);
                 },
                 1026, std::string(1025, '!') + " ", ""},
        HandMade{"Symbol29IsInvalid",
                 [](BitWriter& w) {
                     std::vector<uint32_t> entries(30, 0);
                     entries[0] = entries[29] = 1;
                     w.Put(1, 1);
                     Pm2Tree(w, 30, 1, 1, entries);
                     w.Put(0b001001000000000, 15);
                     w.Put(1, 1);
                 },
                 10, "", "code symbol 29"},
        HandMade{"OverSubscribedCodeTree",
                 [](BitWriter& w) {
                     w.Put(1, 1);
                     Pm2Tree(w, 3, 1, 1, {1, 1, 1});
                 },
                 10, "", "over-subscribed code tree"},
        HandMade{"SingleSymbolOfAnEmptyTree",
                 [](BitWriter& w) {
                     w.Put(1, 1);
                     Pm2Tree(w, 0, 0, 0, {});
                 },
                 10, "", "single symbol -1"},
        // An incomplete tree (only `0` assigned) is taken; reaching its unused word is not.
        HandMade{"UnusedWordOfAnIncompleteTree",
                 [](BitWriter& w) {
                     w.Put(1, 1);
                     Pm2Tree(w, 2, 1, 1, {1, 0});
                     w.Put(0b0001, 4);
                     w.Put(1, 1);
                 },
                 10, "", "leaves unused"},
        HandMade{"DataEndsInATree",
                 [](BitWriter& w) {
                     w.Put(1, 1);
                     w.Put(29, 5);
                 },
                 10, "", "data ends early: 0 of 10"}),
    HandMadeName);

// -lk7-: a block whose three tables are single-symbol ones (count 0, then the symbol), so its
// items take no code bits, only their extra bits.
void Lk7Block(BitWriter& w, uint32_t items, uint32_t codeSymbol, uint32_t offsetCode) {
    w.Put(items, 16);
    w.Put(0, 5);
    w.Put(0, 5);
    w.Put(0, 9);
    w.Put(codeSymbol, 9);
    w.Put(0, 6);
    w.Put(offsetCode, 6);
}

class Lk7HandMade : public ::testing::TestWithParam<HandMade> {};
TEST_P(Lk7HandMade, DecodesOrIsRefused) { CheckHandMade<archive::Lk7Decoder>(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Streams, Lk7HandMade,
    ::testing::Values(
        // Symbol 268 with its 2 extra bits `01`: length 19 + 1; offset code 4 with its extra
        // bit `1`: d = 5, distance 6.
        HandMade{"LengthAndOffsetExtraBits",
                 [](BitWriter& w) {
                     for (char c : std::string("ABCDEF")) Lk7Block(w, 1, static_cast<uint8_t>(c), 0);
                     Lk7Block(w, 1, 268, 4);
                     w.Put(0b01, 2);
                     w.Put(1, 1);
                 },
                 26, "ABCDEF" "ABCDEFABCDEFABCDEFAB", ""},
        // Symbol 287 with all 6 extra bits set: 514, the longest; twice at distance 1.
        HandMade{"LongestMatches",
                 [](BitWriter& w) {
                     Lk7Block(w, 1, 'x', 0);
                     Lk7Block(w, 2, 287, 0);
                     w.Put(63, 6);
                     w.Put(63, 6);
                 },
                 1029, std::string(1029, 'x'), ""},
        // Symbol 288 (514, no extra bits) from offset code 31 (d = 49 152 + 14 bits): the
        // window's initial spaces.
        HandMade{"FarCopyReadsTheInitialSpaces",
                 [](BitWriter& w) {
                     Lk7Block(w, 1, 288, 31);
                     w.Put(0, 14);
                     Lk7Block(w, 1, 'G', 0);
                 },
                 515, std::string(514, ' ') + "G", ""},
        HandMade{"OffsetCodeBeyondTheWindow",
                 [](BitWriter& w) { Lk7Block(w, 1, 256, 32); }, 10, "", "offset code 32"},
        HandMade{"CodeTableLongerThan289",
                 [](BitWriter& w) {
                     w.Put(1, 16);
                     w.Put(0, 5);
                     w.Put(0, 5);
                     w.Put(290, 9);
                 },
                 10, "", "code table of 290 entries"},
        HandMade{"SingleCodeSymbolBeyond288",
                 [](BitWriter& w) { Lk7Block(w, 1, 289, 0); }, 10, "", "single symbol 289"},
        HandMade{"BlockOfNoSymbols", [](BitWriter& w) { w.Put(0, 16); }, 10, "",
                 "a block of no symbols"}),
    HandMadeName);

// Which headers are LHARK's: only level 1 with OS id 0x20 and -lh7-; PMarc's extension
// area is its comment even when it starts like a Unix area.
TEST(PmarcLharkHeaders, LharkMembersAndPmarcComments) {
    using testarchive::MemberSpec;
    struct Case {
        int level;
        uint8_t osId;
        const char* method;
        const char* shown;
    };
    const Case cases[] = {
        {1, 0x20, "-lh7-", "-lk7-"}, {1, 'M', "-lh7-", "-lh7-"}, {2, 0x20, "-lh7-", "-lh7-"},
        {0, 0x20, "-lh7-", "-lh7-"}, {1, 0x20, "-lh5-", "-lh5-"},
    };
    for (const Case& c : cases) {
        MemberSpec member;
        member.level = c.level;
        member.osId = c.osId;
        member.method = c.method;
        member.path = "f";
        member.data = "x";
        const auto read = testarchive::ReadAll(testarchive::EncodeArchive({member}));
        ASSERT_EQ(read.members.size(), 1u) << read.error;
        EXPECT_EQ(read.members[0].method, c.shown) << "level " << c.level << " OS " << int(c.osId);
    }

    MemberSpec pmarc;
    pmarc.level = 0;
    pmarc.method = "-pm0-";
    pmarc.path = "NOTE.TXT";
    pmarc.data = "stored";
    pmarc.osId = 'U';
    pmarc.permissions = 0644;
    const auto read = testarchive::ReadAll(testarchive::EncodeArchive({pmarc}));
    ASSERT_EQ(read.members.size(), 1u) << read.error;
    EXPECT_EQ(read.members[0].comment.size(), 12u);
    EXPECT_EQ(read.members[0].comment[0], 'U');
    EXPECT_FALSE(read.members[0].hasPermissions);
    EXPECT_EQ(read.members[0].osId, 0);
}

}  // namespace
