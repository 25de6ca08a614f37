// MacLHA members (OS id 'm') whose data begins with a 128-byte MacBinary header: the file is
// then the data fork alone (or the resource fork when the data fork is empty), as LHA tools
// elsewhere extract it. The member's CRC-16 still covers the whole data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/StreamDriver.h"
#include "tools/archive/MemberHeader.h"

namespace archive {

inline constexpr size_t kMacBinaryHeaderSize = 128;

// Whether the member's data may begin with a MacBinary header: a file from MacLHA (OS id 'm')
// with a header of level 1 or above (level 0 carries no OS id).
bool MayHoldMacBinary(const MemberHeader& member);

// Whether header (the first 128 bytes of the member's data) is a MacBinary header that fits
// the member: zero bytes where the format has them, the member's file name, and fork lengths
// that add up to the member's size. Sets forks when it is.
bool ParseMacBinaryHeader(const uint8_t* header, const MemberHeader& member,
                          MacBinaryForks& forks);

// The fork extracted: the data fork, or the resource fork when the data fork is empty. Both
// start right after the header.
uint64_t ExtractedForkLength(const MacBinaryForks& forks);

// Passes on only the extracted fork of a member's data when it begins with a MacBinary header,
// and all of it otherwise. Holds the first 128 bytes until it can tell.
class MacBinaryFilter {
public:
    MacBinaryFilter(const MemberHeader& member, const host::ByteWriter& out);

    bool Write(const uint8_t* data, size_t size);
    // Passes on what is still held (data shorter than a header); false on a write error.
    bool Finish();
    // The forks when the data began with a MacBinary header.
    bool Found() const { return found; }
    const MacBinaryForks& Forks() const { return forks; }

private:
    const MemberHeader& member;
    const host::ByteWriter& out;
    uint8_t header[kMacBinaryHeaderSize] = {};
    size_t held = 0;
    bool decided = false;
    bool found = false;
    MacBinaryForks forks;
    uint64_t position = 0;  // bytes of the data seen
};

}  // namespace archive
