// Names that would lead out of the extraction directory: absolute paths and drive letters are
// put below it with the prefix removed (and the prefix reported), a ".." is resolved while it
// stays inside and refused when it climbs above; link targets are judged for a message.
#include <gtest/gtest.h>

#include "tools/archive/MemberPath.h"

namespace {

struct NameCase {
    std::string path;
    bool accepted;
    std::string joined;   // the components when accepted
    std::string removed;  // the prefix taken off
};

TEST(UnsafeMemberName, RefusedOrNormalised) {
    const NameCase cases[] = {
        {"plain.txt", true, "plain.txt", ""},
        {"a/b/c", true, "a/b/c", ""},
        {"./a//b/./c", true, "a/b/c", ""},
        {"a/b/", true, "a/b", ""},
        {"..a/b..", true, "..a/b..", ""},
        {"/etc/passwd", true, "etc/passwd", "/"},
        {"//server/share/f", true, "server/share/f", "//"},
        {"\\windows\\system", true, "windows\\system", "\\"},
        {"C:boot.ini", true, "boot.ini", "C:"},
        {"c:/x", true, "x", "c:/"},
        {"sub/../ok.txt", true, "ok.txt", ""},
        {"a/b/../../c/./d/..", true, "c", ""},
        {"/a/../b", true, "b", "/"},
        {"..", false, "", ""},
        {"../x", false, "", ""},
        {"a/../../x", false, "", ""},
        {"/../etc/passwd", false, "", ""},
        {"a/..", false, "", ""},
        {"", false, "", ""},
        {"./", false, "", ""},
        {"/", false, "", ""},
        {std::string("a\0b", 3), false, "", ""},
    };
    for (const NameCase& c : cases) {
        archive::ExtractionPath place;
        std::string problem;
        const bool accepted = archive::ResolveMemberPath(c.path, place, problem);
        EXPECT_EQ(accepted, c.accepted) << "'" << c.path << "'";
        if (accepted) {
            EXPECT_EQ(archive::JoinPath(place.components), c.joined) << c.path;
            EXPECT_EQ(place.removedPrefix, c.removed) << c.path;
        } else {
            EXPECT_FALSE(problem.empty()) << c.path;
        }
    }
}

struct LinkCase {
    std::string link;
    std::string target;
    bool inside;
};

TEST(UnsafeLinkTarget, InsideOrOutside) {
    const LinkCase cases[] = {
        {"link", "file", true},
        {"a/link", "../file", true},
        {"a/b/link", "../../c/d", true},
        {"a/link", "./x/../y", true},
        {"link", "../outside", false},
        {"a/link", "../../outside", false},
        {"a/link", "x/../../../y", false},
        {"link", "/etc", false},
        {"link", "C:/x", false},
        {"link", "", false},
    };
    for (const LinkCase& c : cases) {
        archive::ExtractionPath place;
        std::string problem;
        ASSERT_TRUE(archive::ResolveMemberPath(c.link, place, problem)) << c.link;
        EXPECT_EQ(archive::LinkStaysInside(place.components, c.target, problem), c.inside)
            << c.link << " -> " << c.target;
    }
}

}  // namespace
