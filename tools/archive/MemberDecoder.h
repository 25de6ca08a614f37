// Decodes the data of one member: stored data copied, -lh4- .. -lh7- through the plug-in,
// -lh1-, -lzs-, -lz5-, -pm1-, -pm2- and -lk7- by the decoders of the archive layer, always
// through fixed-size buffers, with the original size and the CRC-16 checked.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "host/CoderSession.h"
#include "host/StreamDriver.h"
#include "tools/archive/ArchiveInput.h"
#include "tools/archive/MemberHeader.h"

namespace archive {

// Gives the coder session for compressed members, or null with error saying why there is none.
using SessionProvider = std::function<host::CoderSession*(std::string& error)>;

struct DecodeResult {
    bool ok = false;
    std::string problem;  // what failed, without the archive or member name
    // With DecodeOptions::macBinaryFork: the forks when the data began with a MacBinary header.
    std::optional<MacBinaryForks> macBinary;
};

struct DecodeOptions {
    // For extraction: of a MacLHA member whose data begins with a MacBinary header, hand only
    // the data fork (or the resource fork when the data fork is empty) to out. The size and
    // the CRC-16 are still checked over all of the data.
    bool macBinaryFork = false;
};

// Hands the member's original bytes to out in pieces. Directories and links have no data and
// succeed at once; an unsupported method fails with its name and reads nothing. A failure of
// out is reported as the problem given by writeError when it sets one.
DecodeResult DecodeMember(ArchiveInput& input, const MemberHeader& member,
                          const SessionProvider& sessions, const host::ByteWriter& out,
                          const std::function<std::string()>& writeError = {},
                          const DecodeOptions& options = {});

// For a member that may hold MacBinary data (MayHoldMacBinary), decodes the first 128 bytes
// and sets member.macBinary when they are a MacBinary header; leaves it unset otherwise.
void ProbeMacBinary(ArchiveInput& input, MemberHeader& member, const SessionProvider& sessions);

// Reads the packed bytes of a member: at most packedSize bytes from its data offset.
host::ByteReader PackedDataReader(ArchiveInput& input, const MemberHeader& member);

}  // namespace archive
