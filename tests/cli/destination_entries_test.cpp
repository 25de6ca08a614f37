// LHa for UNIX 1.14i and OS-9/68k LHA write, at header level 0, a directory member whose name
// is empty: the archive's own top directory. It (and one named "." or "/") is the destination
// itself: nothing to make, no failure, no line. Before, x refused it ("empty name"), exit 1.
#include <gtest/gtest.h>

#include "ArchiveBuilder.h"
#include "Process.h"
#include "Workspace.h"

namespace {

using namespace clitest;

TEST(DirectoryNamedByNothing, IsTheDestinationItself) {
    for (const char* name : {"", ".", "/", "./"}) {
        SCOPED_TRACE(std::string("name \"") + name + "\"");
        TempDir work;
        testarchive::MemberSpec top;
        top.level = 0;
        top.method = "-lhd-";
        top.path = name;
        testarchive::MemberSpec sub = top;
        sub.path = "sub/";
        const testarchive::MemberSpec file = testarchive::StoredMember("sub/f.txt", "f\n", 0);
        WriteFile(work / "a.lzh", testarchive::EncodeArchive({top, sub, file}));

        const RunResult result = RunLzh({"x", "-C", work / "out", work / "a.lzh"});
        EXPECT_TRUE(result.Exited(0)) << result.Describe();
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, "sub/\nsub/f.txt\n");
        EXPECT_EQ(ListTree(work / "out"), (std::vector<std::string>{"sub", "sub/f.txt"}));
    }
}

// A file member has no such meaning: a file without a name is still refused.
TEST(DirectoryNamedByNothing, AFileWithoutANameIsStillRefused) {
    TempDir work;
    WriteFile(work / "a.lzh", testarchive::EncodeArchive({testarchive::StoredMember("", "x", 0)}));
    const RunResult result = RunLzh({"x", "-C", work / "out", work / "a.lzh"});
    EXPECT_TRUE(result.Exited(1)) << result.Describe();
    EXPECT_NE(result.err.find("empty name"), std::string::npos) << result.err;
}

}  // namespace
