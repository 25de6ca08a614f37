// Names that lead out of the extraction directory: absolute paths, drive letters, "..", and
// link targets that climb above it are refused; harmless oddities are normalised.
#include <gtest/gtest.h>

#include "tools/archive/MemberPath.h"

namespace {

struct NameCase {
    std::string path;
    bool accepted;
    std::string joined;  // the components when accepted
};

TEST(UnsafeMemberName, RefusedOrNormalised) {
    const NameCase cases[] = {
        {"plain.txt", true, "plain.txt"},
        {"a/b/c", true, "a/b/c"},
        {"./a//b/./c", true, "a/b/c"},
        {"a/b/", true, "a/b"},
        {"..a/b..", true, "..a/b.."},
        {"/etc/passwd", false, ""},
        {"\\windows\\system", false, ""},
        {"C:boot.ini", false, ""},
        {"c:/x", false, ""},
        {"..", false, ""},
        {"../x", false, ""},
        {"a/../../x", false, ""},
        {"a/..", false, ""},
        {"", false, ""},
        {"./", false, ""},
        {std::string("a\0b", 3), false, ""},
    };
    for (const NameCase& c : cases) {
        std::vector<std::string> components;
        std::string problem;
        const bool accepted = archive::SplitSafePath(c.path, components, problem);
        EXPECT_EQ(accepted, c.accepted) << "'" << c.path << "'";
        if (accepted) {
            EXPECT_EQ(archive::JoinPath(components), c.joined) << c.path;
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

TEST(UnsafeLinkTarget, StaysInsideOrIsRefused) {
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
        std::vector<std::string> components;
        std::string problem;
        ASSERT_TRUE(archive::SplitSafePath(c.link, components, problem)) << c.link;
        EXPECT_EQ(archive::LinkStaysInside(components, c.target, problem), c.inside)
            << c.link << " -> " << c.target;
    }
}

}  // namespace
