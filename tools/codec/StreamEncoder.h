// Compresses a byte stream into an -lh5- or -lh7- stream, reading and writing in pieces so that
// memory stays bounded whatever the input's size. The output depends only on the input, the
// method and the level.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tools/codec/InputWindow.h"
#include "tools/codec/StreamFormat.h"

namespace codec {

// Takes output; returns false to stop (a write error, or a caller that no longer wants it).
using Sink = std::function<bool(const uint8_t* data, size_t size)>;

struct EncodeOutcome {
    bool ok = false;
    bool readFailed = false;  // the source returned -1
    bool sinkStopped = false; // the sink returned false
    uint64_t bytesIn = 0;
    uint64_t bytesOut = 0;
};

// Reads source to its end and writes the compressed stream to sink.
EncodeOutcome EncodeStream(Method method, int level, const Source& source, const Sink& sink);

}  // namespace codec
