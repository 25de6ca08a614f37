/*
 * Writes an archive into an open stream, one entry after another, each a header followed by its
 * data. The shared state is position, the offset where the next entry starts: each adding method
 * seeks there first and moves it on only after the entry's bytes are written. An entry that fails
 * halfway is therefore overwritten by the next one, or cut off by Finish. Finish comes last; it
 * writes the end mark and sets the file's length.
 */
#include "tools/archive/ArchiveWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tools/archive/FilePacker.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace archive {

namespace {

// Big enough to keep the system calls few, small next to the 8 MB the whole tool may use.
constexpr size_t kCopyChunk = 64 * 1024;

// Both calls take 64-bit offsets on their platform where off_t is that wide; plain fseek takes a
// long, which on Windows ends at 2 GiB.
int SeekFile(std::FILE* file, uint64_t offset) {
#ifdef _WIN32
    return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET);
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET);
#endif
}

bool TruncateFile(std::FILE* file, uint64_t size) {
#ifdef _WIN32
    return _chsize_s(_fileno(file), static_cast<__int64>(size)) == 0;
#else
    return ftruncate(fileno(file), static_cast<off_t>(size)) == 0;
#endif
}

// Reads errno, so it must come straight after the call that failed, before another can change it.
std::string SystemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

bool ArchiveWriter::Seek(uint64_t offset, std::string& error) {
    if (SeekFile(out, offset) != 0) {
        error = SystemError("cannot seek in the archive");
        return false;
    }
    return true;
}

// Writes where the stream stands; the caller seeks first. The stream buffers, so a full disk may
// show only at a later write or at the flush in Finish. An empty write is skipped, as its data
// pointer may be null.
bool ArchiveWriter::WriteBytes(const uint8_t* data, size_t size, std::string& error) {
    if (size != 0 && std::fwrite(data, 1, size, out) != size) {
        error = SystemError("cannot write the archive");
        return false;
    }
    return true;
}

bool ArchiveWriter::WriteHeaderAt(uint64_t offset, const NewMember& member, size_t expectedSize,
                                  std::string& error) {
    std::vector<uint8_t> header;
    if (!EncodeHeader(member, level, header, error)) return false;
    if (header.size() != expectedSize) {
        // The length depends only on the names; a change here would overwrite the data.
        error = "internal error: header length changed";
        return false;
    }
    return Seek(offset, error) && WriteBytes(header.data(), header.size(), error);
}

// For entries without data. The sizes, the CRC and the method are set on a copy, so the caller's
// entry stays as it was.
bool ArchiveWriter::AddEntry(const NewMember& entry, std::string& error) {
    NewMember member = entry;
    member.method = kDirectoryMethod;
    member.packedSize = 0;
    member.originalSize = 0;
    member.crc = 0;
    std::vector<uint8_t> header;
    if (!EncodeHeader(member, level, header, error)) return false;
    if (!Seek(position, error) || !WriteBytes(header.data(), header.size(), error)) return false;
    position += header.size();
    return true;
}

namespace {

// The data of a member written straight into the archive, from dataOffset on.
class ArchiveTarget final : public PackTarget {
public:
    ArchiveTarget(std::FILE* out, uint64_t dataOffset) : out(out), dataOffset(dataOffset) {}
    // Does not seek: the stream already stands at dataOffset, because AddFile has just written the
    // header before it.
    bool Write(const uint8_t* data, size_t size, std::string& error) override {
        if (size != 0 && std::fwrite(data, 1, size, out) != size) {
            error = SystemError("cannot write the archive");
            return false;
        }
        return true;
    }
    // Goes back to the first data byte without cutting the file. If the second attempt is shorter,
    // bytes of the first remain behind it until a later entry or Finish removes them.
    bool Restart(std::string& error) override {
        if (SeekFile(out, dataOffset) != 0) {
            error = SystemError("cannot seek in the archive");
            return false;
        }
        return true;
    }

private:
    std::FILE* out;
    uint64_t dataOffset;
};

// Changes the caller's member in AddFile and AddPacked, so the caller can read the final sizes,
// method and CRC from it afterwards.
void Describe(NewMember& member, const PackedFacts& facts) {
    member.kind = NewMemberKind::File;
    member.method = facts.method;
    member.packedSize = facts.packedSize;
    member.originalSize = facts.originalSize;
    member.crc = facts.crc;
}

}  // namespace

bool ArchiveWriter::AddFile(NewMember& member, std::FILE* source, const CompressFunction& compress,
                            const ReadProgress& progress, std::string& error,
                            const char* compressedMethod) {
    // Taken now because the first Describe below overwrites member.originalSize.
    const uint64_t expectedSize = member.originalSize;  // from the file system, may be stale
    const uint64_t headerOffset = position;
    sourceFailed = false;
    if (!FitsLevel(expectedSize, level)) {
        error = "member too large for header level " + std::to_string(static_cast<int>(level)) +
                " (4 GiB or more; level 2 stores it)";
        return false;
    }
    // Set before the first encoding and not touched after it, so both encodings of the header see
    // the same value.
    member.largeSizes = expectedSize > kLargestMemberSize;

    // A header of the right length first; it is written again once the facts are known.
    PackedFacts facts;
    facts.method = compressedMethod;
    Describe(member, facts);
    std::vector<uint8_t> header;
    if (!EncodeHeader(member, level, header, error)) return false;
    const uint64_t dataOffset = headerOffset + header.size();
    if (!Seek(headerOffset, error) || !WriteBytes(header.data(), header.size(), error)) {
        return false;
    }
    ArchiveTarget target(out, dataOffset);
    const PackOutcome packed =
        PackFile(source, expectedSize, compress, progress, target, facts, error, compressedMethod);
    if (packed != PackOutcome::Packed) {
        // Lets the caller tell a source that could not be read from an archive that could not be
        // written; failures before packing leave it false.
        sourceFailed = packed == PackOutcome::SourceFailed;
        return false;
    }
    Describe(member, facts);
    if (!WriteHeaderAt(headerOffset, member, header.size(), error)) return false;
    // With the header at 1000, 40 bytes long, and 500 packed bytes, the data starts at 1040 and
    // the next entry at 1540. Rewriting the header left the stream at 1040, hence the seek.
    position = dataOffset + facts.packedSize;
    return Seek(position, error);
}

bool ArchiveWriter::AddPacked(NewMember& member, const PackedFacts& facts, SpillBuffer& data,
                              std::string& error) {
    Describe(member, facts);
    std::vector<uint8_t> header;
    if (!EncodeHeader(member, level, header, error)) return false;
    if (!Seek(position, error) || !WriteBytes(header.data(), header.size(), error)) return false;
    // Checked before the data is copied: a wrong size in the header would make a reader look for
    // the next header in the wrong place.
    if (data.Size() != facts.packedSize) {
        error = "internal error: packed data of another size than recorded";
        return false;
    }
    auto write = [this](const uint8_t* bytes, size_t size, std::string& why) {
        return WriteBytes(bytes, size, why);
    };
    if (!data.CopyTo(write, error)) return false;
    position += header.size() + facts.packedSize;
    return true;
}

// Copies bytes as they are, without parsing them, so an old member keeps its header and packed
// data unchanged. A range of 150000 bytes takes reads of 65536, 65536 and 18928.
bool ArchiveWriter::CopyRaw(ArchiveInput& input, uint64_t offset, uint64_t size,
                            std::string& error) {
    if (!Seek(position, error)) return false;
    std::vector<uint8_t> buffer(kCopyChunk);
    uint64_t done = 0;
    while (done < size) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), size - done));
        const int64_t n = input.ReadAt(offset + done, buffer.data(), want);
        // A count of 0 before size is reached means the input has ended; without this test the
        // loop would not finish.
        if (n <= 0) {
            error = n < 0 ? SystemError("cannot read the old archive")
                          : std::string("the old archive ends early");
            return false;
        }
        if (!WriteBytes(buffer.data(), static_cast<size_t>(n), error)) return false;
        done += static_cast<uint64_t>(n);
    }
    position += size;
    return true;
}

bool ArchiveWriter::Finish(std::string& error) {
    const uint8_t endMark = 0;
    if (!Seek(position, error) || !WriteBytes(&endMark, 1, error)) return false;
    // The cut below works on the file beneath the stream's buffer, so buffered bytes must reach
    // the file first; written later, they could lengthen it again.
    if (std::fflush(out) != 0) {
        error = SystemError("cannot write the archive");
        return false;
    }
    // Entries ending at 1540 put the mark at offset 1540 and make the length 1541. What lay
    // beyond, from a longer earlier content or a failed entry, is dropped.
    if (!TruncateFile(out, position + 1)) {
        error = SystemError("cannot cut the archive to its length");
        return false;
    }
    return true;
}

}  // namespace archive
