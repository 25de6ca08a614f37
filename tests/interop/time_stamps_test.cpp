// Modification times that come back wrong: the MS-DOS stamp of generic level-0 members
// (local time, even seconds, nothing before 1980), the Unix time of the level-0 Unix area and
// the Unix times of levels 1 and 2, as lhasa, bsdtar and lzh restore them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <string>
#include <vector>

#include "tests/interop/FileTree.h"
#include "tests/interop/ToolRunner.h"

namespace interop {
namespace {

using Argv = std::vector<std::string>;

// The first moment an MS-DOS stamp can hold, in the time zone of the test run. tm_year counts from
// 1900, and a tm_isdst of -1 lets mktime work out whether summer time applied.
int64_t LocalNewYear1980() {
    std::tm t{};
    t.tm_year = 80;
    t.tm_mon = 0;
    t.tm_mday = 1;
    t.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&t));
}

struct TimeCase {
    const char* label;
    const char* levelOption;  // -0, -1, -2, or -g (level 0 without the Unix area)
    int64_t fileTime;
    int64_t restored;  // -1: local 1980-01-01 00:00:00
};
void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.label; }

class TimeStamps : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeStamps, RestoredByPeers) {
    const TimeCase& c = GetParam();
    const int64_t expected = c.restored < 0 ? LocalNewYear1980() : c.restored;
    ScratchDir dir;
    WriteFile(dir / "f", "time\n");
    SetModificationTime(dir / "f", c.fileTime);
    const RunResult made =
        RunTool({LzhTool(), "a", "-q", c.levelOption, dir / "t.lzh", "f"}, dir.Path());
    ASSERT_EQ(made.status, 0) << made.Describe();
    const std::vector<Argv> extractors = {{"lhasa", "xq", dir / "t.lzh"},
                                          {"bsdtar", "-xf", dir / "t.lzh"},
                                          {LzhTool(), "x", dir / "t.lzh"}};
    for (const Argv& extract : extractors) {
        ScratchDir out;
        const RunResult extracted = RunTool(extract, out.Path());
        ASSERT_EQ(extracted.status, 0) << extract[0] << "\n" << extracted.Describe();
        struct stat st {};
        ASSERT_EQ(stat((out / "f").c_str(), &st), 0) << extract[0];
        EXPECT_EQ(static_cast<int64_t>(st.st_mtime), expected) << extract[0];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Levels, TimeStamps,
    ::testing::Values(TimeCase{"generic_odd_second", "-g", 1600000001, 1600000000},
                      TimeCase{"generic_before_1980", "-g", 100000000, -1},
                      // 1980 itself is in range: an hour after the first moment, and mid-year.
                      TimeCase{"generic_early_1980", "-g", LocalNewYear1980() + 3602,
                               LocalNewYear1980() + 3602},
                      TimeCase{"generic_mid_1980", "-g", 329918400, 329918400},
                      TimeCase{"level0_odd_second", "-0", 1600000001, 1600000001},
                      TimeCase{"level0_before_1980", "-0", 100000000, 100000000},
                      TimeCase{"level1_odd_second", "-1", 1600000001, 1600000001},
                      TimeCase{"level1_before_1980", "-1", 100000000, 100000000},
                      TimeCase{"level2_odd_second", "-2", 1600000001, 1600000001},
                      TimeCase{"level2_before_1980", "-2", 100000000, 100000000}),
    [](const ::testing::TestParamInfo<TimeCase>& info) { return info.param.label; });

}  // namespace
}  // namespace interop
