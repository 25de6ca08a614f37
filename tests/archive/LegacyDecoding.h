// Runs the archive layer over the members of an archive (a file or bytes in memory) and
// collects each member's decoded bytes and result. The older methods need no plug-in: no
// coder session is given.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "host/StreamDriver.h"
#include "tools/archive/ArchiveReader.h"
#include "tools/archive/LegacyOutcome.h"
#include "tools/archive/MemberDecoder.h"

namespace testarchive {

struct DecodedMember {
    archive::MemberHeader header;
    archive::DecodeResult result;
    std::string output;
};

struct DecodedArchive {
    std::vector<DecodedMember> members;
    bool ended = false;
    std::string error;
};

inline DecodedArchive DecodeAll(archive::ArchiveInput& input,
                                const archive::DecodeOptions& options = {}) {
    archive::ArchiveReader reader(input, "t.lzh");
    DecodedArchive decoded;
    archive::MemberHeader header;
    for (;;) {
        const auto step = reader.Next(header, decoded.error);
        if (step != archive::ArchiveReader::Step::Member) {
            decoded.ended = step == archive::ArchiveReader::Step::End;
            return decoded;
        }
        DecodedMember member;
        member.header = header;
        member.result = archive::DecodeMember(
            input, header, {},
            [&member](const uint8_t* data, size_t size) {
                member.output.append(reinterpret_cast<const char*>(data), size);
                return true;
            },
            {}, options);
        decoded.members.push_back(std::move(member));
    }
}

inline DecodedArchive DecodeBytes(const std::vector<uint8_t>& bytes,
                                  const archive::DecodeOptions& options = {}) {
    archive::MemoryInput input(bytes);
    return DecodeAll(input, options);
}

// Decodes packed with one of the decoders of the older methods; output is what it produced.
template <typename Decoder>
archive::LegacyOutcome RunDecoder(const std::vector<uint8_t>& packed, uint64_t size,
                                  std::string& output) {
    size_t offset = 0;
    host::ByteReader reader = [&](uint8_t* buffer, size_t capacity) -> int64_t {
        const size_t take = std::min(capacity, packed.size() - offset);
        std::copy(packed.begin() + static_cast<long>(offset),
                  packed.begin() + static_cast<long>(offset + take), buffer);
        offset += take;
        return static_cast<int64_t>(take);
    };
    host::ByteWriter writer = [&](const uint8_t* data, size_t count) {
        output.append(reinterpret_cast<const char*>(data), count);
        return true;
    };
    output.clear();
    return Decoder().Decode(reader, size, writer);
}

}  // namespace testarchive
