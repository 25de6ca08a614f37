#include "tools/archive/ArchiveWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tools/archive/Crc16.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace archive {

namespace {

// Big enough to keep the system calls few, small next to the 8 MB the whole tool may use.
constexpr size_t kCopyChunk = 64 * 1024;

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

std::string SystemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

bool ArchiveWriter::Seek(uint64_t offset, std::string& error) {
    if (SeekFile(out, offset) != 0) {
        error = SystemError("cannot seek in the archive");
        return false;
    }
    return true;
}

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

bool ArchiveWriter::AddFile(NewMember& member, std::FILE* source, const CompressFunction& compress,
                            const ReadProgress& progress, std::string& error) {
    const uint64_t expectedSize = member.originalSize;  // from the file system, may be stale
    const uint64_t headerOffset = position;
    sourceFailed = false;
    if (expectedSize > kLargestMemberSize) {
        error = "member too large (4 GiB or more)";
        return false;
    }

    member.kind = NewMemberKind::File;
    member.method = kCompressedMethod;
    member.packedSize = 0;
    member.originalSize = 0;
    member.crc = 0;
    std::vector<uint8_t> header;
    if (!EncodeHeader(member, level, header, error)) return false;
    const uint64_t dataOffset = headerOffset + header.size();
    if (!Seek(headerOffset, error) || !WriteBytes(header.data(), header.size(), error)) {
        return false;
    }
    if (expectedSize == 0 || !compress) {
        return StoreFrom(source, member, dataOffset, 0, progress, error) &&
               WriteHeaderAt(headerOffset, member, header.size(), error) &&
               Seek(position, error);
    }

    Crc16 crc;
    uint64_t bytesRead = 0;
    uint64_t packed = 0;
    bool readFailed = false;
    int readErrno = 0;
    bool gaveUp = false;
    std::string writeError;
    const host::ByteReader reader = [&](uint8_t* buffer, size_t capacity) -> int64_t {
        const size_t n = std::fread(buffer, 1, capacity, source);
        if (n < capacity && std::ferror(source)) {
            readFailed = true;
            readErrno = errno;
            return -1;
        }
        crc.Update(buffer, n);
        bytesRead += n;
        if (progress && n != 0) progress(n);
        return static_cast<int64_t>(n);
    };
    const host::ByteWriter writer = [&](const uint8_t* data, size_t size) -> bool {
        // Once the stream is as long as the file, storing is the better choice: stop early
        // instead of compressing the rest for nothing.
        if (packed + size >= expectedSize) {
            gaveUp = true;
            return false;
        }
        if (!WriteBytes(data, size, writeError)) return false;
        packed += size;
        return true;
    };
    const host::StreamOutcome outcome = compress(reader, writer);

    if (readFailed) {
        error = std::string("read error: ") + std::strerror(readErrno);
        sourceFailed = true;
        return false;
    }
    if (!writeError.empty()) {
        error = writeError;
        return false;
    }
    if (outcome.ok && packed < bytesRead) {
        member.method = kCompressedMethod;
        member.packedSize = packed;
        member.originalSize = bytesRead;
        member.crc = crc.Value();
        if (!WriteHeaderAt(headerOffset, member, header.size(), error)) return false;
        position = dataOffset + packed;
        return Seek(position, error);
    }
    if (!outcome.ok && !gaveUp) {
        error = "compression failed: " + outcome.error;
        return false;
    }
    return StoreFrom(source, member, dataOffset, bytesRead, progress, error) &&
           WriteHeaderAt(headerOffset, member, header.size(), error) && Seek(position, error);
}

bool ArchiveWriter::StoreFrom(std::FILE* source, NewMember& member, uint64_t dataOffset,
                              uint64_t alreadyReported, const ReadProgress& progress,
                              std::string& error) {
    if (SeekFile(source, 0) != 0) {
        error = SystemError("cannot read the file again");
        sourceFailed = true;
        return false;
    }
    std::clearerr(source);
    if (!Seek(dataOffset, error)) return false;

    std::vector<uint8_t> buffer(kCopyChunk);
    Crc16 crc;
    uint64_t total = 0;
    for (;;) {
        const size_t n = std::fread(buffer.data(), 1, buffer.size(), source);
        if (n < buffer.size() && std::ferror(source)) {
            error = SystemError("read error");
            sourceFailed = true;
            return false;
        }
        if (n == 0) break;
        if (!WriteBytes(buffer.data(), n, error)) return false;
        crc.Update(buffer.data(), n);
        // The first pass already reported the bytes it read.
        if (progress && total + n > alreadyReported) {
            progress(total + n - std::max(total, alreadyReported));
        }
        total += n;
    }
    member.method = kStoredMethod;
    member.packedSize = total;
    member.originalSize = total;
    member.crc = crc.Value();
    position = dataOffset + total;
    return true;
}

bool ArchiveWriter::CopyRaw(ArchiveInput& input, uint64_t offset, uint64_t size,
                            std::string& error) {
    if (!Seek(position, error)) return false;
    std::vector<uint8_t> buffer(kCopyChunk);
    uint64_t done = 0;
    while (done < size) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), size - done));
        const int64_t n = input.ReadAt(offset + done, buffer.data(), want);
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
    if (std::fflush(out) != 0) {
        error = SystemError("cannot write the archive");
        return false;
    }
    if (!TruncateFile(out, position + 1)) {
        error = SystemError("cannot cut the archive to its length");
        return false;
    }
    return true;
}

}  // namespace archive
