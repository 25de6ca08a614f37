/*
 * Packs one open file into a PackTarget, compressed when that takes fewer bytes than were read,
 * stored otherwise. PackFile takes a snapshot of the file, has PackData do the work, then takes
 * another to reject a file that changed meanwhile. PackData streams the source through compress
 * and falls back to Store, which starts both source and target over. facts counts only when
 * PackFile returns Packed, since it is already filled in when the second snapshot turns the file
 * down.
 */
#include "tools/archive/FilePacker.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "tools/archive/Crc16.h"
#include "tools/archive/HeaderEncoder.h"
#include "tools/archive/ReadStability.h"

namespace archive {

namespace {

constexpr size_t kCopyChunk = 64 * 1024;

std::string SystemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

int Rewind(std::FILE* file) {
#ifdef _WIN32
    return _fseeki64(file, 0, SEEK_SET);
#else
    return fseeko(file, 0, SEEK_SET);
#endif
}

// Stores the file from its start; the first alreadyReported bytes were reported by a pass
// before.
PackOutcome Store(std::FILE* source, uint64_t alreadyReported, const ReadProgress& progress,
                  PackTarget& target, PackedFacts& facts, std::string& error) {
    if (Rewind(source) != 0) {
        error = SystemError("cannot read the file again");
        return PackOutcome::SourceFailed;
    }
    std::clearerr(source);
    // An abandoned compression may have left part of its stream in the target, so the target
    // starts over along with the source.
    if (!target.Restart(error)) return PackOutcome::Failed;

    std::vector<uint8_t> buffer(kCopyChunk);
    Crc16 crc;
    uint64_t total = 0;
    for (;;) {
        const size_t n = std::fread(buffer.data(), 1, buffer.size(), source);
        // A short read means either the end of the file or an error, and only ferror tells them
        // apart. A short last piece is still stored; the next read then gives 0 and ends the loop.
        if (n < buffer.size() && std::ferror(source)) {
            error = SystemError("read error");
            return PackOutcome::SourceFailed;
        }
        if (n == 0) break;
        if (!target.Write(buffer.data(), n, error)) return PackOutcome::Failed;
        crc.Update(buffer.data(), n);
        // Only bytes beyond the first pass are reported. With alreadyReported 100000 and full
        // chunks of 65536, the first chunk reports nothing and the second, reaching 131072,
        // reports 31072.
        if (progress && total + n > alreadyReported) {
            progress(total + n - std::max(total, alreadyReported));
        }
        total += n;
    }
    facts.method = kStoredMethod;
    facts.packedSize = total;
    facts.originalSize = total;
    facts.crc = crc.Value();
    return PackOutcome::Packed;
}

// The packing itself; PackFile looks at the file before and after it.
PackOutcome PackData(std::FILE* source, uint64_t expectedSize, const CompressFunction& compress,
                     const ReadProgress& progress, PackTarget& target, PackedFacts& facts,
                     std::string& error, const char* compressedMethod) {
    if (expectedSize == 0 || !compress) return Store(source, 0, progress, target, facts, error);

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
            // Kept at once, because compress still has to return before the message is made and
            // may change errno on the way.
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
        if (!target.Write(data, size, writeError)) return false;
        packed += size;
        return true;
    };
    const host::StreamOutcome outcome = compress(reader, writer);

    // A failed read or write can also make compress report failure, so these more exact causes are
    // looked at before outcome.
    if (readFailed) {
        error = std::string("read error: ") + std::strerror(readErrno);
        return PackOutcome::SourceFailed;
    }
    if (!writeError.empty()) {
        error = writeError;
        return PackOutcome::Failed;
    }
    // Measured against the bytes really read, as expectedSize is only what the caller believed the
    // length to be.
    if (outcome.ok && packed < bytesRead) {
        facts.method = compressedMethod;
        facts.packedSize = packed;
        facts.originalSize = bytesRead;
        facts.crc = crc.Value();
        return PackOutcome::Packed;
    }
    if (!outcome.ok && !gaveUp) {
        error = "compression failed: " + outcome.error;
        return PackOutcome::Failed;
    }
    return Store(source, bytesRead, progress, target, facts, error);
}

}  // namespace

PackOutcome PackFile(std::FILE* source, uint64_t expectedSize, const CompressFunction& compress,
                     const ReadProgress& progress, PackTarget& target, PackedFacts& facts,
                     std::string& error, const char* compressedMethod) {
    FileSnapshot before;
    if (!TakeSnapshot(source, before)) {
        error = SystemError("cannot look at the file");
        return PackOutcome::SourceFailed;
    }
    const PackOutcome outcome =
        PackData(source, expectedSize, compress, progress, target, facts, error, compressedMethod);
    if (outcome != PackOutcome::Packed) return outcome;
    PauseAfterReading();
    FileSnapshot after;
    if (!TakeSnapshot(source, after)) {
        error = SystemError("cannot look at the file");
        return PackOutcome::SourceFailed;
    }
    // The count of bytes packed must match too: two equal snapshots alone do not show that the
    // reading covered the whole file.
    if (after != before || facts.originalSize != before.size) {
        error = "file changed as we read it";
        return PackOutcome::SourceFailed;
    }
    return PackOutcome::Packed;
}

}  // namespace archive
