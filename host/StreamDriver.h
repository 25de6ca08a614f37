// Drives a whole decompression or compression run of a coder session over byte streams: the
// driver feeds the coder blocks of the sizes it asks for and hands every produced byte on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "Common/CoderTypes.h"
#include "host/ByteStreams.h"

namespace host {

class CoderSession;

// Called after each piece of output with the running totals.
using Progress = std::function<void(uint64_t bytesIn, uint64_t bytesOut)>;

struct StreamOutcome {
    bool ok = false;
    std::string error;       // empty when ok
    uint64_t bytesIn = 0;    // bytes read from the reader
    uint64_t bytesOut = 0;   // bytes handed to the writer
    bool inputEnded = false;  // the reader reported its end (a short block was handed over)
    uint64_t lastBlockSize = 0;  // the size of the block handed over last
    CoderResult result = 0;  // the last result the coder returned
};

// Decodes a stream of the given method (the number the coder reads from option item 2) until
// expectedSize bytes have been written; writes never more than that.
StreamOutcome DecompressStream(CoderSession& session, int32_t method, uint64_t expectedSize,
                               const ByteReader& in, const ByteWriter& out,
                               const Progress& progress = {});

// Encodes everything the reader gives until it reports the end.
StreamOutcome CompressStream(CoderSession& session, const ByteReader& in,
                             const ByteWriter& out, const Progress& progress = {});

}  // namespace host
