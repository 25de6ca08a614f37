// Bytes before an archive's first member are never passed over without a word: a damaged first
// header is reported and the members after it are still read; a self-extractor's program is
// said to be skipped, once; a file whose first byte is 0 is scanned, not taken for an empty
// archive; and a, u, d leave an archive whose first member is not at offset 0 as it is, since
// they would write it again without those bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArchiveBuilder.h"
#include "Process.h"
#include "Workspace.h"

namespace {

using namespace clitest;

std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values) bytes += static_cast<char>(value);
    return bytes;
}

// Three files and jLHA archives of them at header levels 0, 1 and 2; the first member is the
// one the cases damage or put a stub in front of.
class LeadingBytes : public ::testing::Test {
protected:
    void SetUp() override {
        std::string second;
        for (int i = 0; i < 300; ++i) second += "line " + std::to_string(i) + "\n";
        files = {{"first.txt", "first file\n"}, {"second.txt", second}, {"third.txt", "third\n"}};
        for (const auto& [name, data] : files) WriteFile(work / ("src/" + name), data);
        for (int level : {0, 1, 2}) {
            const std::string archive = work / ("level" + std::to_string(level) + ".lzh");
            ASSERT_TRUE(MakeJlhaArchive(work / "src", archive, level, 5,
                                        {"first.txt", "second.txt", "third.txt"}));
            archives.push_back(ReadFile(archive));
        }
    }

    // x into a fresh directory; the names extracted.
    std::vector<std::string> Extracted(const std::string& archive, RunResult& result) {
        const std::string out = work / ("out" + std::to_string(++extractions));
        result = RunLzh({"x", "-C", out, archive});
        for (const std::string& name : ListTree(out)) {
            for (const auto& [source, data] : files) {
                if (name == source) {
                    EXPECT_EQ(ReadFile(out + "/" + name), data) << name;
                }
            }
        }
        return ListTree(out);
    }

    TempDir work;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> archives;  // by header level
    int extractions = 0;
};

struct Damage {
    const char* label;
    void (*apply)(std::string& archive);
};

const Damage kDamages[] = {
    {"method id overwritten", [](std::string& a) { a.replace(2, 2, "ZZ"); }},
    {"time stamp changed under the header check", [](std::string& a) { a[15] ^= 0x10; }},
    {"size byte 0", [](std::string& a) { a[0] = 0; }},
};

// Before, the damaged member was taken for junk in front of the archive: t said "2 members
// OK", x exited 0, and a wrote the archive again without it.
TEST_F(LeadingBytes, DamagedFirstHeaderIsReportedAndTheRestRead) {
    for (int level : {0, 1, 2}) {
        for (const Damage& damage : kDamages) {
            SCOPED_TRACE("level " + std::to_string(level) + ", " + damage.label);
            std::string bytes = archives[static_cast<size_t>(level)];
            damage.apply(bytes);
            const std::string archive = work / "damaged.lzh";
            WriteFile(archive, bytes);

            const RunResult tested = RunLzh({"t", archive});
            EXPECT_TRUE(tested.Exited(1)) << tested.Describe();
            EXPECT_EQ(Occurrences(tested.err, "member 1 (header at offset 0): "), 1u) << tested.err;
            EXPECT_EQ(tested.out, "OK      second.txt\nOK      third.txt\n");

            const RunResult listed = RunLzh({"l", archive});
            EXPECT_TRUE(listed.Exited(1)) << listed.Describe();
            EXPECT_NE(listed.out.find("2 members"), std::string::npos) << listed.out;

            RunResult extracted;
            EXPECT_EQ(Extracted(archive, extracted),
                      (std::vector<std::string>{"second.txt", "third.txt"}));
            EXPECT_TRUE(extracted.Exited(1)) << extracted.Describe();
            EXPECT_EQ(Occurrences(extracted.err, "member 1 (header at offset 0): "), 1u)
                << extracted.err;

            WriteFile(work / "new.txt", "new\n");
            const RunResult added = RunLzh({"a", archive, work / "new.txt"});
            EXPECT_TRUE(added.Exited(1)) << added.Describe();
            EXPECT_NE(added.err.find("not rewritten"), std::string::npos) << added.err;
            EXPECT_EQ(ReadFile(archive), bytes) << "the archive was written again";
        }
    }
}

// Stubs of self-extracting programs, made small, in front of a jLHA archive.
struct Stub {
    const char* label;
    std::string bytes;
};

std::vector<Stub> Stubs(const std::string& usageMember) {
    // An MS-DOS .com: a jump over its text.
    std::string x86 = Bytes({0xEB, 0x3C, 0x90}) + "Self-extracting archive\r\n$";
    x86.resize(700, '\x90');

    // An Amiga LhASFX program: the hunk header (its first byte 0, which is no end mark here),
    // code, its text, then a real member of its own (its usage text) and two 0 bytes.
    std::string amiga = Bytes({0x00, 0x00, 0x03, 0xF3, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0,
                               0, 0, 0, 0, 0x01, 0x20, 0x00, 0x00, 0x03, 0xE9});
    amiga.resize(300, '\x4E');
    amiga += "LhASFX V1.2, self-extracting archive";
    amiga.resize(500, '\x71');
    amiga += usageMember;
    amiga += std::string(2, '\0');

    // PMarc's PMSFX2: a pseudo-header "-pms-" whose packed size points just past it, with its
    // correct checksum, and the stub's text from offset 11 on (so its level byte is text).
    std::string pms = Bytes({0x18, 0x00}) + "-pms-" + Bytes({0x53, 0x08, 0x00, 0x00, 0xD7, 0x0D,
                                                              0x0A}) +
                      "PMsfx Version 2.00 for CP/M";
    uint8_t sum = 0;
    for (size_t i = 2; i < 26; ++i) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(pms[i]));
    pms[1] = static_cast<char>(sum);
    pms.resize(26 + 0x0853, '\x1A');
    // The first bytes of the other programs: MS-DOS .exe, X68000 .x, Atari .tos (a GEMDOS
    // header, its own first header at 60 in the real ones).
    std::string exe = "MZ" + Bytes({0x90, 0x00, 0x03, 0x00});
    exe.resize(1636, '\0');
    std::string x68k = "HU" + Bytes({0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    x68k.resize(3422, '\x4E');
    std::string tos = Bytes({0x60, 0x1A, 0x00, 0x00, 0x01, 0x20});
    tos.resize(60, '\0');
    return {{"x86 jump", x86},
            {"Amiga LhASFX with its usage member", amiga},
            {"-pms- pseudo-header", pms},
            {"MS-DOS .exe", exe},
            {"X68000 .x", x68k},
            {"Atari .tos", tos}};
}

// Before, an Amiga program (first byte 0) was an empty archive, "0 members OK", and the LhASFX
// usage member was listed as the archive's only member; the skipped bytes were never said.
TEST_F(LeadingBytes, SelfExtractorsAreReadWithTheSkipSaidOnce) {
    WriteFile(work / "usage/SFXUsage.txt", "Usage: run this program to extract its files.\n");
    ASSERT_TRUE(MakeJlhaArchive(work / "usage", work / "usage.lzh", 0, 5, {"SFXUsage.txt"}));
    std::string usage = ReadFile(work / "usage.lzh");
    usage.pop_back();  // its end mark
    for (const Stub& stub : Stubs(usage)) {
        for (int level : {0, 2}) {
            SCOPED_TRACE(std::string(stub.label) + ", level " + std::to_string(level));
            const std::string archive = work / "sfx.run";
            WriteFile(archive, stub.bytes + archives[static_cast<size_t>(level)]);
            const std::string skipped = "lzh: " + archive + ": skipped " +
                                        std::to_string(stub.bytes.size()) +
                                        " bytes before the first member\n";

            const RunResult listed = RunLzh({"l", archive});
            EXPECT_TRUE(listed.Exited(0)) << listed.Describe();
            EXPECT_EQ(listed.err, skipped);
            EXPECT_NE(listed.out.find("3 members"), std::string::npos) << listed.out;
            EXPECT_EQ(listed.out.find("SFXUsage"), std::string::npos) << listed.out;

            const RunResult verbose = RunLzh({"v", archive});
            EXPECT_TRUE(verbose.Exited(0)) << verbose.Describe();
            EXPECT_EQ(verbose.err, skipped);

            const RunResult tested = RunLzh({"t", archive});
            EXPECT_TRUE(tested.Exited(0)) << tested.Describe();
            EXPECT_EQ(tested.err, skipped);
            EXPECT_NE(tested.out.find("3 members OK"), std::string::npos) << tested.out;

            RunResult extracted;
            EXPECT_EQ(Extracted(archive, extracted),
                      (std::vector<std::string>{"first.txt", "second.txt", "third.txt"}));
            EXPECT_TRUE(extracted.Exited(0)) << extracted.Describe();
            EXPECT_EQ(extracted.err, skipped);
        }
    }
}

// The rewriting commands would drop the program (or the damaged member) in front: the archive
// is left byte for byte as it was (and m keeps its file). Before, each of them wrote it again
// without those bytes.
TEST_F(LeadingBytes, RewritingCommandsLeaveAnArchiveWithLeadingBytesAsItIs) {
    std::string damaged = archives[1];
    kDamages[0].apply(damaged);
    const std::vector<Stub> stubs = Stubs("");
    WriteFile(work / "first.txt", "a newer first file\n");
    for (const auto& [label, bytes] : {std::pair<std::string, std::string>{"damaged first header", damaged},
                                       {"self-extractor", stubs[0].bytes + archives[2]}}) {
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"a"}, {"u"}, {"m"}, {"d"}}) {
            SCOPED_TRACE(label + ", lzh " + command[0]);
            const std::string archive = work / "archive.lzh";
            WriteFile(archive, bytes);
            std::vector<std::string> args = command;
            args.push_back(archive);
            args.push_back(command[0] == "d" ? "second.txt" : "first.txt");
            RunOptions options;
            options.directory = work.Path();
            const RunResult result = RunLzh(args, options);
            EXPECT_TRUE(result.Exited(1)) << result.Describe();
            EXPECT_EQ(Occurrences(result.err, "\n"), 1u) << result.err;
            EXPECT_NE(result.err.find("is left as it was"), std::string::npos) << result.err;
            EXPECT_EQ(ReadFile(archive), bytes);
            EXPECT_TRUE(Exists(work / "first.txt")) << "m removed a file it did not add";
        }
    }
}

// A 0 byte ends an archive only once its first header has been found, or as the file's only
// byte. Before, any file starting with 0 was an empty archive.
TEST(LeadingZeroByte, EndsOnlyAnArchiveOfNothingElse) {
    TempDir work;
    struct Case {
        const char* label;
        std::string bytes;
        int exitCode;
        const char* out;
        const char* err;
    };
    const Case cases[] = {
        {"the end mark alone", std::string(1, '\0'), 0, "0 members OK\n", ""},
        {"0 and then text", std::string(1, '\0') + "garbage", 1, "", "not an LHA archive"},
        {"an Amiga program without an archive",
         Bytes({0, 0, 3, 0xF3, 0, 0, 0, 0, 0, 0, 0, 1}) + std::string(200, 'N'), 1, "",
         "not an LHA archive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriteFile(work / "file.lzh", c.bytes);
        const RunResult result = RunLzh({"t", work / "file.lzh"});
        EXPECT_TRUE(result.Exited(c.exitCode)) << result.Describe();
        EXPECT_EQ(result.out, c.out);
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    }
}

// PMarc self-extractors hold -pm2- members behind their pseudo-header: found, listed, and what
// cannot be extracted named as such, while the others are extracted.
TEST(PmarcSelfExtractor, MembersBehindThePseudoHeaderAreFound) {
    TempDir work;
    testarchive::MemberSpec readme = testarchive::StoredMember("README", "read me\n", 0);
    readme.method = "-pm0-";
    testarchive::MemberSpec packed = testarchive::StoredMember("PROGRAM.COM", "not decoded", 0);
    packed.method = "-pm2-";
    packed.originalSize = 100;
    const std::vector<uint8_t> members = testarchive::EncodeArchive({readme, packed});
    const std::string pms = Stubs("")[2].bytes;
    WriteFile(work / "sfx.com", pms + std::string(members.begin(), members.end()));

    const RunResult listed = RunLzh({"l", work / "sfx.com"});
    EXPECT_TRUE(listed.Exited(0)) << listed.Describe();
    EXPECT_NE(listed.out.find("-pm0-"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("-pm2-"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("2 members"), std::string::npos) << listed.out;

    const RunResult extracted = RunLzh({"x", "-C", work / "out", work / "sfx.com"});
    EXPECT_TRUE(extracted.Exited(1)) << extracted.Describe();
    EXPECT_NE(extracted.err.find("PROGRAM.COM: "), std::string::npos) << extracted.err;
    EXPECT_EQ(ListTree(work / "out"), std::vector<std::string>{"README"});
    EXPECT_EQ(ReadFile(work / "out/README"), "read me\n");
}

}  // namespace
