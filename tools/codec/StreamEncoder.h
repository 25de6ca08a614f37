// Compresses a byte stream into an -lh5- or -lh7- stream. The input is cut into pieces of a
// fixed size; each piece is parsed on its own (with the window's worth of bytes before it as
// history, so matches still reach back across the cut) into whole blocks, and the pieces' bits
// are joined in order. Pieces may therefore be compressed by several threads at once; the
// output depends only on the input, the method and the level, never on the thread count or on
// how the source hands out its bytes. Memory stays bounded whatever the input's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include "host/ByteStreams.h"
#include "tools/codec/StreamFormat.h"

namespace codec {

struct EncodeOutcome {
    bool ok = false;
    bool readFailed = false;   // the source returned -1 (or more bytes than asked for)
    bool sinkStopped = false;  // the sink returned false
    uint64_t bytesIn = 0;
    uint64_t bytesOut = 0;
};

// Bytes of input per piece.
inline constexpr uint32_t kPieceSize = 1024 * 1024;

// Reads source to its end and writes the compressed stream to sink (which returns false to
// stop: a write error, or a caller that no longer wants it), with up to threads pieces
// in work at once (1: all on the calling thread).
EncodeOutcome EncodeStream(Method method, int level, const host::ByteReader& source, const host::ByteWriter& sink,
                           unsigned threads = 1);

}  // namespace codec
