// Extraction faults particular to Windows: member names that Windows reads as a device, a drive
// or stream, a path with separators, or a different name (trailing dots and spaces dropped);
// writes through a link or junction inside the destination; existing entries replaced without
// -f; extracted bytes changed by text-mode translation; temporary files left behind.
#include <gtest/gtest.h>

#include "host/WindowsApi.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "tools/archive/OutputTree.h"

namespace {

namespace fs = std::filesystem;
using windows_test::ScratchDirectory;

// Lists direct children only, in whatever order the system gives them, so a caller expecting more
// than one name has to sort first. A missing directory throws, which fails the test instead of
// passing for an empty one.
std::vector<std::string> Entries(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// Binary mode keeps the reading side from hiding a translation made by the writing side. A file
// that cannot be opened reads as an empty string, so compare against non-empty contents when
// existence matters.
std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs one member through the whole sequence of BeginFile, Write and Commit, and returns true only
// when all three succeed. After a failed write the file object goes out of scope without Commit,
// the same path as an abandoned file.
bool WriteMember(archive::OutputTree& tree, const std::vector<std::string>& components,
                 const std::string& bytes, bool overwrite, std::string& problem,
                 int64_t time = 1000000000) {
    auto file = tree.BeginFile(components, overwrite, problem);
    if (!file) return false;
    if (!file->Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) {
        problem = file->WriteError();
        return false;
    }
    archive::Attributes attributes;
    attributes.modificationTime = time;
    return file->Commit(attributes, problem);
}

// The components are handed to the tree as they stand, one string per path level, so a separator
// inside a string tests the name check and not the splitting of paths.
struct RefusedName {
    const char* why;
    std::vector<std::string> components;
};

// Each would land somewhere else than a plain entry of that name below the destination.
const RefusedName kRefusedNames[] = {
    {"console device", {"CON"}},
    {"device with an extension", {"nul.txt"}},
    {"numbered device", {"com1.log"}},
    {"device in lower case, space before the extension", {"aux .txt"}},
    {"printer device", {"LPT9"}},
    {"drive-relative name", {"C:evil.txt"}},
    {"alternate data stream", {"file.txt:hidden"}},
    {"backslash climbing out", {"..\\escaped.txt"}},
    {"backslash path", {"sub\\..\\..\\escaped.txt"}},
    {"trailing dot dropped by Windows", {"name."}},
    {"trailing space dropped by Windows", {"name "}},
    {"wildcard", {"what?.txt"}},
    {"control character", {"tab\tname"}},
    {"device as a directory", {"CON", "file.txt"}},
    {"directory with a trailing dot", {"dir.", "file.txt"}},
    {"directory with a stream", {"dir:x", "file.txt"}},
};

// Tries each name both as a file and as a directory path, since either route could create
// something. The tree stays open across all cases, and the directories are examined only at the
// end, so a stray entry from any case shows up there.
TEST(WindowsExtractionNames, NamesWindowsReadsDifferentlyAreRefusedAndNothingIsWritten) {
    ScratchDirectory scratch("names");
    const fs::path root = scratch.Path() / "destination";
    std::string error;
    auto tree = archive::OutputTree::Open(root.string(), error);
    ASSERT_NE(tree, nullptr) << error;
    for (const RefusedName& c : kRefusedNames) {
        SCOPED_TRACE(c.why);
        std::string problem;
        // Overwriting is allowed here, so an existing entry cannot be the reason for the failure;
        // the message must also say that the name was refused.
        EXPECT_FALSE(WriteMember(*tree, c.components, "payload", true, problem));
        EXPECT_NE(problem.find("refused"), std::string::npos) << problem;
        std::string directoryProblem;
        EXPECT_FALSE(tree->MakeDirectories(c.components, directoryProblem));
    }
    EXPECT_EQ(Entries(root), std::vector<std::string>{});
    // The parent is checked too, because a name such as "..\escaped.txt" would land beside the
    // destination and leave the destination itself empty.
    EXPECT_EQ(Entries(scratch.Path()), std::vector<std::string>{"destination"});
}

// The counterpart of the refused names: a check that matched only the beginning of a name would
// wrongly reject "console.txt" for CON or "nullable" for NUL, and "com0" lies outside the numbered
// ports 1 to 9.
TEST(WindowsExtractionNames, OrdinaryNamesThatResembleDevicesAreWritten) {
    ScratchDirectory scratch("ordinary");
    std::string error;
    auto tree = archive::OutputTree::Open(scratch.Path().string(), error);
    ASSERT_NE(tree, nullptr) << error;
    const std::vector<std::vector<std::string>> names = {
        {"console.txt"}, {"com0"}, {"nullable"}, {"a.b.c"}, {"with space.txt"},
        {"sub", "deeper", "file.bin"}, {".hidden"}};
    for (const auto& components : names) {
        std::string problem;
        // No directory is made beforehand, so the three-level name also shows that BeginFile or
        // Commit creates the missing parents.
        EXPECT_TRUE(WriteMember(*tree, components, "x", false, problem)) << problem;
        fs::path expected = scratch.Path();
        for (const std::string& part : components) expected /= part;
        EXPECT_EQ(Contents(expected), "x") << expected.string();
    }
}

// Bytes that text-mode output would rewrite: CR LF pairs, lone LF, Ctrl-Z, NUL.
TEST(WindowsExtractedData, BytesArriveUnchangedWithTheirTime) {
    ScratchDirectory scratch("bytes");
    std::string error;
    auto tree = archive::OutputTree::Open(scratch.Path().string(), error);
    ASSERT_NE(tree, nullptr) << error;
    // The length 8 covers the first literal up to and including Ctrl-Z. The NUL is added as a
    // string of its own, because a literal converted without a length would end at it.
    std::string bytes = std::string("a\r\nb\nc\r\x1a", 8) + std::string(1, '\0') + "end\r";
    // The long tail repeats the critical bytes at many offsets, so a fault at a buffer boundary
    // can show as well. For example, i = 13 gives CR and i = 14 gives LF, a pair; i = 26 gives
    // Ctrl-Z and i = 251 gives NUL. With the 13 bytes in front, the member has 70013 bytes.
    for (int i = 0; i < 70000; ++i) bytes += static_cast<char>(i % 7 == 0 ? '\n' : i % 251);
    std::string problem;
    ASSERT_TRUE(WriteMember(*tree, {"dir", "data.bin"}, bytes, false, problem, 1234567890)) << problem;
    const fs::path file = scratch.Path() / "dir" / "data.bin";
    EXPECT_EQ(Contents(file), bytes);
    struct _stat64 info {};
    // The wide call takes the path's native string as it is, without a conversion to the ANSI code
    // page.
    ASSERT_EQ(_wstat64(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, 1234567890);
    // A temporary file surviving the commit would appear here as a second name.
    EXPECT_EQ(Entries(scratch.Path() / "dir"), std::vector<std::string>{"data.bin"});
}

// Walks through the ways a write can end without replacing anything, in one directory, so that
// leftovers of any step are caught by the final listing.
TEST(WindowsExtractedData, AbandonedFileLeavesNoTraceAndExistingEntriesAreKept) {
    ScratchDirectory scratch("existing");
    std::string error;
    auto tree = archive::OutputTree::Open(scratch.Path().string(), error);
    ASSERT_NE(tree, nullptr) << error;
    std::string problem;
    {
        // The inner scope matters: the file object is destroyed at its end without Commit, and
        // that destruction has to discard the seven bytes already written.
        auto file = tree->BeginFile({"abandoned.txt"}, false, problem);
        ASSERT_NE(file, nullptr) << problem;
        ASSERT_TRUE(file->Write(reinterpret_cast<const uint8_t*>("partial"), 7));
    }
    EXPECT_EQ(Entries(scratch.Path()), std::vector<std::string>{});

    ASSERT_TRUE(WriteMember(*tree, {"kept.txt"}, "old", false, problem)) << problem;
    // The same name is written three times: first new, then refused without overwrite, then
    // replaced with it. Reading the contents after the second and third shows that the refusal
    // left "old" intact and that the replacement took effect.
    EXPECT_FALSE(WriteMember(*tree, {"kept.txt"}, "new", false, problem));
    EXPECT_NE(problem.find("already exists"), std::string::npos) << problem;
    EXPECT_EQ(Contents(scratch.Path() / "kept.txt"), "old");
    ASSERT_TRUE(WriteMember(*tree, {"kept.txt"}, "new", true, problem)) << problem;
    EXPECT_EQ(Contents(scratch.Path() / "kept.txt"), "new");

    fs::create_directories(scratch.Path() / "folder");
    // Permission to overwrite covers files only; a directory in the way must make the write fail
    // and must survive it.
    EXPECT_FALSE(WriteMember(*tree, {"folder"}, "file over a directory", true, problem));
    EXPECT_TRUE(fs::is_directory(scratch.Path() / "folder"));
    // Sorted because the iteration order is unspecified. Exactly two names also means that neither
    // refused write left a temporary file.
    std::vector<std::string> left = Entries(scratch.Path());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"folder", "kept.txt"}));
}

// The link sits inside the destination but leads to a sibling directory, so any write that follows
// it becomes visible in "outside".
TEST(WindowsExtractionLinks, NothingIsWrittenThroughALinkInsideTheDestination) {
    ScratchDirectory scratch("links");
    const fs::path root = scratch.Path() / "destination";
    const fs::path outside = scratch.Path() / "outside";
    fs::create_directories(root);
    fs::create_directories(outside);
    const fs::path link = root / "link";
    // Wine reports success without making a link: only a link that leads outside counts.
    std::ofstream(outside / "probe") << "probe";
    const bool made = CreateSymbolicLinkW(link.c_str(), outside.c_str(),
                                          SYMBOLIC_LINK_FLAG_DIRECTORY |
                                              SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    std::error_code ec;
    // Looking for the probe through the link proves that it really resolves. The error_code
    // overload turns a failed lookup into a skip, where the other one could throw.
    if (!made || !fs::exists(link / "probe", ec)) {
        GTEST_SKIP() << "this system does not let the test make a directory link "
                        "(scripts/windows-test.sh checks a link made from the Linux side)";
    }
    // The probe has to go before the tree is used, since the last check expects the outside
    // directory to be empty.
    fs::remove(outside / "probe");
    std::string error;
    auto tree = archive::OutputTree::Open(root.string(), error);
    ASSERT_NE(tree, nullptr) << error;
    std::string problem;
    EXPECT_FALSE(WriteMember(*tree, {"link", "planted.txt"}, "x", true, problem));
    EXPECT_NE(problem.find("symbolic link"), std::string::npos) << problem;
    // Creating directories is a second way through the link: following it would leave "sub" in the
    // outside directory even though no file is written.
    EXPECT_FALSE(tree->MakeDirectories({"link", "sub"}, problem));
    EXPECT_EQ(Entries(outside), std::vector<std::string>{});
}

}  // namespace
