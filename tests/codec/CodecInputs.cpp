/*
 * Supplies the bytes that codec tests compress and runs the encoder over them in memory. Inputs
 * are either built from fixed seeds, and so are the same on every run, or read from the start of a
 * corpus file. Encode passes such a buffer to the stream encoder through a reading and a writing
 * callback, collects the output, and throws when the run fails or the reported byte counts
 * disagree.
 */
#include "CodecInputs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>

#include "tools/codec/StreamEncoder.h"

namespace codec_test {

namespace {

// The standard fixes the sequence of mt19937, and the plain remainder avoids library-dependent
// distributions. alphabet must be 1 to 256; 4 gives the byte values 0 to 3.
Bytes Random(size_t size, uint32_t seed, int alphabet = 256) {
    std::mt19937 rng(seed);
    Bytes out(size);
    for (uint8_t& b : out) b = static_cast<uint8_t>(rng() % static_cast<uint32_t>(alphabet));
    return out;
}

// period random bytes, repeated to size: every match lies exactly period bytes back.
Bytes Periodic(size_t period, size_t size, uint32_t seed) {
    const Bytes unit = Random(period, seed);
    Bytes out(size);
    for (size_t i = 0; i < size; ++i) out[i] = unit[i % period];
    return out;
}

}  // namespace

std::vector<NamedInput> SyntheticInputs() {
    std::vector<NamedInput> inputs;
    inputs.push_back({"empty", {}});
    inputs.push_back({"one_byte", {0x41}});
    inputs.push_back({"three_bytes", {0x20, 0x20, 0x20}});
    inputs.push_back({"run_of_one_byte", Bytes(100000, 'x')});
    Bytes values;
    // Gives 40 * 256 = 10240 bytes. v is an int because a uint8_t would wrap to 0 and never reach
    // 256.
    for (int k = 0; k < 40; ++k) {
        for (int v = 0; v < 256; ++v) values.push_back(static_cast<uint8_t>(v));
    }
    inputs.push_back({"every_byte_value", values});
    inputs.push_back({"random", Random(70000, 7)});
    // -lh5- reaches 8191 bytes back, -lh7- 65535: a repeat at the limit is a match for one
    // method, a repeat one byte further for neither.
    inputs.push_back({"period_8191", Periodic(8191, 40000, 11)});
    // Distance 8192 is one too far for -lh5- but within reach of -lh7-.
    inputs.push_back({"period_8192", Periodic(8192, 40000, 12)});
    inputs.push_back({"period_65535", Periodic(65535, 150000, 13)});
    inputs.push_back({"period_65536", Periodic(65536, 150000, 14)});
    // Four letters: short matches and literals, far more than 65535 items in 200 KB.
    inputs.push_back({"many_items", Random(200000, 15, 4)});
    // Runs and noise in turn: the statistics change from piece to piece.
    Bytes mixed;
    // Pieces grow from 3000 noise bytes and 2000 times 'a' to 8500 noise bytes and 9700 times 'l'.
    for (int k = 0; k < 12; ++k) {
        const Bytes noise = Random(3000 + 500 * k, 20 + k);
        mixed.insert(mixed.end(), noise.begin(), noise.end());
        mixed.insert(mixed.end(), 2000 + 700 * k, static_cast<uint8_t>('a' + k));
    }
    inputs.push_back({"runs_and_noise", mixed});
    return inputs;
}

Bytes CorpusFile(const std::string& name, size_t maxBytes) {
    const std::string path = std::string(LZH_CORPUS_DIR) + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) throw std::runtime_error("cannot open " + path);
    Bytes out;
    uint8_t buffer[65536];
    size_t n;
    while (out.size() < maxBytes && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        // Trims the last block: with maxBytes 70000, the second full read adds only 4464 bytes.
        out.insert(out.end(), buffer, buffer + std::min(n, maxBytes - out.size()));
    }
    std::fclose(f);
    return out;
}

Bytes Encode(codec::Method method, int level, const Bytes& data, size_t readPiece, unsigned threads) {
    size_t offset = 0;
    Bytes out;
    const codec::EncodeOutcome outcome = codec::EncodeStream(
        method, level,
        [&](uint8_t* buffer, size_t capacity) -> int64_t {
            // Hands out at most readPiece bytes a call: 2500 bytes in pieces of 1000 arrive as
            // 1000, 1000, 500, then 0.
            const size_t n = std::min({capacity, readPiece, data.size() - offset});
            // An empty vector's data() may be null, which memcpy must not be given even for size
            // 0.
            if (n != 0) std::memcpy(buffer, data.data() + offset, n);
            offset += n;
            return static_cast<int64_t>(n);
        },
        [&](const uint8_t* bytes, size_t size) {
            out.insert(out.end(), bytes, bytes + size);
            return true;
        },
        threads);
    if (!outcome.ok || outcome.bytesIn != data.size() || outcome.bytesOut != out.size()) {
        throw std::runtime_error("encoder run failed");
    }
    return out;
}

const char* MethodName(codec::Method method) { return method == codec::Method::Lh5 ? "lh5" : "lh7"; }

}  // namespace codec_test
