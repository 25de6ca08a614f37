// The data of one file member and the facts its header records: the coder's stream when that
// is smaller than the file, the file's bytes otherwise. The data go to a PackTarget: straight
// into the archive (ArchiveWriter::AddFile), or into a SpillBuffer when a worker packs a member
// ahead of its turn in the archive (ArchiveWriter::AddPacked).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/archive/ArchiveWriter.h"
#include "tools/archive/SpillBuffer.h"

namespace archive {

struct PackedFacts {
    std::string method = kStoredMethod;
    uint64_t originalSize = 0;
    uint64_t packedSize = 0;
    uint16_t crc = 0;
};

// Where the data go.
class PackTarget {
public:
    virtual ~PackTarget() = default;
    virtual bool Write(const uint8_t* data, size_t size, std::string& error) = 0;
    // Goes back to the start of the member's data: the file is stored instead.
    virtual bool Restart(std::string& error) = 0;
};

class SpillTarget final : public PackTarget {
public:
    explicit SpillTarget(SpillBuffer& buffer) : buffer(buffer) {}
    bool Write(const uint8_t* data, size_t size, std::string& error) override {
        return buffer.Append(data, size, error);
    }
    bool Restart(std::string&) override {
        buffer.Clear();
        return true;
    }

private:
    SpillBuffer& buffer;
};

// Packs the file read from source (open for binary reading, at its start). expectedSize is its
// size as the file system gave it (it may be stale); files of that size 0, and every file when
// compress is empty, are stored at once. Compression stops as soon as the stream is as long as
// the file and the file is stored instead, read a second time. compressedMethod labels the
// stream compress writes. progress is told of every byte read, once. error says what failed.
enum class PackOutcome {
    Packed,
    SourceFailed,  // reading the file failed, or its size or time changed while it was read
                   // ("file changed as we read it"): the target holds nothing of use
    Failed,        // the target could not be written, or the member cannot be packed at all
};
PackOutcome PackFile(std::FILE* source, uint64_t expectedSize, const CompressFunction& compress,
                     const ReadProgress& progress, PackTarget& target, PackedFacts& facts,
                     std::string& error, const char* compressedMethod = kCompressedMethod);

}  // namespace archive
