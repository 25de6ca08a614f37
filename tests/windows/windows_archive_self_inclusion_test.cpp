// The archive being written added to itself on Windows, where stat has no inode numbers: the
// walk must know the archive (and its temporary file) by volume and file index, under any
// name, and must not take other files for it.
#include <gtest/gtest.h>

#include "host/WindowsApi.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "tools/archive/SourceTree.h"

namespace {

using windows_test::ScratchDirectory;

std::vector<std::string> StoredNames(const archive::SourceList& list) {
    std::vector<std::string> names;
    for (const archive::SourceEntry& entry : list.entries) names.push_back(entry.components.back());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WindowsArchiveSelfInclusion, TheArchiveIsLeftOutUnderAnyNameAndOtherFilesAreKept) {
    ScratchDirectory scratch("self");
    const auto tree = scratch.Path() / "tree";
    std::filesystem::create_directories(tree);
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) std::ofstream(tree / name) << name;
    std::ofstream(tree / "out.lzh", std::ios::binary) << "archive being written";
    const bool linked = CreateHardLinkW((tree / "second-name.lzh").c_str(), (tree / "out.lzh").c_str(),
                                        nullptr) != 0;

    archive::FileIdentity self;
    ASSERT_TRUE(archive::IdentifyFile((tree / "out.lzh").string(), self));
    archive::FileIdentity other;
    ASSERT_TRUE(archive::IdentifyFile((tree / "a.txt").string(), other));
    EXPECT_FALSE(self.device == other.device && self.inode == other.inode);

    archive::SourceList list;
    std::string error;
    ASSERT_TRUE(archive::CollectSources({tree.string()}, {self}, list, error)) << error;
    EXPECT_EQ(StoredNames(list), (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "tree"}));
    const auto leftOut = std::count_if(list.notes.begin(), list.notes.end(), [](const std::string& note) {
        return note.find("the archive itself") != std::string::npos;
    });
    EXPECT_EQ(leftOut, linked ? 2 : 1);

    // Without anything to leave out, every file is taken.
    archive::SourceList all;
    ASSERT_TRUE(archive::CollectSources({tree.string()}, {}, all, error)) << error;
    EXPECT_EQ(all.entries.size(), linked ? 6u : 5u);
}

}  // namespace
