// Extraction leaves runs of zeros as holes where the file system has them: the files read the
// same as the members, hold fewer blocks than their size, and keep their length when they end
// in a hole. Stored and compressed members, written on the command's thread and by the
// writing thread of large files (several workers).
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

#include "Process.h"
#include "Workspace.h"

namespace {

using namespace clitest;

constexpr size_t kMiB = 1024 * 1024;

struct SparseCase {
    const char* label;
    std::string data;
};

std::vector<SparseCase> SparseCases() {
    const std::string zeros(3 * kMiB, '\0');
    const std::string text = "not zero\n";
    return {
        {"zeros_then_data", zeros + text},
        {"data_zeros_data", text + zeros + text},
        {"ends_in_zeros", text + zeros},
        {"only_zeros", zeros},
        // Zeros that fill no whole aligned block stay written.
        {"short_runs", text + std::string(5000, '\0') + text + std::string(3000, '\0')},
    };
}

class SparseExtraction : public ::testing::TestWithParam<SparseCase> {};

TEST_P(SparseExtraction, ZerosBecomeHolesAndTheDataStaysTheSame) {
    const SparseCase& c = GetParam();
    TempDir work;
    WriteFile(work / "src/f.bin", c.data);
    RunOptions inSource;
    inSource.directory = work / "src";
    for (const char* method : {"-z", "-o5"}) {
        for (const char* jobs : {"1", "4"}) {
            SCOPED_TRACE(std::string(method) + " -j " + jobs);
            const std::string archive = work / (std::string("a") + method + ".lzh");
            ASSERT_TRUE(RunLzh({"a", "-q", method, archive, "f.bin"}, inSource).Exited(0));
            const std::string out = work / (std::string("out") + method + jobs);
            const RunResult extracted = RunLzh({"x", "-q", "-j", jobs, archive, "-C", out});
            ASSERT_TRUE(extracted.Exited(0)) << extracted.Describe();
            const std::string file = out + "/f.bin";
            EXPECT_TRUE(ReadFile(file) == c.data) << "the data changed";
            struct stat info {};
            ASSERT_EQ(::stat(file.c_str(), &info), 0);
            EXPECT_EQ(static_cast<size_t>(info.st_size), c.data.size());
            const uint64_t allocated = static_cast<uint64_t>(info.st_blocks) * 512;
            if (c.data.size() > kMiB) {
                EXPECT_LT(allocated, kMiB) << "no holes: " << info.st_blocks << " blocks";
            } else {
                EXPECT_GE(allocated, 4096u) << "data left out";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, SparseExtraction, ::testing::ValuesIn(SparseCases()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
