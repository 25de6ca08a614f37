// Raw compressed members of archives made by jlha during the test run: the archive is built
// in a temporary directory from corpus files, and its level-2 headers are parsed just far
// enough to cut out each member's compressed data (header size at 0, method at 2, packed size
// at 7, original size at 11, extended headers from 24 with the file name in type 1; the data
// follows the header).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace decoder_test {

inline std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Member {
    std::string name;
    int method = 0;  // 4 to 7; 0 for other methods
    uint64_t originalSize = 0;
    std::vector<uint8_t> data;
};

inline uint32_t Le32(const std::vector<uint8_t>& a, size_t at) {
    return static_cast<uint32_t>(a[at]) | static_cast<uint32_t>(a[at + 1]) << 8 |
           static_cast<uint32_t>(a[at + 2]) << 16 | static_cast<uint32_t>(a[at + 3]) << 24;
}

// The members in archive order; empty when the archive cannot be read.
inline std::vector<Member> ParseLevel2(const std::vector<uint8_t>& archive) {
    std::vector<Member> members;
    size_t at = 0;
    while (at + 26 <= archive.size()) {
        const size_t headerSize = archive[at] | archive[at + 1] << 8;
        if (headerSize == 0 || archive[at + 20] != 2) break;
        Member m;
        const std::string method(archive.begin() + static_cast<long>(at) + 2, archive.begin() + static_cast<long>(at) + 7);
        if (method.size() == 5 && method.compare(0, 3, "-lh") == 0 && method[3] >= '4' && method[3] <= '7') {
            m.method = method[3] - '0';
        }
        const uint32_t packed = Le32(archive, at + 7);
        m.originalSize = Le32(archive, at + 11);
        // Extended headers: a 2-byte size (counting the type byte, the data and the next size),
        // the type, the data.
        size_t ext = at + 24;
        size_t extSize = archive[ext] | archive[ext + 1] << 8;
        ext += 2;
        while (extSize >= 3 && ext + extSize <= at + headerSize) {
            if (archive[ext] == 1) {
                m.name.assign(archive.begin() + static_cast<long>(ext) + 1,
                              archive.begin() + static_cast<long>(ext + extSize - 2));
            }
            const size_t next = ext + extSize - 2;
            extSize = archive[next] | archive[next + 1] << 8;
            ext = next + 2;
        }
        if (at + headerSize + packed > archive.size()) break;
        m.data.assign(archive.begin() + static_cast<long>(at + headerSize),
                      archive.begin() + static_cast<long>(at + headerSize + packed));
        members.push_back(std::move(m));
        at += headerSize + packed;
    }
    return members;
}

// Makes an archive with `jlha a2o<method>q` of the given files (copied into a fresh directory
// under the system's temporary directory) and returns its members.
inline std::vector<Member> JlhaMembers(int method, const std::vector<std::filesystem::path>& files,
                                       std::string& error) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() /
                         ("lzh-decoder-test-" + std::to_string(::getpid()) + "-" + std::to_string(method));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string command = "cd '" + dir.string() + "' && jlha a2o" + std::to_string(method) + "q test.lzh";
    for (const fs::path& file : files) {
        fs::copy_file(file, dir / file.filename(), fs::copy_options::overwrite_existing);
        command += " '" + file.filename().string() + "'";
    }
    command += " > jlha.log 2>&1";
    std::vector<Member> members;
    if (std::system(command.c_str()) != 0) {
        error = "jlha failed: " + command;
    } else {
        members = ParseLevel2(ReadFile(dir / "test.lzh"));
        if (members.size() != files.size()) error = "jlha archive has " + std::to_string(members.size()) + " members";
    }
    fs::remove_all(dir);
    return members;
}

}  // namespace decoder_test
