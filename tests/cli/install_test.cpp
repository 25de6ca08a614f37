// `cmake --install` gives a working tool: lzh in PREFIX/bin finds the plug-in installed beside
// it in PREFIX/lib/lzh without any setting, also once the whole tree is moved, and the man page
// lzh(1) is in PREFIX/share/man/man1.
#include <gtest/gtest.h>

#include <filesystem>

#include "Process.h"
#include "Workspace.h"

namespace {

using namespace clitest;

TEST(Install, InstalledToolFindsItsPlugin) {
    TempDir work;
    const RunResult installed = RunProgram(
        {LZH_CMAKE_COMMAND, "--install", LZH_BUILD_DIR, "--prefix", work / "prefix"});
    ASSERT_TRUE(installed.Exited(0)) << installed.Describe();
    EXPECT_TRUE(Exists(work / "prefix/share/man/man1/lzh.1"));
    // After the line that has man run tbl for the option table.
    EXPECT_EQ(ReadFile(work / "prefix/share/man/man1/lzh.1").rfind("'\\\" t\n.TH LZH 1", 0), 0u);

    std::string text;
    for (int i = 0; i < 300; ++i) text += "installed line " + std::to_string(i % 5) + "\n";
    WriteFile(work / "src/text.txt", text);
    ASSERT_TRUE(MakeJlhaArchive(work / "src", work / "a.lzh", 2, 5, {"text.txt"}));

    // Moved as a whole, the tree still works: the plug-in is found relative to lzh.
    std::filesystem::rename(work / "prefix", work / "moved");
    RunOptions options;
    options.unsetEnv = {"LZH_PLUGIN"};
    const RunResult tested = RunProgram({work / "moved/bin/lzh", "t", work / "a.lzh"}, options);
    EXPECT_TRUE(tested.Exited(0)) << tested.Describe();
    EXPECT_NE(tested.out.find("1 member OK"), std::string::npos) << tested.out;
}

}  // namespace
