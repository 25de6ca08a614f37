// Members worked on by several workers (-j N) must look exactly like the plain loop (-j 1):
// the same lines on standard output, the same messages on standard error in the same order,
// the same exit status and the same files, on archives with good members, damaged members and
// a damaged end.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "ArchiveBuilder.h"
#include "Process.h"
#include "Workspace.h"
#include "tools/archive/ArchiveReader.h"

namespace {

using namespace clitest;

std::vector<archive::MemberHeader> Members(const std::string& path) {
    std::string error;
    std::vector<archive::MemberHeader> members;
    auto input = archive::FileInput::Open(path, error);
    if (!input) {
        ADD_FAILURE() << error;
        return members;
    }
    archive::ArchiveReader reader(*input, path);
    archive::MemberHeader member;
    while (reader.Next(member, error) == archive::ArchiveReader::Step::Member) members.push_back(member);
    return members;
}

class ParallelMembers : public ::testing::Test {
protected:
    void SetUp() override {
        source = work / "source";
        names = MakeSourceTree(source);
        // More members than workers, of very different sizes, so that later members finish
        // before earlier ones; the first is large enough to be written by a thread of its own.
        for (int i = 0; i < 12; ++i) {
            std::string text;
            const int lines = i == 0 ? 60000 : 40 * (12 - i) * (12 - i);
            for (int line = 0; line < lines; ++line) {
                text += "member " + std::to_string(i) + " line " + std::to_string(line * 7 % 1000) + "\n";
            }
            const std::string name = "m" + std::to_string(i) + ".txt";
            WriteFile(source + "/" + name, text);
            names.push_back(name);
        }
        clean = work / "clean.lzh";
        ASSERT_TRUE(MakeJlhaArchive(source, clean, 2, 5, names));
        members = Members(clean);
        ASSERT_GT(members.size(), 16u);

        // Damage in the data of three members, one early, one late and the large one, and a
        // copy of that with its end cut off inside the last member's header.
        std::string bytes = ReadFile(clean);
        int damagedCount = 0;
        for (const archive::MemberHeader& member : members) {
            const bool wanted = member.path == "alice29.txt" || member.path == "m3.txt" || member.path == "m0.txt";
            if (!wanted || member.packedSize < 100) continue;
            const uint64_t at = member.dataOffset + member.packedSize / 2;
            bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
            ++damagedCount;
        }
        ASSERT_EQ(damagedCount, 3);
        damaged = work / "damaged.lzh";
        WriteFile(damaged, bytes);
        cut = work / "cut.lzh";
        WriteFile(cut, bytes.substr(0, members.back().headerOffset + 10));
    }

    // Runs lzh with args plus -j workers and checks that output, messages and exit status are
    // those of -j 1. Returns the -j 1 result.
    RunResult Compare(const std::vector<std::string>& args, const std::string& what,
                      const std::function<void(const std::string& label)>& before = {},
                      const RunOptions& options = {}) {
        std::vector<std::string> one = args;
        one.insert(one.begin() + 1, {"-j", "1"});
        if (before) before("j1");
        const RunResult plain = RunLzh(one, options);
        for (const char* workers : {"2", "3", "8"}) {
            std::vector<std::string> many = args;
            many.insert(many.begin() + 1, {"-j", workers});
            if (before) before(std::string("j") + workers);
            const RunResult parallel = RunLzh(many, options);
            EXPECT_EQ(parallel.exitCode, plain.exitCode) << what << " -j " << workers << ": " << parallel.Describe();
            EXPECT_EQ(parallel.out, plain.out) << what << " -j " << workers;
            EXPECT_EQ(parallel.err, plain.err) << what << " -j " << workers;
        }
        return plain;
    }

    TempDir work;
    std::string source;
    std::vector<std::string> names;
    std::string clean;
    std::string damaged;
    std::string cut;
    std::vector<archive::MemberHeader> members;
};

TEST_F(ParallelMembers, TestPrintsTheSameAsOneWorker) {
    const RunResult good = Compare({"t", clean}, "clean");
    EXPECT_TRUE(good.Exited(0)) << good.Describe();

    const RunResult bad = Compare({"t", damaged}, "damaged");
    EXPECT_TRUE(bad.Exited(1)) << bad.Describe();
    EXPECT_NE(bad.out.find("FAILED  alice29.txt"), std::string::npos) << bad.out;
    EXPECT_NE(bad.out.find("FAILED  m3.txt"), std::string::npos) << bad.out;
    EXPECT_NE(bad.out.find("FAILED  m0.txt"), std::string::npos) << bad.out;
    EXPECT_NE(bad.err.find("3 failed"), std::string::npos) << bad.err;

    const RunResult ended = Compare({"t", cut}, "cut");
    EXPECT_TRUE(ended.Exited(1)) << ended.Describe();
    EXPECT_NE(ended.err.find("4 failed"), std::string::npos) << ended.err;
}

// Every entry below dir with the bytes of each file ("" for directories, "-> target" for links).
std::map<std::string, std::string> TreeContents(const std::string& dir) {
    std::map<std::string, std::string> contents;
    for (const std::string& entry : ListTree(dir)) {
        const std::filesystem::path full = dir + "/" + entry;
        if (std::filesystem::is_symlink(full)) {
            contents[entry] = "-> " + std::filesystem::read_symlink(full).string();
        } else if (std::filesystem::is_directory(full)) {
            contents[entry] = "";
        } else {
            contents[entry] = ReadFile(full.string());
        }
    }
    return contents;
}

TEST_F(ParallelMembers, ExtractWritesAndPrintsTheSameAsOneWorker) {
    for (const std::string& archive : {clean, damaged, cut}) {
        SCOPED_TRACE(archive);
        std::map<std::string, std::map<std::string, std::string>> trees;
        const std::string out = work / "out";
        std::string last;
        const RunResult plain = Compare({"x", archive, "-C", out}, archive, [&](const std::string& label) {
            if (!last.empty()) trees[last] = TreeContents(out);
            std::filesystem::remove_all(out);
            last = label;
        });
        trees["last"] = TreeContents(out);
        for (const auto& [label, tree] : trees) EXPECT_TRUE(tree == trees["last"]) << label << " left another tree";
        // Damaged members are not extracted, and no temporary file is left behind.
        if (archive != clean) {
            EXPECT_TRUE(plain.Exited(1)) << plain.Describe();
            EXPECT_EQ(trees["last"].count("alice29.txt"), 0u);
            EXPECT_EQ(trees["last"].count("m3.txt"), 0u);
            EXPECT_EQ(trees["last"].count("m0.txt"), 0u);
        } else {
            EXPECT_EQ(trees["last"].count("m0.txt"), 1u);
        }
        EXPECT_EQ(trees["last"].size(), ListTree(out).size());
        for (const auto& [name, bytes] : trees["last"]) {
            if (Exists(source + "/" + name) && !std::filesystem::is_directory(source + "/" + name)) {
                EXPECT_TRUE(bytes == ReadFile(source + "/" + name)) << name << " has other bytes";
            } else if (!std::filesystem::is_directory(source + "/" + name)) {
                ADD_FAILURE() << "left " << name;
            }
        }
    }
}

// Members whose paths meet: the same name twice, a file below a file, a file where a directory
// member stands and the other way round. Which of them succeeds depends on the order the plain
// loop works in; a parallel run must come to the same verdicts, messages and files.
TEST_F(ParallelMembers, MembersOnTheSamePathsGetTheVerdictsOfTheirOrder) {
    // Compressed data to reuse, taken from the jlha archive: a long member and short ones.
    std::string bytes = ReadFile(clean);
    auto fileFrom = [&](const std::string& path, const std::string& from) {
        testarchive::MemberSpec member;
        for (const archive::MemberHeader& header : members) {
            if (header.path != from) continue;
            member.method = header.method;
            member.data = bytes.substr(header.dataOffset, header.packedSize);
            member.originalSize = header.originalSize;
            member.crc = header.crc;
        }
        EXPECT_FALSE(member.data.empty()) << from;
        member.path = path;
        return member;
    };
    auto directory = [](const std::string& path) {
        testarchive::MemberSpec member;
        member.method = "-lhd-";
        member.path = path;
        return member;
    };
    const std::vector<testarchive::MemberSpec> layouts = {
        fileFrom("same", "m0.txt"),       fileFrom("same", "m11.txt"),
        fileFrom("below", "m0.txt"),      fileFrom("below/file", "m10.txt"),
        fileFrom("d/inner", "m1.txt"),    fileFrom("d", "m9.txt"),
        fileFrom("e", "m2.txt"),          directory("e"),
        fileFrom("E/x", "m8.txt"),        fileFrom("late", "m0.txt"),
        fileFrom("same", "m7.txt"),
    };
    const std::string archive = work / "paths.lzh";
    WriteFile(archive, testarchive::EncodeArchive(layouts));
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force ? "-f" : "without -f");
        std::map<std::string, std::map<std::string, std::string>> trees;
        const std::string out = work / "paths-out";
        std::vector<std::string> args = {"x", archive, "-C", out};
        if (force) args.push_back("-f");
        std::string last;
        const RunResult plain = Compare(args, "paths", [&](const std::string& label) {
            if (!last.empty()) trees[last] = TreeContents(out);
            std::filesystem::remove_all(out);
            last = label;
        });
        trees["last"] = TreeContents(out);
        EXPECT_TRUE(plain.Exited(1)) << plain.Describe();
        for (const auto& [label, tree] : trees) EXPECT_TRUE(tree == trees["last"]) << label << " left another tree";
        EXPECT_TRUE(trees["last"]["same"] == ReadFile(source + (force ? "/m7.txt" : "/m0.txt")));
    }
}

// lzh a with several workers: the same archive, byte for byte, and the same lines, for a new
// archive, for an update that replaces members in place, and for a run that fails half-way.
TEST_F(ParallelMembers, CreateWritesTheSameArchiveAsOneWorker) {
    // Members larger than what a waiting member keeps in memory: compressed, and stored.
    uint32_t state = 99;
    std::string big;  // letters at random: about 60% of their size compressed, over 512 KiB
    for (int i = 0; i < 1200000; ++i) {
        state = state * 1103515245u + 12345u;
        big.push_back(i % 64 == 63 ? '\n' : static_cast<char>('a' + (state >> 16) % 26));
    }
    WriteFile(source + "/big.txt", big);
    std::string noise;
    for (int i = 0; i < 700000; ++i) {
        state = state * 1103515245u + 12345u;
        noise.push_back(static_cast<char>(state >> 23));
    }
    WriteFile(source + "/noise.bin", noise);
    std::vector<std::string> all = names;
    all.insert(all.end(), {"big.txt", "noise.bin"});

    RunOptions inSource;
    inSource.directory = source;
    const std::string made = work / "made.lzh";
    auto run = [&](const std::vector<std::string>& args, const std::string& what,
                   const std::string& startFrom) {
        std::map<std::string, std::string> archives;
        std::string last;
        const RunResult plain = Compare(
            args, what,
            [&](const std::string& label) {
                if (!last.empty()) archives[last] = Exists(made) ? ReadFile(made) : "(none)";
                std::filesystem::remove(made);
                if (!startFrom.empty()) std::filesystem::copy_file(startFrom, made);
                last = label;
            },
            inSource);
        archives[last] = Exists(made) ? ReadFile(made) : "(none)";
        for (const auto& [label, bytes] : archives) {
            EXPECT_TRUE(bytes == archives["j1"]) << what << ": " << label << " wrote another archive";
        }
        return plain;
    };

    std::vector<std::string> create = {"a", "-o6", made};
    create.insert(create.end(), all.begin(), all.end());
    const RunResult created = run(create, "create", "");
    EXPECT_TRUE(created.Exited(0)) << created.Describe();
    EXPECT_NE(created.out.find("-lh0-  700000 -> 700000"), std::string::npos) << created.out;
    EXPECT_NE(created.out.find("-lh6-  1200000 -> "), std::string::npos) << created.out;
    EXPECT_TRUE(RunLzh({"t", "-j", "1", made}).Exited(0));

    // An update: members replaced where they stand, one added at the end.
    const std::string older = work / "older.lzh";
    ASSERT_TRUE(MakeJlhaArchive(source, older, 2, 5, {"m1.txt", "big.txt", "m2.txt", "m3.txt"}));
    WriteFile(source + "/big.txt", big + "changed\n");
    const RunResult updated = run({"a", "-o6", made, "m3.txt", "fresh", "big.txt"}, "update", older);
    EXPECT_TRUE(updated.Exited(1)) << "fresh does not exist: " << updated.Describe();
    WriteFile(source + "/fresh", "fresh\n");
    const RunResult updated2 = run({"a", made, "m3.txt", "fresh", "big.txt"}, "update", older);
    EXPECT_TRUE(updated2.Exited(0)) << updated2.Describe();
    EXPECT_NE(updated2.out.find("replaced"), std::string::npos) << updated2.out;

    // A file that no header of the level can hold is reported and left out, whatever the
    // workers; the others are added.
    std::filesystem::resize_file(std::filesystem::path(source) / "m5.txt", 5ull << 30);
    std::vector<std::string> levelOne = create;
    levelOne.push_back("-1");
    const RunResult failed = run(levelOne, "failing", "");
    EXPECT_TRUE(failed.Exited(1)) << failed.Describe();
    EXPECT_NE(failed.err.find("m5.txt: member too large for header level 1"), std::string::npos)
        << failed.err;
    EXPECT_EQ(failed.out.find("m5.txt"), std::string::npos) << failed.out;
    EXPECT_TRUE(RunLzh({"t", "-j", "1", made}).Exited(0));
}

TEST_F(ParallelMembers, AWorkerCountThatIsNotANumberIsAUsageError) {
    for (const char* value : {"0", "x", "-3", "100000"}) {
        const RunResult result = RunLzh({"t", "-j", value, clean});
        EXPECT_TRUE(result.Exited(2)) << value << ": " << result.Describe();
        EXPECT_NE(result.err.find("-j"), std::string::npos) << result.err;
    }
}

}  // namespace
