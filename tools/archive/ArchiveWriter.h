// Writes the members of a new archive one after another: files (compressed when that makes
// them smaller, stored otherwise), directories and links, and members copied as they are
// from an older archive; Finish writes the end mark.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Coders/LZH/format/StreamFormat.h"
#include "host/StreamDriver.h"
#include "tools/archive/ArchiveInput.h"
#include "tools/archive/HeaderEncoder.h"

namespace archive {

struct PackedFacts;
class SpillBuffer;

// Compresses everything the reader gives into the writer: the plug-in's stream, which the
// archive labels -lh6-.
using CompressFunction =
    std::function<host::StreamOutcome(const host::ByteReader&, const host::ByteWriter&)>;

// Told how many more bytes of the source have been read.
using ReadProgress = std::function<void(uint64_t bytes)>;

inline constexpr const char* kCompressedMethod = LZHFormat::FormatOf(6).id;
inline constexpr const char kStoredMethod[] = "-lh0-";
inline constexpr const char kDirectoryMethod[] = "-lhd-";

class ArchiveWriter {
public:
    // out: a file open for writing and reading at its start, seekable (the writer goes back
    // to complete each header once the member's sizes and CRC are known).
    ArchiveWriter(std::FILE* out, HeaderLevel level) : out(out), level(level) {}

    // A member without data: a directory (-lhd-) or a symbolic link (-lhd-, "name|target").
    bool AddEntry(const NewMember& member, std::string& error);

    // Adds the file read from source (open for binary reading, at its start). member gives
    // the names, time and permissions; its method, sizes and CRC are filled in here and hold
    // what was written when this returns true. A file that compression does not make smaller
    // is stored; its bytes are then read a second time. Empty files are stored directly, and so is
    // every file when compress is empty. compressedMethod labels the stream that compress
    // writes. (PackFile does the packing.)
    bool AddFile(NewMember& member, std::FILE* source, const CompressFunction& compress,
                 const ReadProgress& progress, std::string& error,
                 const char* compressedMethod = kCompressedMethod);

    // Adds a file member packed before (PackFile into data): the same header and data AddFile
    // would have written. member's method, sizes and CRC are filled in from facts.
    bool AddPacked(NewMember& member, const PackedFacts& facts, SpillBuffer& data,
                   std::string& error);

    // After AddFile failed: true when reading the source failed (the archive is fine, and
    // the next member is written where this one started), false when the archive itself
    // could not be written.
    bool SourceFailed() const { return sourceFailed; }

    // Copies size bytes at offset of input as they are: a member kept from an older archive.
    bool CopyRaw(ArchiveInput& input, uint64_t offset, uint64_t size, std::string& error);

    // Writes the end mark and cuts off anything a member left behind it; flushes.
    bool Finish(std::string& error);

private:
    bool WriteBytes(const uint8_t* data, size_t size, std::string& error);
    bool WriteHeaderAt(uint64_t offset, const NewMember& member, size_t expectedSize,
                       std::string& error);
    bool Seek(uint64_t offset, std::string& error);

    std::FILE* out;
    HeaderLevel level;
    uint64_t position = 0;  // where the next member starts
    bool sourceFailed = false;
};

}  // namespace archive
