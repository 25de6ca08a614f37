// Names stored from Windows paths: a drive or backslashes kept in the member name (an absolute
// or oddly split name in the archive, or a '..' that escapes through a backslash).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/archive/StoredName.h"

namespace {

struct PathCase {
    const char* given;
    std::vector<std::string> components;
    const char* removed;
};

const PathCase kPaths[] = {
    {"C:\\data\\file.txt", {"data", "file.txt"}, "C:/"},
    {"c:/data/file.txt", {"data", "file.txt"}, "c:/"},
    {"C:file.txt", {"file.txt"}, "C:"},
    {"sub\\deeper\\a.txt", {"sub", "deeper", "a.txt"}, ""},
    {"sub/mixed\\a.txt", {"sub", "mixed", "a.txt"}, ""},
    {"..\\up\\a.txt", {"up", "a.txt"}, "../"},
    {"a\\..\\..\\b", {"b"}, "a/../../"},
    {"C:\\..\\x", {"x"}, "C:/../"},
    {"\\\\server\\share\\f", {"server", "share", "f"}, "/"},
    {".\\plain", {"plain"}, ""},
};

TEST(WindowsStoredNames, DrivesAndBackslashesNeverReachTheStoredName) {
    for (const PathCase& c : kPaths) {
        SCOPED_TRACE(c.given);
        const archive::StoredName stored = archive::MakeStoredName(c.given);
        EXPECT_EQ(stored.components, c.components);
        EXPECT_EQ(stored.removed, c.removed);
        for (const std::string& part : stored.components) {
            EXPECT_EQ(part.find_first_of("\\:"), std::string::npos) << part;
        }
    }
}

}  // namespace
