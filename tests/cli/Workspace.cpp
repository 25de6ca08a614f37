/*
 * Makes and inspects the files the command-line tests work on: scratch directories, a source tree
 * and archives packed by a peer tool. MakeJlhaArchive finds that tool through RequirePeer and runs
 * it with RunProgram. Problems are reported through ADD_FAILURE, which marks the test as failed
 * but lets it run on, so these two also return false or an empty path for the caller to check.
 */
#include "Workspace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "Process.h"

namespace clitest {

namespace fs = std::filesystem;

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/lzh-cli-XXXXXX";
    // mkdtemp writes the chosen name over the Xs, so it needs a writable, null-terminated copy;
    // path is then taken from that copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a temporary directory";
    }
    path = buffer.data();
}

TempDir::~TempDir() {
    // With an error code remove_all does not throw on a file it cannot delete, which matters in a
    // destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
}

// Missing parent directories are made too, and an existing file is replaced.
void WriteFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state, so this one check covers both opening and
    // writing.
    if (!out) ADD_FAILURE() << "cannot write " << path;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// An unreadable file gives an empty string, which MakeSourceTree uses to notice a missing corpus
// file.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Exists(const std::string& path) {
    struct stat info {};
    // lstat does not follow links, so a symbolic link counts as existing even when its target does
    // not.
    return lstat(path.c_str(), &info) == 0;
}

std::vector<std::string> ListTree(const std::string& dir) {
    std::vector<std::string> entries;
    std::error_code ec;
    // With the error code, a directory that cannot be opened gives an empty list instead of an
    // exception.
    for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        entries.push_back(fs::relative(it->path(), dir).string());
    }
    // Directory iteration has no fixed order; sorting lets tests compare the list directly.
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::string RequirePeer(const std::string& tool, const std::string& package) {
    std::string path = FindTool(tool);
    if (path.empty()) {
        ADD_FAILURE() << tool << " is not installed: this test needs it (apt-get install " << package
                      << "; scripts/test-all installs it)";
    }
    return path;
}

// Returns only the top-level names, relative to dir: "tree" stands for everything below it.
std::vector<std::string> MakeSourceTree(const std::string& dir) {
    const std::vector<std::string> corpus = {"alice29.txt", "fireworks.jpeg", "geo.protodata",
                                             "html", "paper-100k.pdf"};
    for (const std::string& name : corpus) {
        std::string bytes = ReadFile(std::string(LZH_CORPUS_DIR) + "/" + name);
        if (bytes.empty()) ADD_FAILURE() << "corpus file " << name << " missing in " << LZH_CORPUS_DIR;
        WriteFile(dir + "/" + name, bytes);
    }
    WriteFile(dir + "/empty", std::string());
    WriteFile(dir + "/one-byte", std::string("!"));
    std::string repeated;
    for (int i = 0; i < 2000; ++i) repeated += "tree line " + std::to_string(i % 13) + "\n";
    WriteFile(dir + "/tree/a/deep/file.txt", repeated);
    WriteFile(dir + "/tree/b.txt", std::string("b\n"));
    fs::create_directories(dir + "/tree/a/empty-dir");
    std::vector<std::string> names = corpus;
    names.insert(names.end(), {"empty", "one-byte", "tree"});
    return names;
}

bool MakeJlhaArchive(const std::string& dir, const std::string& archive, int level, int method,
                     const std::vector<std::string>& names) {
    const std::string jlha = RequirePeer("jlha", "jlha-utils");
    if (jlha.empty()) return false;
    // Level 1 and method 5 give the command word "a1o5q".
    std::vector<std::string> argv = {jlha,
                                     "a" + std::to_string(level) + "o" + std::to_string(method) + "q",
                                     archive};
    argv.insert(argv.end(), names.begin(), names.end());
    RunOptions options;
    // The tool runs in dir, but Exists below looks from the test's own directory, so archive
    // should be an absolute path to mean the same file in both.
    options.directory = dir;
    RunResult result = RunProgram(argv, options);
    if (!result.Exited(0) || !Exists(archive)) {
        ADD_FAILURE() << "jlha could not make " << archive << ": " << result.Describe();
        return false;
    }
    return true;
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    // Moves on by one character, so overlapping matches count: "aa" occurs twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

}  // namespace clitest
