// A file of 4 GiB + 1 byte (sparse: zeros, and one byte past 4 GiB that 32-bit sizes would
// lose) round-trips through header level 2, stored and compressed; extraction writes its zeros
// as holes; levels 0 and 1 refuse it; bsdtar, which reads extended header 0x42, lists its size.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "Process.h"
#include "Workspace.h"

namespace {

using namespace clitest;

// 4294967297 bytes. Cut to 32 bits this becomes 1, so a size truncated anywhere on the way shows
// up as a wildly different number.
constexpr uint64_t kSize = (1ull << 32) + 1;
constexpr char kLastByte = 'Z';

// The file of kSize bytes: a hole, then kLastByte.
void MakeSparseFile(const std::string& path) {
    // The function returns void because the ASSERT macros leave it with a plain return.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // One write at offset 4294967296 sets the file's length; the range before it is never written
    // and reads back as zeros.
    ASSERT_EQ(::pwrite(fd, &kLastByte, 1, static_cast<off_t>(kSize - 1)), 1);
    ::close(fd);
}

// Gives 0 when the file can't be opened or is too short to have a byte at that offset, which never
// equals kLastByte, so the caller's comparison fails.
char LastByte(const std::string& path) {
    char c = 0;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return 0;
    if (::pread(fd, &c, 1, static_cast<off_t>(kSize - 1)) != 1) c = 0;
    ::close(fd);
    return c;
}

// Free bytes on the file system of path; the stored case writes an archive of kSize bytes.
uint64_t FreeBytes(const std::string& path) {
    struct statvfs info {};
    // A failed query counts as no room, so the test is skipped rather than failed.
    if (::statvfs(path.c_str(), &info) != 0) return 0;
    // Widened before multiplying, so the product is computed in 64 bits.
    return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}

// The parameter is the method option handed to the add command.
class LargeMember : public ::testing::TestWithParam<const char*> {};

TEST_P(LargeMember, RoundTripsAtLevelTwoAndExtractsAsHoles) {
    TempDir work;
    // The member plus 1 GiB of slack: 5368709121 bytes, which the skip message rounds down to 5120
    // MiB.
    constexpr uint64_t kRoom = kSize + (1ull << 30);
    if (FreeBytes(work.Path()) < kRoom) {
        GTEST_SKIP() << "needs " << kRoom / (1 << 20) << " MiB free below " << work.Path()
                     << " for an archive of a member of 4 GiB + 1";
    }
    MakeSparseFile(work / "big.img");
    RunOptions inWork;
    inWork.directory = work.Path();
    inWork.timeoutSeconds = 600;
    const RunResult added = RunLzh({"a", "-q", GetParam(), "big.lzh", "big.img"}, inWork);
    ASSERT_TRUE(added.Exited(0)) << added.Describe();

    const RunResult listed = RunLzh({"l", work / "big.lzh"});
    ASSERT_TRUE(listed.Exited(0)) << listed.Describe();
    // The surrounding spaces make the whole column match, not digits inside a longer number.
    EXPECT_NE(listed.out.find(" 4294967297 "), std::string::npos) << listed.out;
    const std::string bsdtar = RequirePeer("bsdtar", "libarchive-tools");
    // Without bsdtar only this cross-check is dropped; the round trip below still runs.
    if (!bsdtar.empty()) {
        const RunResult peer = RunProgram({bsdtar, "tvf", work / "big.lzh"});
        EXPECT_NE(peer.out.find("4294967297"), std::string::npos) << peer.Describe();
    }

    const RunResult extracted = RunLzh({"x", "-q", work / "big.lzh", "-C", work / "out"}, inWork);
    ASSERT_TRUE(extracted.Exited(0)) << extracted.Describe();
    std::filesystem::remove(work / "big.lzh");
    const std::string file = work / "out/big.img";
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(static_cast<uint64_t>(info.st_size), kSize);
    EXPECT_EQ(LastByte(file), kLastByte);
    // st_blocks counts 512-byte units. Zeros written out would take about 8388608 of them; the 1
    // MiB limit leaves room for the block with the last byte.
    EXPECT_LT(static_cast<uint64_t>(info.st_blocks) * 512, 1u << 20) << "the zeros were written";
}

// Test names can't contain a dash, so the first character is dropped: "-o5" becomes "o5".
INSTANTIATE_TEST_SUITE_P(Methods, LargeMember, ::testing::Values("-z", "-o5"),
                         [](const auto& info) { return std::string(info.param + 1); });

TEST(LargeMemberAtOldLevels, IsReportedAndLeftOut) {
    TempDir work;
    MakeSparseFile(work / "big.img");
    WriteFile(work / "small.txt", "small\n");
    RunOptions inWork;
    inWork.directory = work.Path();
    // Both rounds use the same archive name, so the "-1" run meets the old.lzh that the "-0" run
    // left.
    for (const char* level : {"-0", "-1"}) {
        const RunResult added = RunLzh({"a", "-q", level, "old.lzh", "big.img", "small.txt"}, inWork);
        // Status 1 doesn't mean nothing was written here: the archive must still list small.txt,
        // without the refused member.
        EXPECT_TRUE(added.Exited(1)) << added.Describe();
        EXPECT_NE(added.err.find("big.img: member too large for header level"), std::string::npos)
            << added.err;
        const RunResult listed = RunLzh({"l", work / "old.lzh"});
        EXPECT_NE(listed.out.find("small.txt"), std::string::npos) << listed.out;
        EXPECT_EQ(listed.out.find("big.img"), std::string::npos) << listed.out;
    }
}

}  // namespace
