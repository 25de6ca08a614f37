// round trip: data compressed through the plug-in's exported functions in blocks whose sizes
// come from the input, with the end signalled either together with the last block or after an
// empty one, then decompressed as lh6 and as lh7.
//
// Invariants: the compressed stream is the same whatever the split and however the end is
// signalled; every output chunk but the last is full; the run ends within a bounded number of
// calls; both decompressions complete and give back exactly the data.
//
// Input: flags (1 byte), number of block sizes (1 byte), the block sizes (2 bytes each),
// extension (1 byte: with bit 7 the data continues with shifted copies of itself), then
// the data.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/fuzz/FuzzSupport.h"

namespace {

constexpr const char* kTarget = "round trip";
constexpr uint32_t kBlockSize = 16384;
constexpr uint32_t kChunkSize = 32769;
constexpr uint32_t kDecodeBufferSize = 327682;

std::vector<uint8_t> Compress(const std::vector<uint8_t>& data, const std::vector<uint32_t>& split,
                              bool flushWithLastBlock) {
    host::CoderSession& session = fuzz::SharedSession();
    const host::CoderFunctions& f = session.Functions();
    const CoderHandle coder = session.Handle();
    static std::vector<uint8_t> out(kChunkSize);

    const HostHandle options = session.Host().MakeOptionBag(6);
    CoderBufferInfo info{};
    FUZZ_CHECK(kTarget, f.InitCompress(coder, options, &info) == ResultOk, "InitCompress failed");
    FUZZ_CHECK(kTarget, info.inputBlockSize == kBlockSize && info.outputBufferSize == kChunkSize,
               "InitCompress announced the wrong sizes");

    std::vector<uint8_t> compressed;
    const uint64_t callLimit = data.size() + 16;  // far above one call per block and chunk
    uint64_t calls = 0;
    bool flushed = false;
    auto drain = [&] {
        for (;;) {
            uint32_t produced = 0;
            const CoderResult result = f.CompressBuffer(coder, out.data(), kChunkSize, &produced);
            FUZZ_CHECK(kTarget, ++calls <= callLimit, "the compression run does not end");
            FUZZ_CHECK(kTarget, result == ResultOk || result == ResultInputConsumed,
                       "CompressBuffer failed");
            FUZZ_CHECK(kTarget, produced <= kChunkSize, "more output than the chunk");
            FUZZ_CHECK(kTarget, result != ResultOk || produced == kChunkSize, "a chunk that is not full");
            FUZZ_CHECK(kTarget, flushed || result == ResultOk || produced == 0,
                       "output with ResultInputConsumed before the end");
            compressed.insert(compressed.end(), out.begin(), out.begin() + produced);
            if (result == ResultInputConsumed) return;
        }
    };

    size_t offset = 0;
    for (size_t block = 0;; ++block) {
        const size_t wanted = split.empty() ? kBlockSize : split[block % split.size()];
        const size_t length = std::min(wanted, data.size() - offset);
        const bool last = offset + length == data.size();
        FUZZ_CHECK(kTarget, f.PrepareCompressBuffer(coder, data.data() + offset,
                                                    static_cast<uint32_t>(length)) == ResultOk,
                   "PrepareCompressBuffer failed");
        offset += length;
        if (last && flushWithLastBlock) {
            FUZZ_CHECK(kTarget, f.FlushCompressBuffer(coder) == ResultOk, "FlushCompressBuffer failed");
            flushed = true;
        }
        drain();
        if (!last) continue;
        if (!flushed) {
            FUZZ_CHECK(kTarget, f.PrepareCompressBuffer(coder, data.data() + offset, 0) == ResultOk,
                       "PrepareCompressBuffer of the empty block failed");
            FUZZ_CHECK(kTarget, f.FlushCompressBuffer(coder) == ResultOk, "FlushCompressBuffer failed");
            flushed = true;
            drain();
        }
        break;
    }
    FUZZ_CHECK(kTarget, f.FinalCompress(coder) == ResultOk, "FinalCompress failed");
    session.Host().ReleaseHandle(options);
    return compressed;
}

void CheckDecodes(int32_t method, const std::vector<uint8_t>& stream, const std::vector<uint8_t>& data) {
    host::CoderSession& session = fuzz::SharedSession();
    const host::CoderFunctions& f = session.Functions();
    const CoderHandle coder = session.Handle();
    static std::vector<uint8_t> out(kDecodeBufferSize);

    const HostHandle options = session.Host().MakeOptionBag(method);
    CoderBufferInfo info{};
    info.outputSize64Low = static_cast<uint32_t>(data.size());
    FUZZ_CHECK(kTarget, f.InitUncompress(coder, options, &info) == ResultOk, "InitUncompress failed");
    const size_t window = info.inputBlockSize;
    std::vector<uint8_t> decoded;
    size_t offset = 0;
    for (;;) {
        const size_t length = std::min(window, stream.size() - offset);
        FUZZ_CHECK(kTarget, f.PrepareUncompressBuffer(coder, stream.data() + offset,
                                                      static_cast<uint32_t>(length)) == ResultOk,
                   "PrepareUncompressBuffer failed");
        offset += length;
        CoderResult result;
        for (;;) {
            uint32_t produced = 0;
            result = f.UncompressBuffer(coder, out.data(), kDecodeBufferSize, &produced);
            if (result != ResultOk) break;
            decoded.insert(decoded.end(), out.begin(), out.begin() + produced);
            FUZZ_CHECK(kTarget, decoded.size() <= data.size(), "decoded more than the data");
        }
        FUZZ_CHECK(kTarget, result == ResultInputConsumed, "our own stream does not decode");
        if (decoded.size() == data.size()) break;
        FUZZ_CHECK(kTarget, length == window, "our own stream decodes short");
    }
    FUZZ_CHECK(kTarget, decoded == data, "the round trip changed the data");
    FUZZ_CHECK(kTarget, f.FinalUncompress(coder) == ResultOk, "FinalUncompress failed");
    session.Host().ReleaseHandle(options);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InputBytes input(data, size);
    const uint8_t flags = input.Byte();
    std::vector<uint32_t> split(input.Byte() % 9);
    for (uint32_t& length : split) length = 1 + input.U16() % kBlockSize;
    // With the top bit, up to 34 KB more: enough for the window to shift (at 32 KB).
    const uint8_t extend = input.Byte();
    const uint32_t extension = (extend & 0x80) != 0 ? (extend & 0x3F) * 544u : 0;
    std::vector<uint8_t> bytes = input.Rest();
    if (!bytes.empty() && extension > 0) {
        const size_t original = bytes.size();
        for (size_t i = 0; i < extension; ++i) {
            bytes.push_back(static_cast<uint8_t>(bytes[i % original] + i / original));
        }
    }

    const std::vector<uint8_t> stream = Compress(bytes, split, (flags & 1) != 0);
    if (!split.empty() || (flags & 1) == 0) {
        const std::vector<uint8_t> reference = Compress(bytes, {}, true);
        FUZZ_CHECK(kTarget, stream == reference, "the block split changed the compressed stream");
    }
    CheckDecodes(6, stream, bytes);
    CheckDecodes(7, stream, bytes);
    return 0;
}
