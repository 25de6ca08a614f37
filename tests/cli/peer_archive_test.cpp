// Archives made by another LHA tool (jlha) with every method and header level that tool
// writes: `lzh t` passes them, `lzh x` gives back the exact input files with their times, and
// `lzh l` agrees with lhasa on sizes, methods and CRCs.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include <sys/stat.h>

#include "Process.h"
#include "Workspace.h"

namespace {

using namespace clitest;

// Both parsers fill this type, so two listings with different column orders can be compared field
// by field. The CRC stays as printed text, which means digits and letter case must match as well.
struct Listed {
    uint64_t original = 0;
    uint64_t packed = 0;
    std::string method;
    std::string crc;
};

// Empty text, signs and percent marks are refused, so std::stoull is only given plain digits.
bool IsNumber(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}
// Checks the shape alone: "-lh5-" passes, but so would a rule of five dashes, which is why the
// parsers also require numeric sizes.
bool IsMethod(const std::string& text) {
    return text.size() == 5 && text.front() == '-' && text.back() == '-';
}
// Takes everything up to the line's end, so a name with spaces stays whole; std::ws first drops
// the padding before it.
std::string RestOfLine(std::istringstream& row) {
    std::string rest;
    std::getline(row >> std::ws, rest);
    return rest;
}

// The result is keyed by member name, so a repeated name keeps its last row only.
std::map<std::string, Listed> ParseLzhListing(const std::string& text) {
    // ORIGINAL PACKED RATIO METHOD CRC DATE TIME NAME
    std::map<std::string, Listed> members;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream row(line);
        std::string original, packed, ratio, method, crc, date, time;
        row >> original >> packed >> ratio >> method >> crc >> date >> time;
        // A line with fewer than eight fields puts row in a failed state; together with the number
        // and method checks this drops titles, rules and totals.
        if (!row || !IsNumber(original) || !IsNumber(packed) || !IsMethod(method)) continue;
        members[RestOfLine(row)] = {std::stoull(original), std::stoull(packed), method, crc};
    }
    return members;
}

std::map<std::string, Listed> ParseLhasaListing(const std::string& text) {
    // PERMISSION [UID/GID] PACKED SIZE RATIO METHOD CRC MONTH DAY TIME-OR-YEAR NAME
    std::map<std::string, Listed> members;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream row(line);
        std::string permission, packed;
        row >> permission >> packed;
        // The owner column is optional. A slash, as in "1000/1000", shows that the token just read
        // was the owner, so the packed size is the next one; otherwise it has been read already.
        if (packed.find('/') != std::string::npos) row >> packed;
        std::string size, ratio, method, crc, month, day, time;
        row >> size >> ratio >> method >> crc >> month >> day >> time;
        if (!row || !IsNumber(packed) || !IsNumber(size) || !IsMethod(method)) continue;
        // This listing has the packed size before the original one; the braces put them back in
        // the order of Listed.
        members[RestOfLine(row)] = {std::stoull(size), std::stoull(packed), method, crc};
    }
    return members;
}

// The header level jlha is asked for, and the digit N of the method -lhN-.
struct PeerCase {
    int level;
    int method;
};

class PeerMadeArchives : public ::testing::TestWithParam<PeerCase> {};

TEST_P(PeerMadeArchives, TestExtractAndListAgreeWithTheInput) {
    const std::string lhasa = RequirePeer("lhasa", "lhasa");
    TempDir work;
    const std::string source = work / "source";
    const std::vector<std::string> names = MakeSourceTree(source);
    const std::string archive = work / "peer.lzh";
    ASSERT_TRUE(MakeJlhaArchive(source, archive, GetParam().level, GetParam().method, names));

    // Test: every member OK.
    RunResult tested = RunLzh({"t", archive});
    ASSERT_TRUE(tested.Exited(0)) << tested.Describe();
    EXPECT_EQ(tested.out.find("FAILED"), std::string::npos) << tested.out;
    EXPECT_TRUE(tested.err.empty()) << tested.err;

    // Extract: the same tree, byte for byte, with the modification times.
    const std::string out = work / "out";
    RunResult extracted = RunLzh({"x", archive, "-C", out});
    ASSERT_TRUE(extracted.Exited(0)) << extracted.Describe();
    const std::vector<std::string> expected = ListTree(source);
    // Comparing whole lists also catches entries that extraction added; the loop below visits the
    // expected ones only.
    EXPECT_EQ(ListTree(out), expected);
    for (const std::string& entry : expected) {
        struct stat original {}, copy {};
        // lstat describes a symbolic link itself, where stat would follow it to its target.
        ASSERT_EQ(lstat((source + "/" + entry).c_str(), &original), 0);
        ASSERT_EQ(lstat((out + "/" + entry).c_str(), &copy), 0) << entry << " not extracted";
        EXPECT_EQ(S_ISDIR(original.st_mode), S_ISDIR(copy.st_mode)) << entry;
        // Bytes and times are compared for regular files only; for other entries the test checks
        // presence and whether they are directories.
        if (S_ISREG(original.st_mode)) {
            EXPECT_TRUE(ReadFile(source + "/" + entry) == ReadFile(out + "/" + entry))
                << entry << " differs from the input";
            // Level 0 and 1 keep MS-DOS time stamps, in steps of two seconds.
            EXPECT_LE(std::llabs(static_cast<long long>(original.st_mtime - copy.st_mtime)), 2)
                << entry;
        }
    }

    // List: the same sizes, methods and CRCs as lhasa reports.
    RunResult listed = RunLzh({"l", archive});
    ASSERT_TRUE(listed.Exited(0)) << listed.Describe();
    RunResult peerListed = RunProgram({lhasa, "v", archive});
    ASSERT_TRUE(peerListed.Exited(0)) << peerListed.Describe();
    const auto ours = ParseLzhListing(listed.out);
    const auto theirs = ParseLhasaListing(peerListed.out);
    // If no row of lhasa's output were recognised, the map would be empty and the loop below would
    // compare nothing; stopping here shows the text that was not understood.
    ASSERT_FALSE(theirs.empty()) << peerListed.out;
    // Equal counts, plus each of lhasa's names being found in ours, mean the two sets of names are
    // the same, so one loop is enough.
    ASSERT_EQ(ours.size(), theirs.size()) << listed.out << "\n" << peerListed.out;
    bool sawOurMethod = false;
    for (const auto& [name, peer] : theirs) {
        auto it = ours.find(name);
        ASSERT_NE(it, ours.end()) << name << " missing from:\n" << listed.out;
        EXPECT_EQ(it->second.original, peer.original) << name;
        EXPECT_EQ(it->second.packed, peer.packed) << name;
        EXPECT_EQ(it->second.method, peer.method) << name;
        EXPECT_EQ(it->second.crc, peer.crc) << name;
        // Members may be stored or be directories, so not each row has to show the requested
        // method; one -lh6- row is enough for a case with method 6.
        sawOurMethod |= peer.method == "-lh" + std::to_string(GetParam().method) + "-";
    }
    EXPECT_TRUE(sawOurMethod) << "jlha stored everything; the archive tests no decoder";
}

// Header levels 0 to 2, each with methods 5 to 7.
INSTANTIATE_TEST_SUITE_P(
    LevelsAndMethods, PeerMadeArchives,
    ::testing::Values(PeerCase{0, 5}, PeerCase{0, 6}, PeerCase{0, 7}, PeerCase{1, 5},
                      PeerCase{1, 6}, PeerCase{1, 7}, PeerCase{2, 5}, PeerCase{2, 6},
                      PeerCase{2, 7}),
    [](const auto& info) {
        // GoogleTest needs unique names of letters and digits here, such as Level1Lh6.
        return "Level" + std::to_string(info.param.level) + "Lh" + std::to_string(info.param.method);
    });

}  // namespace
