// A directory of its own for each test, removed afterwards.
#pragma once

#include <process.h>

#include <atomic>
#include <filesystem>
#include <string>

namespace windows_test {

class ScratchDirectory {
public:
    // The counter is one for the whole process and the process id differs between processes
    // running at once, so neither parallel tests nor parallel runs share a directory.
    explicit ScratchDirectory(const std::string& purpose) {
        static std::atomic<int> counter{0};
        path = std::filesystem::temp_directory_path() /
               ("lzh-" + purpose + "-" + std::to_string(_getpid()) + "-" + std::to_string(++counter));
        // A directory left by an earlier process with the same id must not lend its files to this
        // test.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchDirectory() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    // A copy would remove the directory while the other object still uses it.
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& Path() const { return path; }

private:
    std::filesystem::path path;
};

}  // namespace windows_test
