// Inputs for the compressor tests, each reaching a corner of the stream format or of the
// encoder, and the encoder run over a byte vector.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/codec/StreamFormat.h"

namespace codec_test {

using Bytes = std::vector<uint8_t>;

struct NamedInput {
    std::string name;
    Bytes data;
};

// Small synthetic inputs: empty, one byte, long runs, every byte value, random bytes,
// repeats at the largest and one past the largest distance of each method, and data with
// more than 65535 items in a stretch a single block would hold.
std::vector<NamedInput> SyntheticInputs();

// A file of the shared corpus, or its first maxBytes.
Bytes CorpusFile(const std::string& name, size_t maxBytes = SIZE_MAX);

// Encodes data on the given number of threads; the source hands out at most readPiece bytes
// per call.
Bytes Encode(codec::Method method, int level, const Bytes& data, size_t readPiece = SIZE_MAX,
             unsigned threads = 1);

const char* MethodName(codec::Method method);

}  // namespace codec_test
