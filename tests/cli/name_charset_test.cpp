// Member names in other character sets than UTF-8: hand-made headers of levels 0, 1 and 2 with
// Shift_JIS (CP932), CP437, ISO-8859-1 and Mac Roman names, the UTF-16 name headers and the
// code-page header; archives jlha writes; --charset on the way in and out; names that collide
// once read. Each is checked through what lzh l / v print and the names lzh x writes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ArchiveBuilder.h"
#include "Process.h"
#include "Workspace.h"

namespace {

using namespace clitest;
using testarchive::MemberSpec;

// UTF-16LE bytes of text, as headers 0x44 and 0x45 hold names.
std::string Utf16(const std::u16string& text) {
    std::string bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

std::string CodePage(uint32_t number) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(number >> (8 * i)));
    return bytes;
}

MemberSpec Member(int level, uint8_t osId, const std::string& storedPath, const std::string& data) {
    MemberSpec member = testarchive::StoredMember(storedPath, data, level);
    member.osId = osId;
    return member;
}

struct NamesCase {
    const char* label;
    std::vector<MemberSpec> members;
    std::vector<std::string> charsetOption;  // {"--charset", NAME} or nothing
    std::vector<std::string> names;          // what the members read as, in order
    const char* charsetShown;                // what lzh v says the first member's names are in
};

// Stored names as DOS, Amiga, Mac and Unix writers leave them, and what they read as.
std::vector<NamesCase> NamesCases() {
    std::vector<NamesCase> cases;
    // 日本語.txt in Shift_JIS.
    const std::string nihongo = "\x93\xFA\x96\x7B\x8C\xEA.txt";
    cases.push_back({"cp932_level0_generic", {Member(0, 0, nihongo, "a")}, {}, {"日本語.txt"}, "CP932"});
    cases.push_back({"cp932_level1_msdos", {Member(1, 'M', "\x95\xB6\x8F\x91/" + nihongo, "a")}, {},
                     {"文書/日本語.txt"}, "CP932"});
    cases.push_back({"cp932_level2_windows", {Member(2, 'W', nihongo, "a")}, {}, {"日本語.txt"}, "CP932"});
    {
        // 表 and ソ end in the byte of '\' (0x5C): a directory split at it would lose them.
        MemberSpec member = Member(0, 'M', "\x95\x5C/\x83\x5C\x83t\x83g.txt", "a");
        member.backslashes = true;
        cases.push_back({"cp932_trail_byte_5c_is_no_separator", {member}, {}, {"表/ソフト.txt"}, "CP932"});
    }
    // café.txt: é is 0x82 in CP437, 0xE9 in ISO-8859-1, 0x8E in Mac Roman; none is Shift_JIS.
    cases.push_back({"cp437_level1_msdos", {Member(1, 'M', "caf\x82.txt", "a")}, {}, {"café.txt"}, "CP437"});
    cases.push_back({"cp437_level0_generic", {Member(0, 0, "caf\x82.txt", "a")}, {}, {"café.txt"}, "CP437"});
    cases.push_back({"latin1_level1_amiga", {Member(1, 'A', "caf\xE9.txt", "a")}, {}, {"café.txt"}, "ISO-8859-1"});
    cases.push_back({"latin1_level2_unix", {Member(2, 'U', "caf\xE9.txt", "a")}, {}, {"café.txt"}, "ISO-8859-1"});
    cases.push_back({"macroman_level2_mac", {Member(2, 'm', "caf\x8E.txt", "a")}, {}, {"café.txt"}, "MACINTOSH"});
    cases.push_back({"cp932_level2_mac", {Member(2, 'm', nihongo, "a")}, {}, {"日本語.txt"}, "CP932"});
    cases.push_back({"utf8_stays_utf8", {Member(2, 'M', "café/日本語.txt", "a")}, {},
                     {"café/日本語.txt"}, "UTF-8"});
    // One choice for the archive: 日 is valid Shift_JIS, café's 0x82 is not, so both are CP437.
    cases.push_back({"one_choice_per_archive",
                     {Member(1, 'M', "\x93\xFA.txt", "a"), Member(1, 'M', "caf\x82.txt", "b")},
                     {}, {"ô·.txt", "café.txt"}, "CP437"});
    {
        MemberSpec member = Member(2, 'W', "???.txt", "a");
        member.extraExtended.push_back({0x44, Utf16(u"日本.txt")});
        cases.push_back({"utf16_name_header", {member}, {}, {"日本.txt"}, "UTF-16"});
    }
    {
        // 0x45 separated by '\', 0x02 by 0xFF; the UTF-16 names win over --charset.
        MemberSpec member = Member(2, 'W', "a/b/x.txt", "a");
        member.extraExtended.push_back({0x44, Utf16(u"名.txt")});
        member.extraExtended.push_back({0x45, Utf16(u"写真\\ü\\")});
        cases.push_back({"utf16_directory_header", {member}, {"--charset", "cp437"},
                         {"写真/ü/名.txt"}, "UTF-16"});
    }
    {
        // 0x45 separated as 0x02 is, by U+00FF in place of each 0xFF.
        MemberSpec member = Member(2, 'W', "a/b/x.txt", "a");
        member.extraExtended.push_back({0x45, Utf16(u"d\u00FFe\u00FF")});
        cases.push_back({"utf16_directory_with_ff_separators", {member}, {}, {"d/e/x.txt"}, "UTF-8"});
    }
    {
        // 0x45 separated as bsdtar reads it: the unit 0xFFFF for each 0xFF byte of 0x02.
        MemberSpec member = Member(2, 'W', "a/b/x.txt", "a");
        member.extraExtended.push_back({0x45, Utf16(u"f") + "\xFF\xFF" + Utf16(u"g") + "\xFF\xFF"});
        cases.push_back({"utf16_directory_with_ffff_separators", {member}, {}, {"f/g/x.txt"}, "UTF-8"});
    }
    {
        // A Unix member would be read as ISO-8859-1; its code-page header says CP437.
        MemberSpec member = Member(2, 'U', "caf\x82.txt", "a");
        member.extraExtended.push_back({0x46, CodePage(437)});
        cases.push_back({"code_page_header", {member}, {}, {"café.txt"}, "CP437"});
    }
    {
        MemberSpec member = Member(1, 'U', nihongo, "a");
        member.extraExtended.push_back({0x46, CodePage(932)});
        cases.push_back({"code_page_header_level1", {member}, {}, {"日本語.txt"}, "CP932"});
    }
    {
        // --charset comes before the code-page header.
        MemberSpec member = Member(2, 'M', "\xD5.txt", "a");
        member.extraExtended.push_back({0x46, CodePage(437)});
        cases.push_back({"charset_option_over_code_page", {member}, {"--charset", "cp850"},
                         {"ı.txt"}, "cp850"});
    }
    cases.push_back({"charset_option_over_guess", {Member(1, 'M', "\xE0\x40.txt", "a")},
                     {"--charset", "latin1"}, {"à@.txt"}, "latin1"});
    return cases;
}

void PrintTo(const NamesCase& c, std::ostream* os) { *os << c.label; }

class NamesInCharsets : public ::testing::TestWithParam<NamesCase> {
protected:
    TempDir work;
};

TEST_P(NamesInCharsets, ListAndExtractUnderTheConvertedNames) {
    const NamesCase& c = GetParam();
    const std::string archive = work / "names.lzh";
    WriteFile(archive, testarchive::EncodeArchive(c.members));

    std::vector<std::string> list = {"l", archive};
    list.insert(list.end(), c.charsetOption.begin(), c.charsetOption.end());
    const RunResult listed = RunLzh(list);
    ASSERT_TRUE(listed.Exited(0)) << listed.Describe();
    for (const std::string& name : c.names) {
        EXPECT_NE(listed.out.find("  " + name + "\n"), std::string::npos) << name << "\n" << listed.out;
    }

    std::vector<std::string> verbose = {"v", archive};
    verbose.insert(verbose.end(), c.charsetOption.begin(), c.charsetOption.end());
    const RunResult facts = RunLzh(verbose);
    ASSERT_TRUE(facts.Exited(0)) << facts.Describe();
    EXPECT_NE(facts.out.find(std::string("names in ") + c.charsetShown + " ("), std::string::npos)
        << facts.out;

    const std::string out = work / "out";
    std::vector<std::string> extract = {"x", archive, "-C", out};
    extract.insert(extract.end(), c.charsetOption.begin(), c.charsetOption.end());
    const RunResult extracted = RunLzh(extract);
    ASSERT_TRUE(extracted.Exited(0)) << extracted.Describe();
    for (size_t i = 0; i < c.names.size(); ++i) {
        EXPECT_EQ(ReadFile(out + "/" + c.names[i]), c.members[i].data) << c.names[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Names, NamesInCharsets, ::testing::ValuesIn(NamesCases()),
                         [](const auto& info) { return std::string(info.param.label); });

// jlha writes names in ISO-8859-1 with the generic OS id: by the rule CP437, by --charset
// latin1 what jlha was given.
class JlhaNames : public ::testing::TestWithParam<int> {};

TEST_P(JlhaNames, Latin1NamesReadBackWithTheCharsetOption) {
    TempDir work;
    const std::string source = work / "src";
    WriteFile(source + "/café.txt", "coffee\n");
    const std::string archive = work / "j.lzh";
    ASSERT_TRUE(MakeJlhaArchive(source, archive, GetParam(), 5, {"café.txt"}));
    ASSERT_NE(ReadFile(archive).find("caf\xE9.txt"), std::string::npos) << "jlha no longer writes ISO-8859-1";

    const RunResult guessed = RunLzh({"v", archive});
    ASSERT_TRUE(guessed.Exited(0)) << guessed.Describe();
    EXPECT_NE(guessed.out.find("cafΘ.txt"), std::string::npos) << guessed.out;
    EXPECT_NE(guessed.out.find("names in CP437"), std::string::npos) << guessed.out;

    const RunResult extracted = RunLzh({"x", "--charset", "latin1", archive, "-C", work / "out"});
    ASSERT_TRUE(extracted.Exited(0)) << extracted.Describe();
    EXPECT_EQ(ReadFile(work / "out/café.txt"), "coffee\n");
}

INSTANTIATE_TEST_SUITE_P(Levels, JlhaNames, ::testing::Values(0, 1, 2));

struct RoundTrip {
    const char* charset;
    const char* name;     // in UTF-8, as on disk
    const char* stored;   // the bytes the header must hold
};

void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.charset; }

class CharsetRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// lzh a --charset stores the names in that character set; lzh x --charset reads them back,
// and so does plain lzh x at levels 1 and 2, whose code-page header says the character set.
TEST_P(CharsetRoundTrip, StoredInTheCharsetAndReadBack) {
    const RoundTrip& c = GetParam();
    for (const char* level : {"-0", "-1", "-2"}) {
        SCOPED_TRACE(level);
        TempDir work;
        const std::string dir = std::string("d") + c.name;
        WriteFile(work / dir + "/" + c.name, "text\n");
        RunOptions inWork;
        inWork.directory = work.Path();
        const RunResult added = RunLzh({"a", "-q", level, "--charset", c.charset, "a.lzh", dir}, inWork);
        ASSERT_TRUE(added.Exited(0)) << added.Describe();
        const std::string bytes = ReadFile(work / "a.lzh");
        EXPECT_NE(bytes.find(c.stored), std::string::npos) << "the name is not stored in " << c.charset;
        EXPECT_EQ(bytes.find(c.name), std::string::npos) << "the name is stored in UTF-8";

        const RunResult extracted =
            RunLzh({"x", "--charset", c.charset, work / "a.lzh", "-C", work / "out"});
        ASSERT_TRUE(extracted.Exited(0)) << extracted.Describe();
        EXPECT_EQ(ReadFile(work / "out/" + dir + "/" + c.name), "text\n");
        if (std::string(level) == "-0") continue;
        const RunResult plain = RunLzh({"x", work / "a.lzh", "-C", work / "plain"});
        ASSERT_TRUE(plain.Exited(0)) << plain.Describe();
        EXPECT_EQ(ReadFile(work / "plain/" + dir + "/" + c.name), "text\n");
        const RunResult facts = RunLzh({"v", work / "a.lzh"});
        EXPECT_NE(facts.out.find("in the header)"), std::string::npos) << facts.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Charsets, CharsetRoundTrip,
                         ::testing::Values(RoundTrip{"cp932", "日本語.txt", "\x93\xFA\x96\x7B\x8C\xEA.txt"},
                                           RoundTrip{"cp437", "café.txt", "caf\x82.txt"},
                                           RoundTrip{"latin1", "café.txt", "caf\xE9.txt"}),
                         [](const auto& info) { return std::string(info.param.charset); });

TEST(CharsetOption, NamesThatHaveNoFormInTheCharsetAreNotAdded) {
    TempDir work;
    WriteFile(work / "日本.txt", "a");
    WriteFile(work / "表.txt", "b");  // 0x95 0x5C in Shift_JIS: the byte of '\'
    WriteFile(work / "plain.txt", "c");
    RunOptions inWork;
    inWork.directory = work.Path();
    const RunResult latin = RunLzh({"a", "-q", "--charset", "latin1", "a.lzh", "日本.txt", "plain.txt"}, inWork);
    EXPECT_TRUE(latin.Exited(1)) << latin.Describe();
    EXPECT_NE(latin.err.find("日本.txt: the name cannot be written in latin1; not added"), std::string::npos)
        << latin.err;
    const RunResult sjis = RunLzh({"a", "-q", "--charset", "cp932", "b.lzh", "表.txt", "plain.txt"}, inWork);
    EXPECT_TRUE(sjis.Exited(1)) << sjis.Describe();
    EXPECT_NE(sjis.err.find("表.txt: the name in cp932 holds the byte 0x5C"), std::string::npos) << sjis.err;
    for (const char* archive : {"a.lzh", "b.lzh"}) {
        const RunResult listed = RunLzh({"l", work / archive});
        EXPECT_TRUE(listed.Exited(0)) << listed.Describe();
        EXPECT_NE(listed.out.find("plain.txt"), std::string::npos) << listed.out;
        EXPECT_NE(listed.out.find("1 member"), std::string::npos) << listed.out;
    }
    const RunResult unknown = RunLzh({"l", "--charset", "no-such-charset", work / "a.lzh"});
    EXPECT_TRUE(unknown.Exited(2)) << unknown.Describe();
    EXPECT_NE(unknown.err.find("unknown character set 'no-such-charset'"), std::string::npos) << unknown.err;
}

// lzh d selects members by the names lzh l shows.
TEST(CharsetNames, DeleteSelectsByTheNameAsListed) {
    TempDir work;
    WriteFile(work / "a.lzh", testarchive::EncodeArchive({Member(1, 'M', "\x93\xFA\x96\x7B.txt", "a"),
                                                          Member(1, 'M', "keep.txt", "b")}));
    const RunResult deleted = RunLzh({"d", work / "a.lzh", "日本.txt"});
    EXPECT_TRUE(deleted.Exited(0)) << deleted.Describe();
    const RunResult listed = RunLzh({"l", work / "a.lzh"});
    EXPECT_EQ(listed.out.find("日本.txt"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("keep.txt"), std::string::npos) << listed.out;
}

// Names stored as other bytes may read the same: the second is not written over the first.
// The same name stored twice (an archive updated by appending) is not such a case.
TEST(CollidingNames, SecondMemberIsReportedAndNotWrittenOverTheFirst) {
    TempDir work;
    MemberSpec wide = Member(2, 'W', "other.txt", "first");
    wide.extraExtended.push_back({0x44, Utf16(u"same.txt")});
    const std::vector<MemberSpec> members = {wide, Member(2, 'W', "same.txt", "second"),
                                             Member(2, 'U', "again.txt", "old"),
                                             Member(2, 'U', "again.txt", "new")};
    WriteFile(work / "c.lzh", testarchive::EncodeArchive(members));
    const RunResult extracted = RunLzh({"x", "-f", work / "c.lzh", "-C", work / "out"});
    EXPECT_TRUE(extracted.Exited(1)) << extracted.Describe();
    EXPECT_NE(extracted.err.find("same.txt: read as"), std::string::npos) << extracted.err;
    EXPECT_NE(extracted.err.find("not extracted over it"), std::string::npos) << extracted.err;
    EXPECT_EQ(ReadFile(work / "out/same.txt"), "first");
    EXPECT_EQ(ReadFile(work / "out/again.txt"), "new");

    // Bytes that do not decode in the given character set become U+FFFD, and collide too.
    const std::vector<MemberSpec> undecodable = {Member(2, 'U', "a\x80.txt", "one"),
                                                 Member(2, 'U', "a\x81.txt", "two")};
    WriteFile(work / "d.lzh", testarchive::EncodeArchive(undecodable));
    const RunResult forced =
        RunLzh({"x", "-f", "--charset", "utf-8", work / "d.lzh", "-C", work / "out2"});
    EXPECT_TRUE(forced.Exited(1)) << forced.Describe();
    EXPECT_EQ(ReadFile(work / "out2/a\uFFFD.txt"), "one");
    EXPECT_EQ(ListTree(work / "out2"), std::vector<std::string>{"a\uFFFD.txt"});
}

}  // namespace
