#include "tools/archive/MemberDecoder.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "tools/archive/Crc16.h"

namespace archive {

namespace {

constexpr size_t kCopyBufferSize = 64 * 1024;

std::string Hex16(uint16_t value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "0x%04X", value);
    return buffer;
}

}  // namespace

host::ByteReader PackedDataReader(ArchiveInput& input, const MemberHeader& member) {
    auto position = std::make_shared<uint64_t>(member.dataOffset);
    const uint64_t end = member.dataOffset + member.packedSize;
    return [&input, position, end](uint8_t* buffer, size_t capacity) -> int64_t {
        const uint64_t left = end - *position;
        const size_t want = left < capacity ? static_cast<size_t>(left) : capacity;
        if (want == 0) return 0;
        const int64_t got = input.ReadAt(*position, buffer, want);
        if (got < 0) return -1;
        *position += static_cast<uint64_t>(got);
        return got;
    };
}

DecodeResult DecodeMember(ArchiveInput& input, const MemberHeader& member,
                          const SessionProvider& sessions, const host::ByteWriter& out,
                          const std::function<std::string()>& writeError) {
    DecodeResult result;
    const MethodClass methodClass = ClassifyMethod(member.method);
    if (methodClass == MethodClass::Directory) {
        result.ok = true;
        return result;
    }
    if (methodClass == MethodClass::Unsupported) {
        result.problem = "unsupported method " + member.method;
        return result;
    }

    Crc16 crc;
    uint64_t produced = 0;
    bool writeFailed = false;
    host::ByteWriter checkedOut = [&](const uint8_t* data, size_t size) {
        crc.Update(data, size);
        produced += size;
        if (!out(data, size)) {
            writeFailed = true;
            return false;
        }
        return true;
    };
    auto writeProblem = [&] {
        std::string reason = writeError ? writeError() : std::string();
        return reason.empty() ? std::string("write error") : reason;
    };

    host::ByteReader packed = PackedDataReader(input, member);
    if (methodClass == MethodClass::Stored) {
        if (member.packedSize != member.originalSize) {
            result.problem = "stored member with packed size " + std::to_string(member.packedSize) +
                             " but original size " + std::to_string(member.originalSize);
            return result;
        }
        std::vector<uint8_t> buffer(kCopyBufferSize);
        for (;;) {
            const int64_t got = packed(buffer.data(), buffer.size());
            if (got < 0) {
                result.problem = "read error";
                return result;
            }
            if (got == 0) break;
            if (!checkedOut(buffer.data(), static_cast<size_t>(got))) {
                result.problem = writeProblem();
                return result;
            }
        }
    } else {
        std::string sessionError;
        host::CoderSession* session = sessions ? sessions(sessionError) : nullptr;
        if (session == nullptr) {
            result.problem = sessionError.empty() ? "no plug-in to decode " + member.method
                                                  : sessionError;
            return result;
        }
        const host::StreamOutcome outcome =
            host::DecompressStream(*session, CompressedMethodNumber(member.method),
                                   member.originalSize, packed, checkedOut);
        if (writeFailed) {
            result.problem = writeProblem();
            return result;
        }
        if (!outcome.ok) {
            result.problem = "cannot decode " + member.method + " data: " + outcome.error;
            return result;
        }
    }

    if (produced != member.originalSize) {
        result.problem = "size mismatch: " + std::to_string(produced) + " bytes decoded, " +
                         std::to_string(member.originalSize) + " expected";
        return result;
    }
    if (crc.Value() != member.crc) {
        result.problem = "CRC-16 mismatch (stored " + Hex16(member.crc) + ", computed " +
                         Hex16(crc.Value()) + ")";
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace archive
