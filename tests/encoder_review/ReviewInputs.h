// Inputs of the encoder review tests: deterministic, self-contained generators (no dependency on
// other test areas), chosen for the decisions the compressor makes between equal candidates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace encoder_review {

using Bytes = std::vector<uint8_t>;

// xorshift32: the same bytes on every platform.
class Noise {
public:
    explicit Noise(uint32_t seed) : x(seed * 2654435761u + 0x9E3779B9u) {}
    uint32_t Next() {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    }

private:
    uint32_t x;
};

// Bytes below `alphabet`: a small alphabet gives deep trees with many equally long candidates.
inline Bytes Letters(size_t size, uint32_t seed, uint32_t alphabet) {
    Noise noise(seed);
    Bytes out(size);
    for (auto& b : out) b = static_cast<uint8_t>('a' + noise.Next() % alphabet);
    return out;
}

// Words of a small vocabulary: matches of every length, and many earlier copies of each.
inline Bytes Words(size_t size, uint32_t seed) {
    static const char* const kWords[] = {"the ",  "window ", "shift ", "and ",   "a ",      "match ",
                                         "of ",   "length ", "tree ",  "node ",  "bytes, ", "literal\n"};
    Noise noise(seed);
    Bytes out;
    while (out.size() < size) {
        const std::string w = kWords[noise.Next() % std::size(kWords)];
        out.insert(out.end(), w.begin(), w.end());
    }
    out.resize(size);
    return out;
}

// Runs of up to 600 equal bytes between short noise: 256-byte strings that replace each other.
inline Bytes RunsBetweenNoise(size_t size, uint32_t seed) {
    Noise noise(seed);
    Bytes out;
    while (out.size() < size) {
        out.insert(out.end(), 1 + noise.Next() % 600, static_cast<uint8_t>(noise.Next() % 3));
        for (int k = 0; k < 5; ++k) out.push_back(static_cast<uint8_t>(noise.Next()));
    }
    out.resize(size);
    return out;
}

// A short unit repeated with a rare change: after a window shift the bytes beyond the end of
// the input still hold older copies of the unit, which extend the candidates the dictionary
// compares there.
inline Bytes RepeatedUnit(size_t size, uint32_t seed, size_t unit) {
    Noise noise(seed);
    Bytes pattern(unit);
    for (auto& b : pattern) b = static_cast<uint8_t>('A' + noise.Next() % 26);
    Bytes out(size);
    for (size_t i = 0; i < size; ++i) {
        out[i] = pattern[i % unit];
        if (noise.Next() % 997 == 0) out[i] = static_cast<uint8_t>(noise.Next());
    }
    return out;
}

// A file of the shared corpus, at most `limit` bytes of it; empty when it cannot be read.
inline Bytes CorpusFile(const std::string& directory, const std::string& name, size_t limit = SIZE_MAX) {
    std::ifstream file(directory + "/" + name, std::ios::binary);
    Bytes out((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (out.size() > limit) out.resize(limit);
    return out;
}

// The bytes of a followed by those of b.
inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// FNV-1a, 64 bits: a compact fingerprint of a whole stream.
inline uint64_t Fingerprint(const Bytes& bytes) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (uint8_t b : bytes) {
        h ^= b;
        h *= 0x100000001B3ull;
    }
    return h;
}

}  // namespace encoder_review
