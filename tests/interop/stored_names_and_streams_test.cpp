// Member names that would let an extractor write outside its directory, the archive swallowing
// itself, symbolic links, raw streams that do not decode back, and jlha archives lzh cannot
// read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/interop/FileTree.h"
#include "tests/interop/SampleTree.h"
#include "tests/interop/ToolRunner.h"

namespace interop {
namespace {

using Argv = std::vector<std::string>;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct NameCase {
    const char* label;
    std::string argument;  // "@" stands for the scratch directory; run in @/work/inner
    std::string storedName;
    bool noted;  // a message says what was taken off the name
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

class StoredNames : public ::testing::TestWithParam<NameCase> {};

// Whatever path the file is given by, the stored name is relative and has no ".." in it,
// and bsdtar lists exactly that name.
TEST_P(StoredNames, RelativeWithoutDotDot) {
    const NameCase& c = GetParam();
    ScratchDir dir;
    MakeDirectories(dir / "work/inner/src");
    WriteFile(dir / "work/inner/src/f.txt", "file\n");
    WriteFile(dir / "work/top.txt", "top\n");
    std::string argument = c.argument;
    if (argument.rfind("@", 0) == 0) argument = dir.Path() + argument.substr(1);
    std::string expected = c.storedName;
    if (expected.rfind("@", 0) == 0) expected = dir.Path().substr(1) + expected.substr(1);

    const RunResult made = RunTool({LzhTool(), "a", "-q", dir / "arc.lzh", argument}, dir / "work/inner");
    ASSERT_EQ(made.status, 0) << made.Describe();
    EXPECT_EQ(made.err.find("removed") != std::string::npos, c.noted) << made.err;
    const RunResult listed = RunTool({"bsdtar", "-tf", dir / "arc.lzh"});
    ASSERT_EQ(listed.status, 0) << listed.Describe();
    EXPECT_EQ(Lines(listed.out), std::vector<std::string>{expected});
}

INSTANTIATE_TEST_SUITE_P(
    Paths, StoredNames,
    ::testing::Values(NameCase{"plain", "src/f.txt", "src/f.txt", false},
                      NameCase{"dot_components", "./src/./f.txt", "src/f.txt", false},
                      NameCase{"doubled_slashes", "src//f.txt", "src/f.txt", false},
                      NameCase{"absolute", "@/work/inner/src/f.txt", "@/work/inner/src/f.txt", true},
                      NameCase{"parent", "../top.txt", "top.txt", true},
                      NameCase{"parent_inside", "src/../src/f.txt", "src/f.txt", true}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.label; });

// An archive inside a directory being added is not added to itself, nor is its temporary file.
TEST(StoredNamesOfATree, ArchiveInsideTheTreeLeftOut) {
    ScratchDir dir;
    MakeDirectories(dir / "src");
    WriteFile(dir / "src/f.txt", "file\n");
    for (int run = 0; run < 2; ++run) {  // a new archive, then adding to it
        const RunResult made = RunTool({LzhTool(), "a", "-q", "src/self.lzh", "src"}, dir.Path());
        ASSERT_EQ(made.status, 0) << made.Describe();
        const RunResult listed = RunTool({"bsdtar", "-tf", dir / "src/self.lzh"});
        ASSERT_EQ(listed.status, 0) << listed.Describe();
        EXPECT_EQ(Lines(listed.out), (std::vector<std::string>{"src/", "src/f.txt"})) << "run " << run;
    }
}

// Symbolic links are stored as links (not followed), also when the target has a '/' in it:
// lhasa, bsdtar and lzh make them again, at header levels 1 and 2.
TEST(StoredLinks, ExtractedAsLinks) {
    ScratchDir dir;
    MakeDirectories(dir / "src/sub");
    WriteFile(dir / "src/sub/target.txt", "target\n");
    ASSERT_EQ(symlink("sub/target.txt", (dir / "src/link").c_str()), 0);
    ASSERT_EQ(symlink("target.txt", (dir / "src/sub/near").c_str()), 0);
    for (const char* level : {"-1", "-2"}) {
        const std::string archive = dir / (std::string("arc") + level + ".lzh");
        const RunResult made = RunTool({LzhTool(), "a", "-q", level, archive, "src"}, dir.Path());
        ASSERT_EQ(made.status, 0) << made.Describe();
        const std::vector<Argv> extractors = {{"lhasa", "xq", archive},
                                              {"bsdtar", "-xf", archive},
                                              {LzhTool(), "x", archive}};
        for (const Argv& extract : extractors) {
            ScratchDir out;
            const RunResult extracted = RunTool(extract, out.Path());
            ASSERT_EQ(extracted.status, 0) << extract[0] << "\n" << extracted.Describe();
            EXPECT_EQ(CompareTrees(dir / "src", out / "src"), "") << extract[0] << " " << level;
        }
    }
}

// Links whose targets lead outside the tree (absolute, or climbing above it) come back from
// what `lzh a` stored as they were, with one line each.
TEST(StoredLinks, TargetsLeadingOutsideAreMadeAsStored) {
    ScratchDir dir;
    MakeDirectories(dir / "src/sub");
    ASSERT_EQ(symlink("/usr/share/absolute-target", (dir / "src/absolute").c_str()), 0);
    ASSERT_EQ(symlink("../../../above", (dir / "src/sub/climbing").c_str()), 0);
    const std::string archive = dir / "arc.lzh";
    const RunResult made = RunTool({LzhTool(), "a", "-q", archive, "src"}, dir.Path());
    ASSERT_EQ(made.status, 0) << made.Describe();
    ScratchDir out;
    const RunResult extracted = RunTool({LzhTool(), "x", archive}, out.Path());
    ASSERT_EQ(extracted.status, 0) << extracted.Describe();
    EXPECT_EQ(CompareTrees(dir / "src", out / "src"), "");
    EXPECT_EQ(Lines(extracted.err).size(), 2u) << extracted.err;
    EXPECT_NE(extracted.err.find("src/absolute -> /usr/share/absolute-target: link target leaves "
                                 "the destination (absolute path); made as stored"),
              std::string::npos)
        << extracted.err;
}

// `lzh compress` output decodes back with the lh6 and the lh7 parameters.
TEST(RawStreams, CompressedStreamDecodesWithMethods6And7) {
    ScratchDir dir;
    const std::vector<std::pair<std::string, std::string>> inputs = {
        {"empty", ""},
        {"one-byte", "z"},
        {"text", ReadFile(CorpusFile("alice29.txt"))},
        {"random", RandomBytes(16385, 3)},
        {"run", std::string(100000, 'a')},
    };
    for (const auto& [name, bytes] : inputs) {
        WriteFile(dir / name, bytes);
        const RunResult compressed =
            RunTool({LzhTool(), "compress"}, "", dir / name, dir / (name + ".lzs"));
        ASSERT_EQ(compressed.status, 0) << name << "\n" << compressed.Describe();
        for (const char* method : {"6", "7"}) {
            const RunResult decoded =
                RunTool({LzhTool(), "decompress", "--method", method, "--size",
                         std::to_string(bytes.size())},
                        "", dir / (name + ".lzs"), dir / (name + ".out"));
            ASSERT_EQ(decoded.status, 0) << name << " method " << method << "\n" << decoded.Describe();
            EXPECT_TRUE(ReadFile(dir / (name + ".out")) == bytes) << name << " method " << method;
        }
    }
}

struct JlhaArchive {
    int level;
    int method;
};
void PrintTo(const JlhaArchive& j, std::ostream* os) {
    *os << "level " << j.level << " -lh" << j.method << "-";
}

class JlhaArchivesReadByLzh : public ::testing::TestWithParam<JlhaArchive> {};

// lzh extracts and tests what jlha writes, every header level and method.
TEST_P(JlhaArchivesReadByLzh, ExtractByteIdentical) {
    const JlhaArchive& j = GetParam();
    ScratchDir dir;
    MakeDirectories(dir / "src");
    std::vector<std::string> top = BuildSampleTree(dir / "src");
    // jlha refuses a name this long in a level-0 header.
    unlink((dir / ("src/" + PaddedHeaderName())).c_str());
    top.pop_back();
    Argv make{"jlha", "a" + std::to_string(j.level) + "o" + std::to_string(j.method) + "q",
              dir / "j.lzh"};
    make.insert(make.end(), top.begin(), top.end());
    const RunResult made = RunTool(make, dir / "src");
    ASSERT_EQ(made.status, 0) << made.Describe();

    const RunResult tested = RunTool({LzhTool(), "t", dir / "j.lzh"});
    EXPECT_EQ(tested.status, 0) << tested.Describe();
    MakeDirectories(dir / "out");
    const RunResult extracted = RunTool({LzhTool(), "x", dir / "j.lzh", "-C", dir / "out"});
    ASSERT_EQ(extracted.status, 0) << extracted.Describe();
    EXPECT_EQ(CompareTrees(dir / "src", dir / "out"), "");
}

INSTANTIATE_TEST_SUITE_P(
    LevelsAndMethods, JlhaArchivesReadByLzh,
    ::testing::Values(JlhaArchive{0, 5}, JlhaArchive{1, 6}, JlhaArchive{2, 7}, JlhaArchive{2, 5},
                      JlhaArchive{0, 7}, JlhaArchive{1, 5}),
    [](const ::testing::TestParamInfo<JlhaArchive>& info) {
        return "level" + std::to_string(info.param.level) + "_lh" + std::to_string(info.param.method);
    });

}  // namespace
}  // namespace interop
