// Inputs shared by the compressor tests: deterministic pseudo-random bytes, text-like bytes,
// corpus files, and the ways a host cuts its input into blocks and tells the end.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace compressor_test {

using Bytes = std::vector<uint8_t>;

inline Bytes FromText(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Deterministic pseudo-random bytes below `alphabet`.
inline Bytes RandomBytes(size_t size, uint32_t seed, int alphabet = 256) {
    Bytes out(size);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x % static_cast<uint32_t>(alphabet));
    }
    return out;
}

// Text-like bytes: words from a small vocabulary, so that matches of many lengths occur.
inline Bytes Words(size_t size, uint32_t seed) {
    static const char* const kWords[] = {"the ", "window ", "shifts ", "and ", "a ", "match ",
                                         "of ", "length ", "two hundred ", "fifty-six ", "bytes, ",
                                         "literal ", "dictionary\n", "tree ", "node "};
    const Bytes pick = RandomBytes(size, seed);
    Bytes out;
    for (size_t i = 0; out.size() < size; ++i) {
        const char* w = kWords[pick[i % size] % std::size(kWords)];
        out.insert(out.end(), w, w + std::strlen(w));
    }
    out.resize(size);
    return out;
}

// A file of the test corpus, at most `limit` bytes of it; empty when it cannot be read.
inline Bytes CorpusFile(const std::string& name, size_t limit = SIZE_MAX) {
    std::ifstream file(std::string(LZH_CORPUS_DIR) + "/" + name, std::ios::binary);
    Bytes out((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (out.size() > limit) out.resize(limit);
    return out;
}

// How the input is cut into blocks: the size of block number i (at most 16,384).
using BlockSizes = std::function<size_t(size_t index)>;

inline BlockSizes FixedBlocks(size_t size) {
    return [size](size_t) { return size; };
}

// How the end of the input is told.
enum class EndSignal {
    WithLastBlock,  // FlushCompressBuffer right after preparing the last block
    EmptyBlock,     // after the last block is used up: an empty block, then FlushCompressBuffer
};

}  // namespace compressor_test
