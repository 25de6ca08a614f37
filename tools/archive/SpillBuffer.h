// Bytes a worker produces for a member that is written to the archive later: held in memory up
// to a fixed limit, and in an anonymous temporary file beyond it, so that the members waiting
// for their turn hold at most the limit each, however large they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace archive {

class SpillBuffer {
public:
    // Bytes kept in memory before the rest goes to the temporary file.
    static constexpr size_t kMemoryLimit = 512 * 1024;

    SpillBuffer() = default;
    ~SpillBuffer();
    SpillBuffer(const SpillBuffer&) = delete;
    SpillBuffer& operator=(const SpillBuffer&) = delete;

    bool Append(const uint8_t* data, size_t size, std::string& error);
    // Drops everything appended so far.
    void Clear();
    uint64_t Size() const { return memory.size() + spilled; }
    // Bytes held in the temporary file.
    uint64_t Spilled() const { return spilled; }

    // Hands every byte, in order, to out in pieces; false when out fails (its error stands)
    // or the temporary file cannot be read back.
    bool CopyTo(const std::function<bool(const uint8_t*, size_t, std::string&)>& out,
                std::string& error);

private:
    std::vector<uint8_t> memory;
    std::FILE* file = nullptr;
    uint64_t spilled = 0;  // bytes in the file, after those in memory
};

}  // namespace archive
