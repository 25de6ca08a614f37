/*
 * Decodes one archive member to a writer and verifies its size and CRC-16. DecodeMember picks a
 * route by method class: a plain copy, a built-in decoder or a plug-in session. All routes pull
 * from the same PackedDataReader and push into one writer that sums and counts the data before an
 * optional MacBinaryFilter trims it. ProbeMacBinary runs the same decoding just far enough to see
 * the first 128 bytes. Output is handed on while decoding, so it counts as good only once the
 * result is ok.
 */
#include "tools/archive/MemberDecoder.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "tools/archive/Crc16.h"
#include "tools/archive/HexNumber.h"
#include "tools/archive/Lh1Decoder.h"
#include "tools/archive/Lk7Decoder.h"
#include "tools/archive/Lz5Decoder.h"
#include "tools/archive/LzsDecoder.h"
#include "tools/archive/Pm1Decoder.h"
#include "tools/archive/Pm2Decoder.h"
#include "tools/archive/MacBinary.h"

namespace archive {

namespace {

constexpr size_t kCopyBufferSize = 64 * 1024;

LegacyOutcome DecodeLegacy(const std::string& method, const host::ByteReader& packed,
                           uint64_t size, const host::ByteWriter& out) {
    if (method == "-lh1-") return Lh1Decoder().Decode(packed, size, out);
    if (method == "-lzs-") return LzsDecoder().Decode(packed, size, out);
    if (method == "-lz5-") return Lz5Decoder().Decode(packed, size, out);
    if (method == "-pm1-") return Pm1Decoder().Decode(packed, size, out);
    if (method == "-pm2-") return Pm2Decoder().Decode(packed, size, out);
    // Every remaining method ends up here, so a further legacy method needs its own test above.
    return Lk7Decoder().Decode(packed, size, out);
}

}  // namespace

host::ByteReader PackedDataReader(ArchiveInput& input, const MemberHeader& member) {
    // Shared so that copies of the returned function continue from one position instead of each
    // starting over. The input is captured by reference and must outlive the reader.
    auto position = std::make_shared<uint64_t>(member.dataOffset);
    const uint64_t end = member.dataOffset + member.packedSize;
    return [&input, position, end](uint8_t* buffer, size_t capacity) -> int64_t {
        const uint64_t left = end - *position;
        // Never reads past the member's packed data: with 10 bytes left and a capacity of 4096 it
        // asks for 10, and the next call returns 0 as the end.
        const size_t want = left < capacity ? static_cast<size_t>(left) : capacity;
        if (want == 0) return 0;
        const int64_t got = input.ReadAt(*position, buffer, want);
        if (got < 0) return -1;
        *position += static_cast<uint64_t>(got);
        return got;
    };
}

// Sets result.ok in two places only: at once for a directory, which has no data to decode, and at
// the very end after all checks. The failure exits set result.problem instead.
DecodeResult DecodeMember(ArchiveInput& input, const MemberHeader& member,
                          const SessionProvider& sessions, const host::ByteWriter& out,
                          const std::function<std::string()>& writeError,
                          const DecodeOptions& options) {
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

    std::optional<MacBinaryFilter> macBinary;
    host::ByteWriter forkOut;
    if (options.macBinaryFork && MayHoldMacBinary(member)) {
        macBinary.emplace(member, out);
        forkOut = [&macBinary](const uint8_t* data, size_t size) {
            return macBinary->Write(data, size);
        };
    }
    // Binds to one of the two writers without copying it. The lambda in forkOut refers to the
    // local filter, so neither may be used after this function returns.
    const host::ByteWriter& fileOut = macBinary ? forkOut : out;

    Crc16 crc;
    uint64_t produced = 0;
    bool writeFailed = false;
    host::ByteWriter checkedOut = [&](const uint8_t* data, size_t size) {
        // The sum and the count come before the filter because they describe the member's whole
        // data: a 1536-byte member may write only a 1000-byte fork and must still match.
        crc.Update(data, size);
        produced += size;
        if (!fileOut(data, size)) {
            // Remembers that the output refused data, so that the decoder's resulting failure is
            // not reported as bad packed data.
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
        // A plain copy yields exactly packedSize bytes, so unequal sizes are reported before
        // anything is written.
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
    } else if (methodClass == MethodClass::Legacy) {
        const LegacyOutcome outcome =
            DecodeLegacy(member.method, packed, member.originalSize, checkedOut);
        // Tested before outcome.ok, since a refused write also cuts the decoding short and its own
        // reason is the one to report.
        if (writeFailed || outcome.writeFailed) {
            result.problem = writeProblem();
            return result;
        }
        if (!outcome.ok) {
            result.problem = "cannot decode " + member.method + " data: " + outcome.problem;
            return result;
        }
    } else {
        std::string sessionError;
        // The provider may be an empty function, which counts as having no plug-in. The session is
        // only borrowed: nothing here releases it.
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

    // Comes before the CRC test, as data of the wrong length would normally fail that too, with a
    // less telling message.
    if (produced != member.originalSize) {
        result.problem = "size mismatch: " + std::to_string(produced) + " bytes decoded, " +
                         std::to_string(member.originalSize) + " expected";
        return result;
    }
    if (crc.Value() != member.crc) {
        result.problem = "CRC-16 mismatch (stored " + Hex(member.crc, 4) + ", computed " +
                         Hex(crc.Value(), 4) + ")";
        return result;
    }
    // The forks are reported only for a member that passed both checks and whose data did begin
    // with the header.
    if (macBinary) {
        if (!macBinary->Finish()) {
            result.problem = writeProblem();
            return result;
        }
        if (macBinary->Found()) result.macBinary = macBinary->Forks();
    }
    result.ok = true;
    return result;
}

void ProbeMacBinary(ArchiveInput& input, MemberHeader& member, const SessionProvider& sessions) {
    // Cleared first, so that an earlier answer does not survive any of the exits below.
    member.macBinary.reset();
    if (!MayHoldMacBinary(member) || ClassifyMethod(member.method) == MethodClass::Unsupported) {
        return;
    }
    // Decodes until the header is complete, then stops the decoding by refusing more output.
    uint8_t header[kMacBinaryHeaderSize];
    size_t held = 0;
    auto collect = [&](const uint8_t* data, size_t size) {
        // Never takes more than the room left, so a large first chunk cannot overrun header.
        const size_t take = std::min(size, sizeof header - held);
        std::copy(data, data + take, header + held);
        held += take;
        return held < sizeof header;
    };
    // The result is ignored on purpose: a full header makes collect return false, which
    // DecodeMember treats as a write failure.
    DecodeMember(input, member, sessions, collect);
    MacBinaryForks forks;
    // Fewer than 128 bytes means the decoding failed early, and header is then partly unset and
    // must not be parsed.
    if (held == sizeof header && ParseMacBinaryHeader(header, member, forks)) {
        member.macBinary = forks;
    }
}

}  // namespace archive
