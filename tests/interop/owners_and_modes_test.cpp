// Owners and modes as tar keeps them: what lzh a stores of a tree with set-id, sticky and
// foreign-owned entries at each header level, what lzh x gives back as root (with and without
// --no-same-owner / --no-same-permissions) and as another user, links with their own owner
// and time, and the peers reading the headers that carry all this.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/interop/FileTree.h"
#include "tests/interop/ToolRunner.h"

namespace interop {
namespace {

using Argv = std::vector<std::string>;

// Ids with names on every Debian system (daemon:adm) and ids without any (1234:2345), so that
// a swapped user and group, or a name stored for the wrong id, shows.
constexpr uid_t kNamedUser = 1;   // daemon
constexpr gid_t kNamedGroup = 4;  // adm
constexpr uid_t kBareUser = 1234;
constexpr gid_t kBareGroup = 2345;
constexpr int64_t kLinkTime = 1500000000;
constexpr int64_t kTreeTime = 1600000000;

struct SourceEntry {
    const char* name;
    char type;  // 'f', 'd', 'l'
    mode_t mode;
    uid_t user;
    gid_t group;
};

// The tree every case archives; the link points at "plain".
const SourceEntry kTree[] = {
    {"tree", 'd', 01777, 0, 0},
    {"tree/setuid", 'f', 04755, kNamedUser, kNamedGroup},
    {"tree/setgid", 'f', 02750, kBareUser, kBareGroup},
    {"tree/plain", 'f', 0664, kBareUser, kNamedGroup},
    {"tree/link", 'l', 0777, kNamedUser, kNamedGroup},
};

bool IsRoot() { return ::geteuid() == 0; }
bool HasSetpriv() { return RunTool({"setpriv", "--version"}).status == 0; }

// Makes kTree below dir: owners first, since chown clears set-id bits, then modes and times.
void MakeTree(const std::string& dir) {
    for (const SourceEntry& e : kTree) {
        const std::string path = dir + "/" + e.name;
        if (e.type == 'd') {
            MakeDirectories(path);
        } else if (e.type == 'f') {
            WriteFile(path, std::string(e.name) + "\n");
        } else {
            ASSERT_EQ(::symlink("plain", path.c_str()), 0);
        }
        ASSERT_EQ(::lchown(path.c_str(), e.user, e.group), 0) << path;
        if (e.type != 'l') {
            ASSERT_EQ(::chmod(path.c_str(), e.mode), 0) << path;
        }
    }
    for (const SourceEntry& e : kTree) {
        const int64_t time = e.type == 'l' ? kLinkTime : kTreeTime;
        struct timespec times[2] = {{static_cast<time_t>(time), 0}, {static_cast<time_t>(time), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (dir + "/" + e.name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
}

// Archives kTree at the level (-0, -1, -2) in a directory anyone may read.
std::string MakeArchive(const ScratchDir& dir, const std::string& levelOption) {
    ::chmod(dir.Path().c_str(), 0755);
    MakeTree(dir.Path());
    const std::string archive = dir / "tree.lzh";
    const RunResult made = RunTool({LzhTool(), "a", "-q", levelOption, archive, "tree"}, dir.Path());
    EXPECT_EQ(made.status, 0) << made.Describe();
    ::chmod(archive.c_str(), 0644);
    return archive;
}

// Who extracts and how.
struct ExtractionCase {
    const char* label;
    bool asNobody;  // run through setpriv as nobody:nogroup
    Argv options;
    mode_t umask;
    // What the entries should have.
    bool storedOwners;  // false: the extracting user's
    bool setIdsKept;
    bool umaskApplied;
};
void PrintTo(const ExtractionCase& c, std::ostream* os) { *os << c.label; }

const ExtractionCase kExtractions[] = {
    {"root_keeps_owners_and_every_mode_bit", false, {}, 022, true, true, false},
    {"root_no_same_owner_drops_set_ids", false, {"--no-same-owner"}, 022, false, false, false},
    {"root_no_same_permissions_applies_umask", false, {"--no-same-permissions"}, 027, true, true, true},
    {"other_user_applies_umask_and_drops_set_ids", true, {}, 027, false, false, true},
    {"other_user_same_permissions_skips_umask", true, {"--same-permissions"}, 027, false, false, false},
};

class OwnersAndModes : public ::testing::TestWithParam<std::tuple<const char*, ExtractionCase>> {};

TEST_P(OwnersAndModes, ExtractedAsTarWould) {
    const auto& [levelOption, c] = GetParam();
    if (!IsRoot()) GTEST_SKIP() << "needs root: the tree has files of other owners and set-id bits";
    if (c.asNobody && !HasSetpriv()) GTEST_SKIP() << "setpriv (util-linux) is missing: cannot run as nobody";
    ScratchDir dir;
    const std::string archive = MakeArchive(dir, levelOption);
    const std::string out = dir / "out";
    MakeDirectories(out);
    ::chmod(out.c_str(), 0777);

    char mask[8];
    std::snprintf(mask, sizeof mask, "%03o", static_cast<unsigned>(c.umask));
    Argv argv;
    if (c.asNobody) argv = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    for (const std::string& word :
         Argv{"sh", "-c", std::string("umask ") + mask + "; exec \"$0\" \"$@\"", LzhTool(), "x", "-q"}) {
        argv.push_back(word);
    }
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    argv.push_back(archive);
    const RunResult extracted = RunTool(argv, out);
    ASSERT_EQ(extracted.status, 0) << extracted.Describe();

    const uid_t extractingUser = c.asNobody ? 65534 : 0;
    const gid_t extractingGroup = c.asNobody ? 65534 : 0;
    for (const SourceEntry& e : kTree) {
        struct stat st {};
        const std::string path = out + "/" + e.name;
        ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
        EXPECT_EQ(st.st_uid, c.storedOwners ? e.user : extractingUser) << e.name;
        EXPECT_EQ(st.st_gid, c.storedOwners ? e.group : extractingGroup) << e.name;
        if (e.type == 'l') {
            EXPECT_EQ(st.st_mtime, kLinkTime) << "the link's own time";
            continue;
        }
        mode_t expected = e.mode;
        if (!c.setIdsKept) expected &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
        if (c.umaskApplied) expected &= ~c.umask;
        EXPECT_EQ(st.st_mode & 07777, expected) << e.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, OwnersAndModes,
                         ::testing::Combine(::testing::Values("-0", "-1", "-2"),
                                            ::testing::ValuesIn(kExtractions)),
                         [](const auto& info) {
                             const std::string level = std::get<0>(info.param) + 1;
                             return "level" + level + "_" + std::get<1>(info.param).label;
                         });

// An owner that cannot be set is a failure, said and counted, though the file is in place:
// nobody asking for --same-owner on files of other owners.
TEST(OwnerNotSet, ReportedWithStatusOneAndTheFilesKept) {
    if (!IsRoot()) GTEST_SKIP() << "needs root: files of other owners, and setpriv to become nobody";
    if (!HasSetpriv()) GTEST_SKIP() << "setpriv (util-linux) is missing: cannot run as nobody";
    ScratchDir dir;
    const std::string archive = MakeArchive(dir, "-2");
    const std::string out = dir / "out";
    MakeDirectories(out);
    ::chmod(out.c_str(), 0777);
    const RunResult run = RunTool({"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", LzhTool(),
                                   "x", "-q", "--same-owner", archive, "tree/setuid"},
                                  out);
    EXPECT_EQ(run.status, 1) << run.Describe();
    EXPECT_NE(run.err.find("tree/setuid: extracted, but its owner could not be set"), std::string::npos) << run.err;
    struct stat st {};
    ASSERT_EQ(::stat((out + "/tree/setuid").c_str(), &st), 0) << "the file is not in place";
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0755u) << "set-user-id on a file nobody was given";
    EXPECT_EQ(ReadFile(out + "/tree/setuid"), "tree/setuid\n");
}

// A stored name is taken over the stored number: the level-1 owner ids (outside the header's
// checksum) of daemon:adm's file are changed to ids without names, and the names still win.
TEST(OwnerNames, NameWinsOverNumber) {
    if (!IsRoot()) GTEST_SKIP() << "needs root: files of other owners";
    ScratchDir dir;
    const std::string archive = MakeArchive(dir, "-1");
    std::string bytes = ReadFile(archive);
    // Extended header 0x51: group id, then user id, 16 bits each.
    const std::string stored = std::string("\x51\x04\x00\x01\x00", 5);
    const size_t at = bytes.find(stored);
    ASSERT_NE(at, std::string::npos) << "no owner header with daemon:adm";
    bytes.replace(at, stored.size(), std::string("\x51\x29\x09\xD2\x04", 5));  // 2345, 1234
    WriteFile(archive, bytes);
    ScratchDir out;
    const RunResult extracted = RunTool({LzhTool(), "x", "-q", archive, "tree/setuid"}, out.Path());
    ASSERT_EQ(extracted.status, 0) << extracted.Describe();
    struct stat st {};
    ASSERT_EQ(::stat((out / "tree/setuid").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNamedUser);
    EXPECT_EQ(st.st_gid, kNamedGroup);
    EXPECT_EQ(st.st_mode & 07777, 04755u);
}

// Links come back with their own time whoever extracts them.
TEST(LinkTimes, LinkKeepsItsOwnTime) {
    ScratchDir dir;
    WriteFile(dir / "target", "t\n");
    ASSERT_EQ(::symlink("target", (dir / "link").c_str()), 0);
    struct timespec times[2] = {{kLinkTime, 0}, {kLinkTime, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "link").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    for (const char* level : {"-0", "-1", "-2"}) {
        const std::string archive = dir / (std::string("links") + level + ".lzh");
        const RunResult made = RunTool({LzhTool(), "a", "-q", level, archive, "link", "target"}, dir.Path());
        ASSERT_EQ(made.status, 0) << made.Describe();
        ScratchDir out;
        const RunResult extracted = RunTool({LzhTool(), "x", "-q", archive}, out.Path());
        ASSERT_EQ(extracted.status, 0) << extracted.Describe();
        struct stat st {};
        ASSERT_EQ(::lstat((out / "link").c_str(), &st), 0) << level;
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << level;
        EXPECT_EQ(st.st_mtime, kLinkTime) << level;
    }
}

// The peers read the owner headers and the level-0 Unix area without complaint, and show the
// owners and modes as stored: bsdtar the names (levels 1 and 2) or numbers (level 0), lhasa
// the numbers as uid/gid; lzh v both.
struct PeerListing {
    const char* level;
    Argv shown;     // lines of bsdtar -tvf that must appear, in part
    Argv ownLines;  // the same of lzh v
};
void PrintTo(const PeerListing& c, std::ostream* os) { *os << c.level; }

class PeersReadOwners : public ::testing::TestWithParam<PeerListing> {};

TEST_P(PeersReadOwners, ListedAsStored) {
    const PeerListing& c = GetParam();
    if (!IsRoot()) GTEST_SKIP() << "needs root: files of other owners";
    ScratchDir dir;
    const std::string archive = MakeArchive(dir, c.level);

    const RunResult tar = RunTool({"bsdtar", "-tvf", archive});
    ASSERT_EQ(tar.status, 0) << tar.Describe();
    for (const std::string& line : c.shown) EXPECT_NE(tar.out.find(line), std::string::npos) << line << "\n" << tar.out;

    const RunResult own = RunTool({LzhTool(), "v", archive});
    ASSERT_EQ(own.status, 0) << own.Describe();
    for (const std::string& line : c.ownLines) EXPECT_NE(own.out.find(line), std::string::npos) << line << "\n" << own.out;

    const RunResult lhasa = RunTool({"lhasa", "v", archive});
    ASSERT_EQ(lhasa.status, 0) << lhasa.Describe();
    EXPECT_NE(lhasa.out.find("1/4"), std::string::npos) << lhasa.out;
    EXPECT_NE(lhasa.out.find("1234/2345"), std::string::npos) << lhasa.out;
    EXPECT_NE(lhasa.out.find("tree/link -> plain"), std::string::npos) << lhasa.out;

    const RunResult jlha = RunTool({"jlha", "v", archive});
    EXPECT_EQ(jlha.status, 0) << jlha.Describe();
    EXPECT_NE(jlha.out.find("tree/setgid"), std::string::npos) << jlha.out;
    const RunResult sevenZip = RunTool({"7zz", "t", archive});
    EXPECT_EQ(sevenZip.status, 0) << sevenZip.Describe();

    // lhasa and bsdtar, as root, give the set-id and sticky bits back as well.
    for (const Argv& extract : {Argv{"lhasa", "xq", archive}, Argv{"bsdtar", "-xpf", archive}}) {
        ScratchDir out;
        const RunResult extracted = RunTool(extract, out.Path());
        ASSERT_EQ(extracted.status, 0) << extract[0] << "\n" << extracted.Describe();
        for (const SourceEntry& e : kTree) {
            if (e.type == 'l') continue;
            struct stat st {};
            ASSERT_EQ(::stat((out / e.name).c_str(), &st), 0) << extract[0] << " " << e.name;
            EXPECT_EQ(st.st_mode & 07777, e.mode) << extract[0] << " " << e.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Levels, PeersReadOwners,
    ::testing::Values(PeerListing{"-0",
                                  {"-rwsr-xr-x  0 1      4", "-rwxr-s---  0 1234   2345"},
                                  {"-rwsr-xr-x, owner 1/4, names in", "-rwxr-s---, owner 1234/2345, names in"}},
                      PeerListing{"-1",
                                  {"-rwsr-xr-x  0 daemon adm", "-rwxr-s---  0 1234   2345"},
                                  {"-rwsr-xr-x, owner 1/4 (daemon/adm), names in", "-rwxr-s---, owner 1234/2345, names in",
                                   "-rw-rw-r--, owner 1234/4 (1234/adm), names in"}},
                      PeerListing{"-2",
                                  {"-rwsr-xr-x  0 daemon adm", "-rwxr-s---  0 1234   2345"},
                                  {"-rwsr-xr-x, owner 1/4 (daemon/adm), names in", "-rwxr-s---, owner 1234/2345, names in",
                                   "-rw-rw-r--, owner 1234/4 (1234/adm), names in"}}),
    [](const ::testing::TestParamInfo<PeerListing>& info) { return std::string("level") + (info.param.level + 1); });

}  // namespace
}  // namespace interop
